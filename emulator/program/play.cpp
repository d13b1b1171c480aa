#include "program/play.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/machine_state.h"
#include "board/machine_wiring.h"
#include "board/rewind_history.h"
#include "board/snapshot.h"
#include "board/snapshot_trailer.h"
#include "board/state_slots.h"
#include "core/cpu.h"
#include "core/machine.h"
#include "core/prompt_wait.h"
#include "host/display.h"
#include "host/event_script.h"
#include "host/video_recording.h"
#include "media/disk_image.h"
#include "media/rom_images.h"
#include "media/settings.h"
#include "media/tape.h"
#include "media/tape_files.h"
#include "media/tape_traps.h"
#include "media/user_report.h"
#include "media/visible_text.h"
#include "panel/menu_media.h"
#include "program/media_recognition.h"
#include "program/usage.h"

namespace {

// What the ROM's prompt gets typed for a tape: its first program, whose own auto-run then
// starts it (and loads the parts that follow).
constexpr char TapeLoadCommand[] = "CLOAD\"\"\\n";

struct PlayStateRecord {
    std::string Tape;       // the tape of the command line or of the last drop
    bool TapeIsRecording;   // a level recording, WAV or CSW: played in signal mode
    std::string TextToType; // at the next key wait
    bool JasminBootPending; // the Jasmin's boot key, pressed at the next key wait
};
PlayStateRecord Play;

void Report(const std::string& line) {
    ReportToUser("%s", line.c_str());
}

// A name from outside as a message may show it: control characters escaped.
std::string Shown(const char* name) {
    return Visible(name).Text;
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The mode a tape named alone or dropped plays in: a recording (a level recording, a WAV or CSW
// of a cassette) in signal mode, through the ROM's own loader or the program's; a .tap in fast
// mode. --tape-signal plays a .tap as the signal CSAVE writes; --tape-fast loads a recording's
// programs at once.
bool PlaysInSignalMode(bool recording) {
    return HostOptions.TapeSignal || (recording && !HostOptions.TapeFast);
}

// Mounts the tape in the mode given, as the menu would. In fast mode the load the ROM is about
// to be asked for reads it from its start (a recording: the programs it decodes to), even when
// the folder holds a "________" that CLOAD"" would otherwise open, and a later CLOAD"" comes
// back to it as to the --tape file.
enum class Mounting : uint8_t { Mounted, NoPrograms, Failed };

Mounting MountTapeIn(const std::string& path, bool signal, std::string& error) {
    SetTapeSignalMode(signal);
    CloseTapeTrapFiles();
    if (!MountTapeForLoading(path.c_str())) {
        error = Shown(path.c_str()) + ": a tape that cannot be played";
        if (!TapeOpenProblem().empty()) error += " (it " + TapeOpenProblem() + ")";
        return Mounting::Failed;
    }
    if (signal) return Mounting::Mounted;
    if (MountedTape.Kind == TapeKind::Encoded) {
        TapeTraps.ReadFile = std::fopen(path.c_str(), "rb");
        return Mounting::Mounted;
    }
    TapeTraps.ReadFile = OpenTapePrograms(MountedTapePrograms());
    if (!TapeTraps.ReadFile) {
        error = Shown(path.c_str()) +
                ": holds no program in the ROM's format to load at once; play it in signal mode "
                "(without --tape-fast)";
        CloseTape();
        return Mounting::NoPrograms;
    }
    return Mounting::Mounted;
}

bool MountTape(const std::string& path, bool signal, std::string& error) {
    return MountTapeIn(path, signal, error) == Mounting::Mounted;
}

// Whether the fast-mode load file holds another part after where the ROM stopped reading.
bool TapeHasMoreParts() {
    if (TapeSignalMode) return MountedTapeHasMoreParts();
    FILE* file = TapeTraps.ReadFile;
    if (!file) return false;
    const long at = std::ftell(file);
    if (at < 0) return false;
    // As far as a load would look, and no further: a huge file is no tape of parts.
    bool found = false;
    while (!found && std::ftell(file) - at < TapeSyncSearchLimit && SkipToTapeSync(file)) {
        int c;
        while ((c = std::getc(file)) == 0x16) {
        }
        found = c == 0x24;
    }
    std::fseek(file, at, SEEK_SET);
    return found;
}

// Types text from the next frame on; returns the frames until its last key is up.
uint32_t TypeText(const std::string& text) {
    std::string error;
    // The text was checked when it was given.
    const uint32_t end = TypeTextFrom(FrameEventCount + 1, text, error);
    return end > FrameEventCount ? end - FrameEventCount : 0;
}

// Back at BASIC's prompt after a part of the tape has loaded and run (or loaded without running
// itself): while the tape holds parts not read yet, the next one is loaded as a user would.
void ContinueTape() {
    if (!TapeHasMoreParts()) return;
    ArmPromptWait(ContinueTape, PromptKind::MainPrompt, TypeText(TapeLoadCommand));
}

void AtKeyWait() {
    if (Play.JasminBootPending) {
        // The Jasmin boots from BASIC's prompt as its user would start it; a text to type waits
        // for the prompt of the disk's own system.
        Play.JasminBootPending = false;
        RaiseRequest(ReqDiskBoot);
        if (!Play.TextToType.empty()) ArmPromptWait(AtKeyWait);
        return;
    }
    const uint32_t typing = TypeText(Play.TextToType);
    if (Play.TextToType == TapeLoadCommand) ArmPromptWait(ContinueTape, PromptKind::MainPrompt, typing);
    Play.TextToType.clear();
}

// A dropped file now runs: the save states take its name, and the history of the machine before
// it, whose media are gone, is forgotten.
void NowRunning(const char* path) {
    SetStateTitle(path);
    ClearRewindHistory();
}

// As the cold reset key does it: requests and interrupt lines of the machine left behind go.
void RestartMachine() {
    __atomic_store_n(&PendingRequests, 0, __ATOMIC_RELAXED);
    ColdReset();
}

void ArmForKeyWait() {
    if (Play.JasminBootPending || !Play.TextToType.empty())
        ArmPromptWait(AtKeyWait);
    else
        DisarmPromptWait();
}

// The EPROM a disk's controller needs, as the settings name it; empty when they do not.
const char* EpromFor(DiskSystem system) {
    return system == DiskSystem::Jasmin ? Settings.JasminEprom : Settings.MicrodiscEprom;
}

std::string EpromMissingMessage(const char* disk, DiskSystem system) {
    return system == DiskSystem::Jasmin
               ? Shown(disk) +
                     ": an FT-DOS disk for the Jasmin; name its EPROM with JasminEprom= in quorvane.ini"
               : Shown(disk) +
                     ": a disk for the Microdisc; name its EPROM with MicrodiscEprom= in quorvane.ini";
}

bool EpromReadable(const char* name) {
    if (!name[0]) return false;
    FILE* file = std::fopen(name, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

void DropDisk(const char* path) {
    const DiskSystem system = RecogniseDiskFile(path);
    const bool jasmin = system == DiskSystem::Jasmin;
    // A controller the settings named stays; otherwise the machine gets the disk's own.
    const bool switchController =
        !Settings.Telestrat &&
        (!Settings.DiskControllerPresent || (!Settings.ControllerNamed && Settings.Jasmin != jasmin));
    if (switchController && !EpromReadable(EpromFor(system))) {
        Report(EpromMissingMessage(path, system));
        return;
    }
    // Drive A keeps its disk when the new one cannot be mounted (the line says why); otherwise
    // what it owes its image is written back before the new disk replaces it.
    if (!OpenDiskImage(path, 0)) return;
    // The dropped disk is in drive A, so drive A is there for the controller.
    Settings.Drive[0] = true;
    if (switchController) {
        Settings.DiskControllerPresent = true;
        Settings.Jasmin = jasmin;
        LoadDiskEprom();
    }
    WireMachine();
    NowRunning(path);
    RestartMachine();
    Play.TextToType.clear();
    Play.JasminBootPending = Settings.Jasmin;
    ArmForKeyWait();
}

void DropTape(const char* path, bool recording) {
    std::string error;
    Play.Tape = path;
    if (!MountTape(Play.Tape, PlaysInSignalMode(recording), error)) {
        // Opening let go of the tape mounted before: nothing is mounted now.
        TapeLoadFallback = nullptr;
        Play.Tape.clear();
        Report(error);
        return;
    }
    Play.TapeIsRecording = recording;
    NowRunning(path);
    RestartMachine();
    Play.JasminBootPending = false;
    Play.TextToType = TapeLoadCommand;
    ArmForKeyWait();
}

// The snapshot file of the run (the DumpFile setting): a snapshot opened is the one F9 saves.
bool NameSnapshotFile(const char* path) {
    const size_t length = std::strlen(path);
    if (length >= sizeof Settings.DumpFile) return false;
    std::memcpy(Settings.DumpFile, path, length + 1);
    return true;
}

// Resumes the dropped snapshot when it was saved on the machine running now; one of another
// machine is refused, since that machine's ROMs and devices are chosen before start-up.
void DropSnapshot(const char* path) {
    const SettingsRecord before = Settings;
    std::string problem;
    if (!NameSnapshotFile(path)) {
        problem = "has a name too long for DumpFile=";
    } else if (ReadSnapshotFile(problem)) {
        const std::string other = ApplySnapshotMachine();
        if (other.empty()) {
            NowRunning(path);
            LoadSnapshot();
            RestartFromSnapshot();
            Play.TextToType.clear();
            Play.JasminBootPending = false;
            DisarmPromptWait();
            return;
        }
        // "it was saved on an Oric-1 and resumes as one": the machine is what the user needs.
        const size_t on = other.find("saved on ");
        const size_t end = other.find(" and resumes");
        const std::string machine = on != std::string::npos && end != std::string::npos && end > on
                                        ? other.substr(on + 9, end - on - 9)
                                        : other;
        ClearSnapshotTrailer();
        Settings = before;
        Report(Shown(path) + ": a snapshot of " + machine + "; start it with: quorvane " + Shown(path));
        return;
    }
    ClearSnapshotTrailer();
    Settings = before;
    Report(Shown(path) + ": a snapshot that " + problem);
}

void ServiceDroppedFile() {
    std::string path;
    if (!TakeDroppedFile(path)) return;
    MediaKind kind{};
    std::string error;
    if (!RecogniseMediaFile(path.c_str(), kind, error)) {
        Report(error);
        return;
    }
    switch (kind) {
    case MediaKind::Disk: DropDisk(path.c_str()); break;
    case MediaKind::Tape: DropTape(path.c_str(), false); break;
    case MediaKind::LevelTape:
    case MediaKind::Recording: DropTape(path.c_str(), true); break;
    case MediaKind::Snapshot: DropSnapshot(path.c_str()); break;
    case MediaKind::Firmware:
    case MediaKind::Unknown: Report(NotPlayableMessage(path.c_str(), kind)); break;
    }
    UpdateWindowTitle();
}

// A file or setting refused before anything starts: its one line, and exit status 1.
[[noreturn]] void ConfigurationRefused(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::exit(1);
}

// A disk given on the command line is there to be read: its drive is fitted, unless
// quorvane.ini switches that drive off by a line of its own, which is then said.
void FitDrivesGivenDisks() {
    for (int drive = 0; drive < Settings.DriveCount; ++drive) {
        if (Settings.Drive[drive]) continue;
        if (!Settings.DriveLineGiven[drive]) {
            Settings.Drive[drive] = true;
            continue;
        }
        const char letter = static_cast<char>('A' + drive);
        std::printf("%s is in drive %c, which quorvane.ini leaves out (Drive%c=no): nothing reads it\n",
                    Shown(DriveSlots[drive].Name).c_str(), letter, letter);
    }
}

// A ROM image the settings load anyway is no mistake on the command line.
bool NamedBySettings(const char* name) {
    const char* named[] = {Settings.Oric1Rom, Settings.AtmosRom, Settings.MicrodiscEprom,
                           Settings.JasminEprom};
    for (const char* n : named)
        if (n[0] && std::strcmp(n, name) == 0) return true;
    for (int bank = 1; bank < 8; ++bank)
        if (Settings.Bank[bank][0] && std::strcmp(Settings.Bank[bank], name) == 0) return true;
    return false;
}

} // namespace

bool TakePlayArgument(const char* name) {
    MediaKind kind{};
    std::string error;
    // A name that is not a readable file is the drive slots' business, as it always was: they
    // say what is missing.
    if (!RecogniseMediaFile(name, kind, error)) return false;
    switch (kind) {
    case MediaKind::Disk: return false;
    case MediaKind::Tape:
    case MediaKind::LevelTape:
    case MediaKind::Recording:
        if (!Play.Tape.empty())
            ConfigurationRefused(Shown(name) + ": one tape at a time (" + Shown(Play.Tape.c_str()) +
                                 " is given)");
        Play.Tape = name;
        Play.TapeIsRecording = kind != MediaKind::Tape;
        return true;
    case MediaKind::Snapshot:
        if (HostOptions.SnapshotFile)
            ConfigurationRefused(Shown(name) + ": one snapshot at a time (" +
                                 Shown(HostOptions.SnapshotFile) + " is given)");
        if (!NameSnapshotFile(name))
            ConfigurationRefused(Shown(name) + ": a snapshot name too long for DumpFile=");
        HostOptions.SnapshotFile = name;
        Settings.RestoreFromDump = true;
        return true;
    case MediaKind::Firmware:
        if (NamedBySettings(name)) return true;
        break;
    case MediaKind::Unknown: break;
    }
    ConfigurationRefused(NotPlayableMessage(name, kind));
}

void ChooseControllerFromDisk() {
    FitDrivesGivenDisks();
    if (Settings.DriveCount == 0 || Settings.ControllerNamed) return;
    const char* disk = DriveSlots[0].Name;
    const DiskSystem system = RecogniseDiskFile(disk);
    // The EPROM of the chosen controller is named, or one clear line comes before anything starts.
    if (!EpromFor(system)[0]) ConfigurationRefused(EpromMissingMessage(disk, system));
    if (system == DiskSystem::Jasmin) {
        Settings.Jasmin = true;
        Play.JasminBootPending = true;
    }
}

bool PreparePlay(char* error, int errorSize) {
    std::string reason;
    if (HostOptions.AutoType && !CheckTypedText(HostOptions.AutoType, reason)) {
        std::snprintf(error, static_cast<size_t>(errorSize), "--autotype: %s", reason.c_str());
        return false;
    }
    if (!Play.Tape.empty() && HostOptions.TapeFile) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s: one tape at a time (--tape %s is given)",
                      Visible(Play.Tape.c_str()).Text, Visible(HostOptions.TapeFile).Text);
        return false;
    }
    if (!Play.Tape.empty() && !MountTape(Play.Tape, PlaysInSignalMode(Play.TapeIsRecording), reason)) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", reason.c_str());
        return false;
    }
    // The user's own text replaces what a tape would have typed.
    if (HostOptions.AutoType)
        Play.TextToType = HostOptions.AutoType;
    else if (!Play.Tape.empty() && !Settings.RestoreFromDump)
        Play.TextToType = TapeLoadCommand;
    return true;
}

void StartPlay() {
    // The save states are named after what runs: the snapshot given, else the tape, else the
    // disk in drive A.
    if (Settings.RestoreFromDump)
        SetStateTitle(SnapshotName());
    else if (!Play.Tape.empty())
        SetStateTitle(Play.Tape.c_str());
    else if (HostOptions.TapeFile)
        SetStateTitle(HostOptions.TapeFile);
    else if (DriveSlots[0].Name[0])
        SetStateTitle(DriveSlots[0].Name);
    ArmForKeyWait();
    UpdateWindowTitle();
}

void PlayBetweenRuns() {
    PromptWaitCheck();
    ServiceDroppedFile();
}

namespace {

// A file as a line in the menu names it: without its folder.
std::string ShortName(const char* path) {
    return BaseName(path);
}

const char* KindWords(MediaKind kind) {
    switch (kind) {
    case MediaKind::Tape: return "a tape";
    case MediaKind::LevelTape: return "a level recording";
    case MediaKind::Recording: return "a recording of a cassette";
    case MediaKind::Disk: return "a disk image";
    case MediaKind::Snapshot: return "a snapshot";
    case MediaKind::Firmware: return "a ROM image";
    case MediaKind::Unknown: break;
    }
    return "";
}

// The file's kind, or false with the line saying why it cannot be told.
bool KindOf(const char* path, MediaKind& kind, std::string& line) {
    std::string error;
    if (RecogniseMediaFile(path, kind, error)) return true;
    // The error names the whole path; the menu's line has room for the name alone.
    const std::string shown = Shown(path);
    line = ShortName(path) + error.substr(std::min(shown.size(), error.size()));
    return false;
}

std::string NotThisKind(const char* path, MediaKind kind, const char* wanted) {
    if (kind == MediaKind::Unknown) return ShortName(path) + ": not " + wanted;
    return ShortName(path) + ": " + KindWords(kind) + ", not " + wanted;
}

FileKind KindForMenu(const char* path) {
    MediaKind kind{};
    std::string error;
    if (!RecogniseMediaFile(path, kind, error)) return FileKind::Other;
    switch (kind) {
    case MediaKind::Tape: return FileKind::Tape;
    case MediaKind::LevelTape: return FileKind::LevelTape;
    case MediaKind::Recording: return FileKind::Recording;
    case MediaKind::Disk: return FileKind::Disk;
    case MediaKind::Snapshot: return FileKind::Snapshot;
    case MediaKind::Firmware: return FileKind::Rom;
    case MediaKind::Unknown: break;
    }
    return FileKind::Other;
}

TapeChoice ChooseTapeFile(const char* path, std::string& line) {
    line.clear();
    MediaKind kind{};
    if (!KindOf(path, kind, line)) return TapeChoice::Refused;
    if (kind != MediaKind::Tape && kind != MediaKind::LevelTape && kind != MediaKind::Recording) {
        line = NotThisKind(path, kind, "a tape");
        return TapeChoice::Refused;
    }
    // Signal mode plays every tape (a .tap as the signal CSAVE writes); fast mode loads a .tap's
    // programs, and those a recording decodes to: one without any is for signal mode.
    const bool recording = kind != MediaKind::Tape;
    std::string error;
    Play.Tape = path;
    Play.TapeIsRecording = recording;
    const Mounting mounted = MountTapeIn(Play.Tape, TapeSignalMode, error);
    if (mounted != Mounting::Mounted) {
        TapeLoadFallback = nullptr;
        Play.Tape.clear();
        if (mounted == Mounting::NoPrograms) return TapeChoice::NeedsSignalMode;
        line = ShortName(path) + ": a tape that cannot be played";
        if (!TapeOpenProblem().empty()) line = ShortName(path) + ": it " + TapeOpenProblem();
        return TapeChoice::Refused;
    }
    return TapeChoice::Mounted;
}

void EjectTape() {
    CloseTape();
    TapeLoadFallback = nullptr;
    if (TapeTraps.ReadFile) std::fclose(TapeTraps.ReadFile);
    TapeTraps.ReadFile = nullptr;
    Play.Tape.clear();
}

DiskChoice ChooseDiskFile(const char* path, int drive, std::string& line) {
    line.clear();
    MediaKind kind{};
    if (!KindOf(path, kind, line)) return DiskChoice::Refused;
    if (kind != MediaKind::Disk) {
        line = NotThisKind(path, kind, "a disk image");
        return DiskChoice::Refused;
    }
    if (!Settings.DiskControllerPresent) {
        const char* eprom = EpromFor(RecogniseDiskFile(path));
        if (!EpromReadable(eprom)) {
            if (eprom[0])
                line = ShortName(eprom) + ": the EPROM cannot be read";
            else
                line = eprom == Settings.JasminEprom ? "Add JasminEprom= to quorvane.ini"
                                                     : "Add MicrodiscEprom= to quorvane.ini";
            return DiskChoice::Refused;
        }
        // Handled between two instructions, as a disk dropped onto the window.
        DisplayFileDropped(path);
        return DiskChoice::Restarting;
    }
    if (!OpenDiskImage(path, drive)) {
        line = ShortName(path) + ": cannot be opened as a disk";
        return DiskChoice::Refused;
    }
    return DiskChoice::Inserted;
}

} // namespace

void ConnectMenuMedia() {
    MenuMedia = {KindForMenu, ChooseTapeFile, ChooseDiskFile, EjectTape};
}

void UpdateWindowTitle() {
    std::string title = "quorvane";
    if (MountedTape.File) title += std::string(" - tape ") + BaseName(MountedTape.Name);
    for (int drive = 0; drive < DriveSlotCount; ++drive) {
        if (!DriveSlots[drive].Name[0]) continue;
        title +=
            std::string(" - ") + static_cast<char>('A' + drive) + ": " + BaseName(DriveSlots[drive].Name);
    }
    if (VideoRecording()) title += std::string(" - recording ") + BaseName(VideoRecordingName());
    DisplaySetTitle(title.c_str());
}
