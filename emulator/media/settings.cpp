#include "media/settings.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "media/outside_file.h"
#include "media/screenshot.h"
#include "media/visible_text.h"

SettingsRecord Settings;
bool (*HostSettingReader)(const char* line);
HostOptionsRecord HostOptions;
char SettingsFilePath[PATH_MAX];

const char* SnapshotName() {
    return Settings.DumpFile[0] ? Settings.DumpFile : SnapshotFileName;
}

bool ReadWindowSetting(const char* line) {
    static constexpr char ScaleKey[] = "WindowScale=";
    static constexpr char FullScreenKey[] = "FullScreen=";
    if (std::strncmp(line, ScaleKey, sizeof ScaleKey - 1) == 0) {
        const char* value = line + sizeof ScaleKey - 1;
        int scale = 0;
        for (; *value >= '0' && *value <= '9' && scale <= MaxWindowScale; ++value)
            scale = scale * 10 + (*value - '0');
        if (*value == '\0' && scale >= 1 && scale <= MaxWindowScale) Settings.WindowScale = scale;
        return true;
    }
    if (std::strncmp(line, FullScreenKey, sizeof FullScreenKey - 1) == 0) {
        const char first = line[sizeof FullScreenKey - 1];
        Settings.FullScreen = first != 'N' && first != 'n';
        return true;
    }
    return false;
}

bool ReadRewindSetting(const char* line) {
    static constexpr char Key[] = "Rewind=";
    if (std::strncmp(line, Key, sizeof Key - 1) != 0) return false;
    const char* value = line + sizeof Key - 1;
    Settings.RewindNamed = true;
    if (*value == 'n' || *value == 'N' || std::strncmp(value, "off", 3) == 0 ||
        std::strncmp(value, "Off", 3) == 0) {
        Settings.RewindSeconds = 0;
        return true;
    }
    int seconds = 0;
    for (; *value >= '0' && *value <= '9' && seconds <= MaxRewindSeconds; ++value)
        seconds = seconds * 10 + (*value - '0');
    if (*value == '\0' && value != line + sizeof Key - 1 && seconds <= MaxRewindSeconds)
        Settings.RewindSeconds = seconds;
    return true;
}

