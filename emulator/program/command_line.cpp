// The command line: the machine's options, our own two-dash options, the disk images and the
// files played in one command, then the configuration finished (the controller chosen, the
// printer and serial line opened, the machine wired, the ROMs and the snapshot loaded).
#include "program/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/machine_wiring.h"
#include "board/snapshot.h"
#include "media/disk_image.h"
#include "media/printer.h"
#include "media/rom_images.h"
#include "media/serial_port.h"
#include "media/settings.h"
#include "media/tape_traps.h"
#include "media/visible_text.h"
#include "program/play.h"
#include "program/usage.h"

namespace {

// The slice counter is a signed 32-bit budget, so a frame may hold at most this many cycles.
constexpr uint64_t MaxCyclesPerFrame = INT32_MAX;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the argument after an option that needs one beginning with a digit.
const char* DigitArgument(int argc, const char* const* argv, int& i) {
    if (i + 1 >= argc || !IsDigit(argv[i + 1][0])) PrintUsage();
    return argv[++i];
}

void ApplySpeedIndex(const char* text) {
    uint64_t n = 0;
    for (const char* p = text; IsDigit(*p) && n <= MaxCyclesPerFrame; ++p)
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    if (n <= 9) {
        std::printf("Speed index of %d %% ?? You must be joking...\n", static_cast<int>(n));
        std::exit(1);
    }
    // An index whose frame would not fit the slice counter is as unusable as a missing one.
    if (200 * n > MaxCyclesPerFrame) PrintUsage();
    Settings.CyclesPerFrame = Settings.NominalCyclesPerFrame = static_cast<uint32_t>(200 * n);
}

const char* FileArgument(int argc, const char* const* argv, int& i) {
    if (i + 1 >= argc || argv[i + 1][0] == '\0') PrintUsage();
    return argv[++i];
}

// Options that begin with two dashes belong to the host side; an unknown one is a mistake,
// not a disk image (a disk image with such a name is given as ./--name).
// Two events files at most: a script, and a recording of a run that script drove.
void AddEventsFile(const char* name) {
    if (!HostOptions.EventsFile) {
        HostOptions.EventsFile = name;
    } else if (!HostOptions.MoreEventsFile) {
        HostOptions.MoreEventsFile = name;
    } else {
        std::printf("Two --events files at most (%s is the third)\n", Visible(name).Text);
        PrintUsage();
    }
}

void ApplyHostOption(int argc, const char* const* argv, int& i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--headless") == 0)
        HostOptions.Headless = true;
    else if (std::strcmp(option, "--warp") == 0)
        HostOptions.Warp = true;
    else if (std::strcmp(option, "--events") == 0)
        AddEventsFile(FileArgument(argc, argv, i));
    else if (std::strcmp(option, "--wav") == 0)
        HostOptions.WavFile = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--record-video") == 0)
        HostOptions.VideoFile = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--autotype") == 0)
        HostOptions.AutoType = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--tape") == 0)
        HostOptions.TapeFile = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--tape-signal") == 0)
        HostOptions.TapeSignal = true;
    else if (std::strcmp(option, "--tape-fast") == 0)
        HostOptions.TapeFast = true;
    else if (std::strcmp(option, "--monitor") == 0)
        HostOptions.Monitor = true;
    else if (std::strcmp(option, "--monitor-commands") == 0)
        HostOptions.MonitorCommands = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--monitor-output") == 0)
        HostOptions.MonitorOutput = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--record-events") == 0)
        HostOptions.RecordEventsFile = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--dap") == 0)
        HostOptions.Dap = FileArgument(argc, argv, i);
    else if (std::strcmp(option, "--help") == 0) {
        PrintUsageText();
        std::exit(0);
    } else if (std::strcmp(option, "--version") == 0) {
        PrintVersion();
        std::exit(0);
    } else {
        std::printf("Unknown option %s\n", Visible(option).Text);
        PrintUsage();
    }
}

// A file refused is said in its one line, without the usage: the usage is for a mistake in
// the options.
void OpenDiskArgument(const char* name) {
    // There are only drives A to D: a fifth image is refused instead of being dropped unseen.
    if (Settings.DriveCount >= DriveSlotCount) {
        std::printf("No drive left for %s\n", Visible(name).Text);
        std::exit(1);
    }
    // A name that is nothing at all and looks like an option is a mistyped option.
    struct stat st;
    if (name[0] == '-' && stat(name, &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        std::printf("Unknown option %s\n", Visible(name).Text);
        PrintUsage();
    }
    if (!OpenDiskImage(name, Settings.DriveCount)) std::exit(1);
    ++Settings.DriveCount;
    Settings.DiskControllerPresent = true;
}

} // namespace

void ParseCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-s") == 0) {
            ApplySpeedIndex(DigitArgument(argc, argv, i));
        } else if (std::strcmp(arg, "-T") == 0) {
            // Accepted for compatibility: the address that follows has no effect.
            DigitArgument(argc, argv, i);
        } else if (std::strcmp(arg, "-r") == 0) {
            Settings.RestoreFromDump = true;
        } else if (std::strcmp(arg, "-m") == 0) {
            Settings.Monochrome = true;
        } else if (std::strcmp(arg, "-q") == 0) {
            Settings.CubeMode = true;
        } else if (std::strcmp(arg, "-1") == 0) {
            Settings.Telestrat = false;
            Settings.RomType = RomKind::Oric1;
        } else if (std::strcmp(arg, "-a") == 0) {
            Settings.Telestrat = false;
            Settings.RomType = RomKind::Atmos;
        } else if (std::strcmp(arg, "-d") == 0) {
            Settings.Telestrat = false;
            Settings.Jasmin = false;
            Settings.DiskControllerPresent = Settings.ControllerNamed = true;
        } else if (std::strcmp(arg, "-j") == 0) {
            Settings.Telestrat = false;
            Settings.Jasmin = true;
            Settings.DiskControllerPresent = Settings.ControllerNamed = true;
        } else if (std::strcmp(arg, "-t") == 0) {
            Settings.Telestrat = true;
            Settings.DiskControllerPresent = Settings.ControllerNamed = true;
        } else if (StartsWith(arg, "--")) {
            ApplyHostOption(argc, argv, i);
        } else if (!TakePlayArgument(arg)) {
            OpenDiskArgument(arg);
        }
    }
}

bool CompleteConfiguration() {
    ChooseControllerFromDisk();
    // A snapshot names the machine it was saved on; that machine is the one configured here.
    if (Settings.RestoreFromDump) PrepareSnapshot();
    if (Settings.Telestrat) {
        Settings.DiskControllerPresent = true;
        Settings.Jasmin = false;
        Settings.AsynchronousController = true;
    }
    if (Settings.Jasmin) Settings.DiskControllerPresent = true;
    if (Settings.Joystick) Settings.JoystickPort = false;
    if (Settings.Printer) OpenPrinterOutput();
    if (Settings.SerialEnabled) OpenSerialPort();
    WireMachine();
    LoadRomImages();
    if (Settings.RestoreFromDump) LoadSnapshot();
    InstallTapeTraps();
    return Settings.RestoreFromDump;
}

bool ReadCommandLine(int argc, const char* const* argv) {
    ParseCommandLine(argc, argv);
    return CompleteConfiguration();
}
