#include "media/tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/scheduler.h"
#include "media/cassette_signal.h"
#include "media/csw_file.h"
#include "media/outside_file.h"
#include "media/recording_readers.h"
#include "media/tap_format.h"
#include "media/tape_audio.h"
#include "media/tape_files.h"
#include "media/tape_traps.h"
#include "media/user_report.h"
#include "media/visible_text.h"
#include "media/whole_file.h"

MountedTapeRecord MountedTape;
const RecordingReadersOps* RecordingReaders;
bool TapeSignalMode;
bool TapeRecording;
bool TapeRelayOn;
bool TapeSoundPlaying;
TapeShifterRecord TapeShifter;

namespace {

void NoEdge(bool) {}
void NoOutput() {}

} // namespace

TapeWiringRecord TapeWiring = {NoEdge, NoOutput};

namespace {

// Where no reader of recordings was handed in (the browser's quorvane).
constexpr char RecordingsNotRead[] =
    "is a recording, which quorvane reads on the desktop; here play the tape oricmedia makes of it "
    "(oricmedia convert RECORDING game.tap)";

// A byte of a level recording lasts eight levels: positions of the other kinds of tape are
// counted in the same steps, so the menu winds every tape alike.
constexpr uint32_t TapeByteCycles = 8 * LevelCycles;

// Larger tape files are no cassette (an hour of levels is 2 MiB; a WAV is read as a stream).
constexpr uint64_t TapeFileLimit = 256 << 20;

std::string OpenProblem;

// A .tap or a recording, as the signal the deck plays, and where it stands: the tape moves only
// while the motor pulls it.
struct PlayedSignalRecord {
    CassetteSignal Signal;
    uint32_t Time;  // the tape's time when it was last brought up to date...
    uint32_t Since; // ...at this cycle of the machine
    size_t Next;    // the next change to play
    bool Moving;    // the motor has come up to speed since the relay closed
};
PlayedSignalRecord Played;

// The tape's programs in the ROM's format, and where they begin on it.
std::vector<uint8_t> Programs;
std::vector<uint32_t> ProgramStarts;

// The level the tape plays now; a change reaches what the board wired the tape to.
void PlayLevel(uint8_t level) {
    TapeShifter.PreviousLevel = TapeShifter.Level;
    TapeShifter.Level = level;
    if (TapeShifter.Level != TapeShifter.PreviousLevel) TapeWiring.PlayedEdge(TapeShifter.Level != 0);
}

bool PlaysSignal() {
    return MountedTape.File && MountedTape.Kind != TapeKind::Levels;
}

// The tape's time now, the motor's pull since it was last brought up to date included.
uint32_t SignalTime() {
    if (!Played.Moving || !TapeRelayOn) return Played.Time;
    return std::min(Played.Time + (CurrentCycle() - Played.Since), Played.Signal.End);
}

void SeekSignal(uint32_t time) {
    Played.Time = std::min(time, Played.Signal.End);
    Played.Since = CurrentCycle();
    Played.Next = Played.Signal.NextEdge(Played.Time);
    TapeShifter.Level = TapeShifter.PreviousLevel = Played.Signal.LevelAt(Played.Time);
}

// Plays the changes now due and arms the media event for the next one.
void PlaySignal() {
    const uint32_t now = SchedulerState.TotalCycles;
    if (Played.Moving) Played.Time += now - Played.Since;
    Played.Moving = true;
    Played.Since = now;
    const std::vector<uint32_t>& edges = Played.Signal.Edges;
    for (; Played.Next < edges.size() && edges[Played.Next] <= Played.Time; ++Played.Next)
        PlayLevel(static_cast<uint8_t>(Played.Signal.FirstLevel ^ ((Played.Next + 1) & 1)));
    SchedulerState.MediaCountdown = Played.Next < edges.size()
                                        ? std::min(edges[Played.Next] - Played.Time, TapeEndRetryCycles)
                                        : TapeEndRetryCycles;
}

void NotePrograms(const DecodedTape& decoded) {
    Programs = decoded.Tap();
    ProgramStarts.clear();
    for (const DecodedProgram& p : decoded.Programs) ProgramStarts.push_back(p.StartCycle);
}

// What the file holds decides how the deck plays it; false with OpenProblem said when it
// cannot be played.
bool Recognise(const char* name, FILE* file) {
    uint8_t head[64];
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    Played = PlayedSignalRecord{};
    std::vector<uint8_t> bytes;
    if (LooksLikeSoundFile(head, got)) {
        MountedTape.Kind = TapeKind::Recording;
        if (!RecordingReaders) {
            OpenProblem = RecordingsNotRead;
            return false;
        }
        if (!RecordingReaders->ReadSound(name, Played.Signal, OpenProblem)) return false;
    } else {
        if (!ReadWholeStream(file, TapeFileLimit, bytes)) {
            OpenProblem = "cannot be read whole";
            return false;
        }
        if (LooksLikeCsw(bytes.data(), bytes.size())) {
            MountedTape.Kind = TapeKind::Recording;
            if (!RecordingReaders) {
                OpenProblem = RecordingsNotRead;
                return false;
            }
            if (!RecordingReaders->ReadCsw(bytes.data(), bytes.size(), Played.Signal, OpenProblem))
                return false;
        } else if (LooksLikeTapStream(bytes.data(), bytes.size())) {
            MountedTape.Kind = TapeKind::Encoded;
            // A .tap whose programs are cut short still mounts: fast mode reads what it holds,
            // signal mode plays the programs there are.
            const TapContents tap = ReadTap(bytes.data(), bytes.size());
            const std::vector<uint8_t> levels = EncodeTapLevels(tap.Programs, TapeSpeed::Fast);
            Played.Signal = SignalFromLevels(levels.data(), levels.size());
        } else {
            MountedTape.Kind = TapeKind::Levels;
            NotePrograms(DecodeCassette(SignalFromLevels(bytes.data(), bytes.size())));
            return true;
        }
    }
    NotePrograms(DecodeCassette(Played.Signal));
    // A .tap is its own programs, as fast mode reads them.
    if (MountedTape.Kind == TapeKind::Encoded) Programs = bytes;
    MountedTape.ReadOnly = true;
    SeekSignal(0);
    return true;
}

// Whether the file is a tape the deck only plays (a .tap, a sound recording, a CSW), told by
// its first bytes: it is opened read-only, taking no writer's lock on it.
bool OnlyPlayed(const char* name) {
    FILE* file = OpenOutsideStream(name, OutsideAccess::Read, 0, nullptr);
    if (!file) return false;
    uint8_t head[4096];
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return LooksLikeSoundFile(head, got) || LooksLikeCsw(head, got) || LooksLikeTapStream(head, got);
}

void Remember(const char* name) {
    std::snprintf(MountedTape.Name, sizeof MountedTape.Name, "%s", name);
}

// A tape is read and written through one stream; C asks for a positioning call in between.
void PrepareFor(bool write) {
    if (MountedTape.LastWasWrite != write) std::fseek(MountedTape.File, 0, SEEK_CUR);
    MountedTape.LastWasWrite = write;
}

// The next byte of the tape, or -1 at its end. The end is not sticky: a tape that has grown
// since goes on.
int NextTapeByte() {
    if (!MountedTape.File) return -1;
    PrepareFor(false);
    std::clearerr(MountedTape.File);
    return std::getc(MountedTape.File);
}

// A write the host refuses (a full disk) is said once for each tape mounted.
void ReportRecordingRefused() {
    if (MountedTape.WriteRefusalSaid) return;
    MountedTape.WriteRefusalSaid = true;
    ReportToUser("Tape %s: a write was refused (%s); the recording goes on without what is not written",
                 Visible(MountedTape.Name).Text, std::strerror(errno));
}

// Shifted in from the least significant end; a full byte goes onto the tape when there is
// one that may be written, and is dropped otherwise.
void AppendBit(uint8_t bit) {
    TapeShifter.Byte = static_cast<uint8_t>(TapeShifter.Byte << 1 | bit);
    if (++TapeShifter.Count < 8) return;
    TapeShifter.Count = 0;
    if (!MountedTape.File || MountedTape.ReadOnly) return;
    PrepareFor(true);
    if (std::fputc(TapeShifter.Byte, MountedTape.File) == EOF) ReportRecordingRefused();
}

} // namespace