namespace {

// The slice counter is a signed 32-bit budget, so a frame may hold at most this many cycles.
constexpr uint64_t MaxCyclesPerFrame = INT32_MAX;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Copies as much of the value as the field holds; a longer value is cut at the field width.
template <size_t N>
void CopyField(char (&field)[N], const char* value) {
    const size_t n = std::min(std::strlen(value), N - 1);
    std::memcpy(field, value, n);
    field[n] = '\0';
}

bool YesNo(const char* value) {
    return value[0] != 'N' && value[0] != 'n';
}

// "1" gives 20000 cycles per frame, "1.5" and "1,50" 30000. A value that gives no cycles at
// all, or more than the slice counter holds, leaves the speed as it was: a frame event
// after every instruction is never what the user meant.
void ApplyClock(const char* value) {
    uint64_t mhz = 0;
    const char* p = value;
    for (; IsDigit(*p); ++p) {
        mhz = mhz * 10 + static_cast<uint64_t>(*p - '0');
        if (mhz > MaxCyclesPerFrame) return;
    }
    uint64_t thousandths = mhz * 1000;
    if ((*p == '.' || *p == ',') && IsDigit(p[1])) {
        thousandths += 100 * static_cast<uint64_t>(p[1] - '0');
        if (IsDigit(p[2])) thousandths += 10 * static_cast<uint64_t>(p[2] - '0');
    }
    const uint64_t cycles = 20 * thousandths;
    if (cycles == 0 || cycles > MaxCyclesPerFrame) return;
    Settings.CyclesPerFrame = Settings.NominalCyclesPerFrame = static_cast<uint32_t>(cycles);
}

void ApplyComputer(const char* value) {
    if (std::strcmp(value, "Oric1") == 0)
        Settings.RomType = RomKind::Oric1;
    else if (std::strcmp(value, "Atmos") == 0)
        Settings.RomType = RomKind::Atmos;
    else if (std::strcmp(value, "Telestrat") == 0 || std::strcmp(value, "Stratos") == 0)
        Settings.Telestrat = Settings.ControllerNamed = true;
}

void ApplyDiskController(const char* value) {
    if (std::strcmp(value, "Microdisc") == 0)
        Settings.DiskControllerPresent = Settings.ControllerNamed = true;
    else if (std::strcmp(value, "Jasmin") == 0)
        Settings.Jasmin = Settings.ControllerNamed = true;
}

void ApplySerialPort(const char* value) {
    CopyField(Settings.SerialPort, value);
    Settings.SerialEnabled = YesNo(value);
}

bool ApplyFileKey(const char* line) {
    struct FileKey {
        const char* key;
        char (*field)[FileNameSize];
    };
    const FileKey keys[] = {
        {"Oric1Rom=", &Settings.Oric1Rom},
        {"AtmosRom=", &Settings.AtmosRom},
        {"MicrodiscEprom=", &Settings.MicrodiscEprom},
        {"JasminEprom=", &Settings.JasminEprom},
        {"Bank7=", &Settings.Bank[7]},
        {"Bank6=", &Settings.Bank[6]},
        {"Bank5=", &Settings.Bank[5]},
        {"Bank4=", &Settings.Bank[4]},
        {"Bank3=", &Settings.Bank[3]},
        {"Bank2=", &Settings.Bank[2]},
        {"Bank1=", &Settings.Bank[1]},
    };
    for (const FileKey& k : keys) {
        if (!StartsWith(line, k.key)) continue;
        CopyField(*k.field, line + std::strlen(k.key));
        return true;
    }
    return false;
}

// An interface by its name (any case), else yes (this machine's one-stick wiring) or no.
void ApplyJoystick(const char* value) {
    static constexpr struct {
        const char* Name;
        JoystickKind Kind;
    } Names[] = {{"IJK", JoystickKind::Ijk}, {"PASE", JoystickKind::Pase}, {"Altai", JoystickKind::Altai}};
    JoystickKind kind = YesNo(value) ? JoystickKind::OneStick : JoystickKind::None;
    for (const auto& n : Names)
        if (strcasecmp(value, n.Name) == 0) kind = n.Kind;
    Settings.JoystickInterface = kind;
    Settings.Joystick = kind != JoystickKind::None;
}

bool ApplyFlagKey(const char* line, const char* key, bool& flag) {
    if (!StartsWith(line, key)) return false;
    flag = YesNo(line + std::strlen(key));
    return true;
}

// Keys are tried in a fixed order and the first match handles the line.
void ApplySettingsLine(const char* line) {
    auto value = [line](const char* key) { return line + std::strlen(key); };
    if (StartsWith(line, "Computer=")) return ApplyComputer(value("Computer="));
    if (StartsWith(line, "DiskController=")) return ApplyDiskController(value("DiskController="));
    if (ApplyFileKey(line)) return;
    if (StartsWith(line, "RamPattern=")) {
        Settings.RamPattern = static_cast<uint8_t>(value("RamPattern=")[0] & 1);
        return;
    }
    for (int drive = 0; drive < 4; ++drive) {
        const char key[] = {'D', 'r', 'i', 'v', 'e', static_cast<char>('A' + drive), '=', '\0'};
        if (!ApplyFlagKey(line, key, Settings.Drive[drive])) continue;
        Settings.DriveLineGiven[drive] = true;
        return;
    }
    if (StartsWith(line, "Clock=")) return ApplyClock(value("Clock="));
    if (ApplyFlagKey(line, "AsynchronousController=", Settings.AsynchronousController)) return;
    if (StartsWith(line, "SerialPort=")) return ApplySerialPort(value("SerialPort="));
    if (ApplyFlagKey(line, "RealTimeClock=", Settings.RealTimeClock)) return;
    if (ApplyFlagKey(line, "JoystickPort=", Settings.JoystickPort)) return;
    if (StartsWith(line, "Joystick=")) return ApplyJoystick(value("Joystick="));
    if (ApplyFlagKey(line, "Printer=", Settings.Printer)) return;
    if (StartsWith(line, "PrinterOutput=")) return CopyField(Settings.PrinterOutput, value("PrinterOutput="));
    if (StartsWith(line, "DumpFile=")) return CopyField(Settings.DumpFile, value("DumpFile="));
    if (ApplyFlagKey(line, "PrinterAppend=", Settings.PrinterAppend)) return;
    if (IsDigit(line[0]) && IsDigit(line[1]) && line[2] == '=') {
        const int slot = 10 * (line[0] - '0') + (line[1] - '0');
        if (slot < MenuTextCount) {
            CopyField(Settings.MenuTexts[slot], line + 3);
            Settings.MenuTextGiven[slot] = true;
        }
        return;
    }
    // Our own keys come last, so they can never shadow a machine key.
    if (ReadWindowSetting(line) || ReadScreenshotSetting(line) || ReadRewindSetting(line)) return;
    if (HostSettingReader) HostSettingReader(line);
}

// One line of at most 255 characters. The rest of a longer line is skipped, so it is never
// taken for a line of its own. Returns false at the end of the file.
bool ReadSettingsLine(FILE* file, char (&line)[SettingsLineLength + 1]) {
    int length = 0;
    int c = std::getc(file);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(file))
        if (length < SettingsLineLength) line[length++] = static_cast<char>(c);
    line[length] = '\0';
    return true;
}

void TrimLineEnd(char* line) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';
}

[[noreturn]] void SettingsFileNotFound() {
    std::printf("quorvane.ini file not found.\n");
    std::exit(1);
}

// Far more than any settings file holds; /dev/zero or a FIFO never gets as far as a read.
constexpr uint64_t MaxSettingsFileSize = 1 << 20;

FILE* OpenSettingsFile(const char* name) {
    OutsideRefusal refusal;
    FILE* file = OpenOutsideStream(name, OutsideAccess::Read, MaxSettingsFileSize, &refusal);
    if (file) {
        std::snprintf(SettingsFilePath, PATH_MAX, "%s", name);
        return file;
    }
    if (refusal == OutsideRefusal::NotFound) SettingsFileNotFound();
    std::printf("%s %s.\n", Visible(name).Text, OutsideRefusalText(refusal));
    std::exit(1);
}

} // namespace

void ReadSettingsStream(FILE* file) {
    char line[SettingsLineLength + 1];
    while (ReadSettingsLine(file, line)) {
        TrimLineEnd(line);
        ApplySettingsLine(line);
    }
}

void ReadSettingsFile(const char* const* environment) {
    for (auto& text : Settings.MenuTexts) text[0] = '\0';
    for (bool& given : Settings.MenuTextGiven) given = false;
    for (const char* const* e = environment; e && *e; ++e) {
        if (StartsWith(*e, "ORIC=")) Settings.OricDir = *e + 5;
        if (StartsWith(*e, "TEMP=")) Settings.TempDir = *e + 5;
    }
    // No separator is added: ORIC names a directory only when it ends with a slash. A
    // directory too long for a path cannot hold the file either.
    char name[PATH_MAX];
    const int length = std::snprintf(name, sizeof name, "%squorvane.ini", Settings.OricDir);
    if (length < 0 || static_cast<size_t>(length) >= sizeof name) SettingsFileNotFound();
    FILE* file = OpenSettingsFile(name);
    ReadSettingsStream(file);
    std::fclose(file);
}