bool OpenTape(const char* name, bool readOnly) {
    CloseTape();
    OpenProblem.clear();
    // Only a regular file is a tape: a FIFO or a device is refused without waiting.
    if (OnlyPlayed(name)) readOnly = true;
    FILE* file = OpenMediumFile(name, "Tape", readOnly, MountedTape.Place, nullptr);
    if (!file) return false;
    MountedTape.ReadOnly = readOnly;
    if (!Recognise(name, file)) {
        std::fclose(file);
        Played = PlayedSignalRecord{};
        Programs.clear();
        ProgramStarts.clear();
        MountedTape.Kind = TapeKind::Levels;
        return false;
    }
    MountedTape.File = file;
    MountedTape.LastWasWrite = false;
    MountedTape.WriteRefusalSaid = false;
    Remember(name);
    return true;
}

const std::string& TapeOpenProblem() {
    return OpenProblem;
}

void CloseTape() {
    if (MountedTape.File) std::fclose(MountedTape.File);
    MountedTape.File = nullptr;
    MountedTape.Kind = TapeKind::Levels;
    MountedTape.Name[0] = '\0';
    Played = PlayedSignalRecord{};
    Programs.clear();
    ProgramStarts.clear();
}

bool NewTape() {
    CloseTape();
    MountedTape.ReadOnly = false;
    // Created, never opened: an existing file of a name (a tape of the user's, a link, a hard
    // link to another file, a FIFO) is left alone and the next name is tried.
    char name[sizeof "________"];
    int fd = -1;
    int error = 0;
    for (int i = 0; i <= 9 && fd < 0; ++i) {
        if (i == 0)
            std::snprintf(name, sizeof name, "%s", UnnamedTapeFile);
        else
            std::snprintf(name, sizeof name, "_______%d", i);
        fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = errno;
        if (fd < 0 && error != EEXIST) break;
    }
    if (fd < 0) {
        ReportToUser("No new tape: %s", error == EEXIST ? "________ and _______1 to _______9 are all taken"
                                                        : std::strerror(error));
        return false;
    }
    MountedTape.File = fdopen(fd, "w+b");
    if (!MountedTape.File) {
        close(fd);
        unlink(name);
        return false;
    }
    MountedTape.LastWasWrite = false;
    MountedTape.WriteRefusalSaid = false;
    AdoptMediumFile(MountedTape.File, name, MountedTape.Place);
    Remember(name);
    return true;
}

// A .tap or a recording is only played: it stays read-only, its file as it is.
void ProtectTape() {
    if (!MountedTape.File || MountedTape.Kind != TapeKind::Levels) return;
    std::fflush(MountedTape.File);
    ProtectMediumFile(MountedTape.File, MountedTape.Place, "Tape");
    MountedTape.ReadOnly = true;
}

void UnprotectTape() {
    if (!MountedTape.File || MountedTape.Kind != TapeKind::Levels) return;
    MountedTape.ReadOnly = !UnprotectMediumFile(MountedTape.File, MountedTape.Place, "Tape");
    MountedTape.LastWasWrite = false;
}

long TapePosition() {
    if (PlaysSignal()) return static_cast<long>(SignalTime() / TapeByteCycles);
    return MountedTape.File ? std::ftell(MountedTape.File) : 0;
}

long TapeLength() {
    struct stat st;
    if (!MountedTape.File) return 0;
    if (PlaysSignal()) return static_cast<long>((Played.Signal.End + TapeByteCycles - 1) / TapeByteCycles);
    std::fflush(MountedTape.File);
    return fstat(fileno(MountedTape.File), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

void MoveTape(long position) {
    if (!MountedTape.File) return;
    if (PlaysSignal()) {
        SeekSignal(
            static_cast<uint32_t>(std::clamp<long>(position, 0, Played.Signal.End / TapeByteCycles + 1)) *
            TapeByteCycles);
        return;
    }
    std::fseek(MountedTape.File, position < 0 ? 0 : position, SEEK_SET);
    MountedTape.LastWasWrite = false;
}

const std::vector<uint8_t>& MountedTapePrograms() {
    return Programs;
}

bool MountedTapeHasMoreParts() {
    if (!MountedTape.File) return false;
    const uint64_t now = PlaysSignal() ? SignalTime() : uint64_t(TapePosition()) * TapeByteCycles;
    return std::any_of(ProgramStarts.begin(), ProgramStarts.end(),
                       [&](uint32_t start) { return start > now; });
}

uint32_t TapeSnapshotPosition() {
    if (PlaysSignal()) return SignalTime();
    const long at = TapePosition();
    return static_cast<uint32_t>(at < 0 ? 0 : at);
}

void ResumeTapeAt(uint32_t position, uint32_t cycle) {
    if (!PlaysSignal()) {
        MoveTape(static_cast<long>(position));
        return;
    }
    SeekSignal(position);
    Played.Since = cycle;
    Played.Moving = TapeRelayOn;
}

bool ToggleTapeRecording() {
    if (!TapeRecording && MountedTape.File && MountedTape.ReadOnly) return false;
    TapeRecording = !TapeRecording;
    return TapeRecording;
}

void SetTapeSignalMode(bool on) {
    TapeSignalMode = on;
    if (on)
        RemoveTapeTraps();
    else
        InstallTapeTraps();
}

bool UseTapeOption(const char* name) {
    if (MountTapeForLoading(name)) return true;
    if (OpenProblem.empty())
        std::printf("Cannot open the tape file %s\n", Visible(name).Text);
    else
        std::printf("Cannot open the tape file %s: it %s\n", Visible(name).Text, OpenProblem.c_str());
    return false;
}

bool MountTapeForLoading(const char* name) {
    if (!OpenTape(name)) {
        TapeLoadFallback = nullptr;
        TapeLoadFallbackPrograms = nullptr;
        return false;
    }
    // Kept as a full path, so that the file selector changing folders does not lose it.
    static char full[PATH_MAX];
    TapeLoadFallback = realpath(name, full) ? full : name;
    // A recording is no byte stream: fast mode reads the programs it decodes to, kept for it
    // whatever the menu mounts later.
    static std::vector<uint8_t> fallbackPrograms;
    fallbackPrograms = Programs;
    TapeLoadFallbackPrograms = MountedTape.Kind == TapeKind::Encoded ? nullptr : &fallbackPrograms;
    return true;
}

void TapeRelayChanged(uint8_t portB) {
    TapeRelayOn = (portB & 0x40) != 0;
    if (!TapeSignalMode) return;
    if (TapeRelayOn) {
        if (!TapeRecording) {
            // The motor comes up to speed before it pulls the tape.
            Played.Moving = false;
            ArmMediaEvent(TapeMotorStartCycles);
            return;
        }
        TapeShifter.LastOutputEdge = CurrentCycle();
        if (!MountedTape.File) NewTape();
    } else if (PlaysSignal() && Played.Moving) {
        Played.Time = std::min(Played.Time + (CurrentCycle() - Played.Since), Played.Signal.End);
        Played.Moving = false;
    } else if (TapeRecording) {
        // The motor stops on a whole byte: the last one is completed with high levels.
        TapeWiring.OutputLeftHigh();
        do AppendBit(1);
        while (TapeShifter.Count != 0);
        // The recording of this motor run is on the disk when the motor stops.
        if (MountedTape.File && !MountedTape.ReadOnly && std::fflush(MountedTape.File) != 0)
            ReportRecordingRefused();
    }
}

// Sampling only while the motor turns: with it stopped the output reaches no tape, and the
// time since the last sample would be written out as one long level.
void TapeOutputSample(uint8_t level) {
    if (!TapeSignalMode || !TapeRecording || !TapeRelayOn) return;
    const uint32_t now = CurrentCycle();
    for (uint32_t elapsed = now - TapeShifter.LastOutputEdge; elapsed >= TapeSampleCycles;
         elapsed -= TapeSampleCycles)
        AppendBit(level);
    TapeShifter.LastOutputEdge = now;
}

void TapeBitClock() {
    // In fast mode the motor turns for the traps' loads too, and nothing is played; while
    // recording, a clock still running from an earlier playback must not move the tape.
    if (!TapeSignalMode || TapeRecording) return;
    if (PlaysSignal()) {
        PlaySignal();
        return;
    }
    if (TapeShifter.Count == 0) {
        const int next = NextTapeByte();
        if (next < 0) {
            SchedulerState.MediaCountdown = TapeEndRetryCycles;
            return;
        }
        TapeShifter.Byte = static_cast<uint8_t>(next);
        TapeShifter.Count = 8;
    }
    const uint8_t level = TapeShifter.Byte >> 7;
    TapeShifter.Byte = static_cast<uint8_t>(TapeShifter.Byte << 1);
    --TapeShifter.Count;
    PlayLevel(level);
    SchedulerState.MediaCountdown = TapeLevelCycles;
}

void TapeSoundBlock(uint8_t (&samples)[TapeSoundBlockSamples]) {
    if (PlaysSignal()) {
        // The signal's level in the middle of each sample, the tape wound on as it plays.
        const uint32_t from = SignalTime();
        for (int i = 0; i < TapeSoundBlockSamples; ++i) {
            const uint32_t at = from + static_cast<uint32_t>(i) * LevelCycles + LevelCycles / 2;
            samples[i] = at >= Played.Signal.End || Played.Signal.LevelAt(at) ? 0x40 : 0xC0;
        }
        SeekSignal(from + TapeSoundBlockSamples * LevelCycles);
        return;
    }
    for (int i = 0; i < TapeSoundBlockSamples / 8; ++i) {
        const int next = NextTapeByte();
        const uint8_t byte = next < 0 ? 0xFF : static_cast<uint8_t>(next);
        for (int bit = 0; bit < 8; ++bit) samples[8 * i + bit] = (byte << bit) & 0x80 ? 0x40 : 0xC0;
    }
}

// The switch F2 drives decides whether the tape may be heard.
void PlayTapeSound(const TapeSoundHost& host) {
    while (host.KeyDown()) {
    }
    if (!TapeSignalMode || TapeRecording || !MountedTape.File || !host.Audible()) return;
    if (!host.SetRate(TapeSoundRate)) return;
    TapeSoundPlaying = true;
    uint8_t samples[TapeSoundBlockSamples];
    for (;;) {
        TapeSoundBlock(samples);
        host.Write(samples, TapeSoundBlockSamples);
        if (host.KeyDown()) break;
        host.Refresh();
    }
    TapeSoundPlaying = false;
}

void CloseTapeFiles() {
    CloseTape();
    CloseTapeTrapFiles();
}
