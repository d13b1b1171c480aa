#include "board/snapshot_trailer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/screen_cover.h"
#include "board/snapshot.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "devices/ay_sound.h"
#include "devices/floppy_controller.h"
#include "devices/video.h"
#include "media/disk_image.h"
#include "media/outside_file.h"
#include "media/printer.h"
#include "media/settings.h"
#include "media/tape.h"
#include "media/tape_files.h"
#include "media/user_report.h"
#include "media/visible_text.h"

namespace {

constexpr char Magic[4] = {'Q', 'V', 'T', 'R'};
constexpr char TagMachine[4] = {'M', 'A', 'C', 'H'};
constexpr char TagSound[4] = {'S', 'N', 'D', ' '};
constexpr char TagVideo[4] = {'V', 'I', 'D', 'R'};
constexpr char TagMenu[4] = {'M', 'E', 'N', 'U'};
constexpr char TagTape[4] = {'T', 'A', 'P', 'E'};
constexpr char TagPrinter[4] = {'P', 'R', 'N', 'T'};
constexpr char TagDisk[4] = {'D', 'I', 'S', 'K'};
constexpr char TagEnd[4] = {'E', 'N', 'D', ' '};

constexpr uint32_t MaxCyclesPerFrame = 1998000;

enum : uint8_t { ModelOric1 = 0, ModelAtmos = 1, ModelTelestrat = 2 };
enum : uint8_t { ControllerNone = 0, ControllerMicrodisc = 1, ControllerJasmin = 2 };

// The sound chip's part: the selected register, the sixteen registers, the generators, the
// frame's start and the register writes queued in the frame so far.
struct SoundPart {
    uint8_t Selected;
    uint8_t Registers[16];
    AyGeneratorRecord Generator;
    uint32_t FrameStart;
    int WriteCount;
    AyWriteRecord Writes[AyWriteQueueCapacity];
};

struct ParsedTrailer {
    bool HasMachine;
    uint8_t Model;
    uint8_t Controller;
    uint32_t CyclesPerFrame;
    bool HasSound;
    SoundPart Sound;
    bool HasVideo;
    uint8_t Line;
    uint8_t Pending;
    uint8_t Frames;
    bool HasMenu;
    uint8_t Menu[ScreenCoverRecordSize];
    // Signal mode and the tape in the deck: the file is named, and opened again on resuming.
    bool HasTape;
    bool SignalMode;
    bool RelayOn;
    TapeShifterRecord Shifter;
    char TapeName[TapeNameSize];
    uint32_t TapeAt;
    char Folder[PATH_MAX]; // the snapshot file's, where its tape is looked for
    // The menu's printer switch.
    bool HasPrinter;
    bool PrinterOn;
    // What the disk controller's 20 bytes of the snapshot area leave out: a command under way.
    bool HasDisk;
    FloppyControllerRecord Disk;
};
ParsedTrailer Parsed;
ParsedTrailer Staged; // filled while a trailer is checked, kept only when all of it is good

class Writer {
  public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) out_.push_back(b[i]);
    }
    // Starts a section; End fills in its length.
    void Begin(const char (&tag)[4]) {
        Bytes(tag, 4);
        lengthAt_ = out_.size();
        U32(0);
    }
    void End() {
        const uint32_t length = static_cast<uint32_t>(out_.size() - lengthAt_ - 4);
        for (int i = 0; i < 4; ++i)
            out_[lengthAt_ + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    }

  private:
    std::vector<uint8_t>& out_;
    size_t lengthAt_ = 0;
};

class Reader {
  public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Ok() const { return ok_; }
    size_t Left() const { return ok_ ? n_ - at_ : 0; }
    uint8_t U8() {
        if (at_ >= n_) {
            ok_ = false;
            return 0;
        }
        return p_[at_++];
    }
    uint16_t U16() {
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    bool Bytes(void* out, size_t n) {
        if (Left() < n) {
            ok_ = false;
            return false;
        }
        std::memcpy(out, p_ + at_, n);
        at_ += n;
        return true;
    }
    bool Tag(const char (&tag)[4]) const {
        return ok_ && n_ - at_ >= 4 && std::memcmp(p_ + at_, tag, 4) == 0;
    }
    const uint8_t* Here() const { return p_ + at_; }
    void Skip(size_t n) {
        if (Left() < n)
            ok_ = false;
        else
            at_ += n;
    }

  private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

void WriteGenerator(Writer& w, const AyGeneratorRecord& g) {
    for (uint16_t v : g.TonePeriod) w.U16(v);
    for (int32_t v : g.ToneCounter) w.I32(v);
    w.Bytes(g.ToneOutput, 3);
    w.U8(g.NoisePeriod);
    w.I32(g.NoiseCounter);
    w.U8(g.NoiseOutput);
    w.U32(g.NoiseShift);
    w.Bytes(g.ToneOff, 3);
    w.Bytes(g.NoiseOff, 3);
    for (bool v : g.UseEnvelope) w.U8(v ? 1 : 0);
    w.Bytes(g.Level, 3);
    w.U16(g.EnvelopePeriod);
    w.I32(g.EnvelopeCounter);
    for (uint8_t v : {g.EnvelopeStep, g.EnvelopeCycle, static_cast<uint8_t>(g.EnvelopeFirst ? 1 : 0), g.Hold,
                      g.Alternate, g.Attack, g.Continue, g.EnvelopeLevel})
        w.U8(v);
}

bool InRange(int64_t v, int64_t low, int64_t high) {
    return v >= low && v <= high;
}

bool Mask(uint8_t v) {
    return v == 0 || v == 0xFF;
}

// A version-1 trailer's place in its 4096 bytes of random noise, which no longer exist.
constexpr uint16_t Version1NoiseTableSize = 4096;

bool ReadGenerator(Reader& r, AyGeneratorRecord& g, uint8_t version) {
    bool good = true;
    for (uint16_t& v : g.TonePeriod) good &= (v = r.U16()) <= 0x0FFF;
    for (int32_t& v : g.ToneCounter) good &= InRange(v = r.I32(), -1250, 0x0FFF * 256);
    r.Bytes(g.ToneOutput, 3);
    g.NoisePeriod = r.U8();
    good &= g.NoisePeriod <= 0x1F;
    g.NoiseCounter = r.I32();
    good &= InRange(g.NoiseCounter, -1250, 0x1F * 256);
    g.NoiseOutput = r.U8();
    if (version >= 2) {
        g.NoiseShift = r.U32();
        good &= g.NoiseShift != 0 && g.NoiseShift <= NoiseShiftBits;
    } else {
        good &= r.U16() < Version1NoiseTableSize;
        g.NoiseShift = NoiseResetState;
    }
    r.Bytes(g.ToneOff, 3);
    r.Bytes(g.NoiseOff, 3);
    for (bool& v : g.UseEnvelope) {
        const uint8_t b = r.U8();
        good &= b <= 1;
        v = b != 0;
    }
    r.Bytes(g.Level, 3);
    g.EnvelopePeriod = r.U16();
    g.EnvelopeCounter = r.I32();
    good &= InRange(g.EnvelopeCounter, -625, 0xFFFF * 256);
    g.EnvelopeStep = r.U8();
    g.EnvelopeCycle = r.U8();
    const uint8_t first = r.U8();
    g.EnvelopeFirst = first != 0;
    g.Hold = r.U8();
    g.Alternate = r.U8();
    g.Attack = r.U8();
    g.Continue = r.U8();
    g.EnvelopeLevel = r.U8();
    good &= first <= 1 && g.EnvelopeStep <= 15 && g.EnvelopeLevel <= 15 && Mask(g.NoiseOutput) &&
            Mask(g.Hold) && Mask(g.Alternate) && Mask(g.Attack) && Mask(g.Continue);
    for (int c = 0; c < 3; ++c)
        good &= Mask(g.ToneOutput[c]) && Mask(g.ToneOff[c]) && Mask(g.NoiseOff[c]) && g.Level[c] <= 15;
    return good && r.Ok();
}

bool ReadSound(Reader& r, SoundPart& s, uint8_t version) {
    s.Selected = r.U8();
    r.Bytes(s.Registers, sizeof s.Registers);
    if (!ReadGenerator(r, s.Generator, version)) return false;
    s.FrameStart = r.U32();
    s.WriteCount = r.U16();
    if (s.Selected > 15 || s.WriteCount > AyWriteQueueCapacity) return false;
    for (int i = 0; i < s.WriteCount; ++i) {
        AyWriteRecord& e = s.Writes[i];
        e.Register = r.U8();
        e.Value = r.U8();
        e.Cycle = r.U32();
        if (e.Register > 15) return false;
    }
    return r.Ok() && r.Left() == 0;
}

bool ValidCharsets(uint16_t standard, uint16_t alternate) {
    return (standard == 0xB400 && alternate == 0xB800) || (standard == 0x9800 && alternate == 0x9C00);
}

const char* ModelName(uint8_t model, uint8_t controller) {
    static constexpr const char* Names[3][3] = {
        {"an Oric-1", "an Oric-1 with a Microdisc", "an Oric-1 with a Jasmin"},
        {"an Atmos", "an Atmos with a Microdisc", "an Atmos with a Jasmin"},
        {"a Telestrat", "a Telestrat", "a Telestrat"},
    };
    return Names[model][controller];
}

uint8_t ConfiguredModel() {
    if (Settings.Telestrat) return ModelTelestrat;
    return Settings.RomType == RomKind::Oric1 ? ModelOric1 : ModelAtmos;
}

uint8_t ConfiguredController() {
    if (Settings.Telestrat) return ControllerMicrodisc;
    if (!Settings.DiskControllerPresent) return ControllerNone;
    return Settings.Jasmin ? ControllerJasmin : ControllerMicrodisc;
}

} // namespace

// The folder a file of that path is in ("." for a bare name).
void FolderOf(const char* path, char (&folder)[PATH_MAX]) {
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::snprintf(folder, sizeof folder, ".");
        return;
    }
    const int length = slash == path ? 1 : static_cast<int>(slash - path);
    std::snprintf(folder, sizeof folder, "%.*s", length, path);
}

// The mounted tape as the snapshot names it: by its name alone when it lies in the snapshot's
// folder, otherwise as it was given (a resumed snapshot opens no such name).
std::string TapeNameFor(const char* snapshotPath) {
    if (!MountedTape.File) return {};
    char folder[PATH_MAX], real[PATH_MAX];
    FolderOf(snapshotPath, folder);
    const char* tape = MountedTape.Place.Path;
    const char* slash = std::strrchr(tape, '/');
    if (!slash || !realpath(folder, real)) return MountedTape.Name;
    const std::string tapeFolder = slash == tape ? std::string("/") : std::string(tape, slash);
    return tapeFolder == real ? std::string(slash + 1) : std::string(MountedTape.Name);
}

std::vector<uint8_t> BuildSnapshotTrailer(const char* snapshotPath) {
    std::vector<uint8_t> out;
    Writer w(out);
    w.Bytes(Magic, 4);
    w.U8(SnapshotTrailerVersion);

    w.Begin(TagMachine);
    w.U8(ConfiguredModel());
    w.U8(ConfiguredController());
    w.U16(0);
    w.U32(Settings.CyclesPerFrame);
    w.End();

    w.Begin(TagSound);
    w.U8(SelectedRegister);
    w.Bytes(AyRegisters, sizeof AyRegisters);
    WriteGenerator(w, AyGenerator);
    w.U32(FrameStartCycle);
    w.U16(static_cast<uint16_t>(AyWriteCount));
    for (int i = 0; i < AyWriteCount; ++i) {
        w.U8(AyWriteQueue[i].Register);
        w.U8(AyWriteQueue[i].Value);
        w.U32(AyWriteQueue[i].Cycle);
    }
    w.End();

    w.Begin(TagVideo);
    w.U8(RenderLine);
    w.U8(PendingMode);
    w.U8(FrameCounter);
    w.U8(0);
    w.End();

    static uint8_t menu[ScreenCoverRecordSize];
    if (ScreenCoverRecord(menu)) {
        w.Begin(TagMenu);
        w.Bytes(menu, sizeof menu);
        w.End();
    }

    w.Begin(TagTape);
    w.U8(TapeSignalMode ? 1 : 0);
    w.U8(TapeRecording ? 1 : 0);
    w.U8(TapeRelayOn ? 1 : 0);
    w.U8(TapeShifter.Byte);
    w.U8(TapeShifter.Count);
    w.U8(TapeShifter.PreviousLevel);
    w.U8(TapeShifter.Level);
    w.U32(TapeShifter.LastOutputEdge);
    w.U32(TapeSnapshotPosition());
    const std::string tapeName = TapeNameFor(snapshotPath);
    const size_t nameLength = std::min<size_t>(tapeName.size(), TapeNameSize - 1);
    w.U8(static_cast<uint8_t>(nameLength));
    w.Bytes(tapeName.data(), nameLength);
    w.End();

    if (Settings.DiskControllerPresent) {
        const FloppyControllerRecord& d = FloppyController;
        w.Begin(TagDisk);
        for (bool flag : {d.TransferActive, d.EventPending, d.Intrq, d.WriteTrackActive, d.FirstAccess,
                          d.PresetSeen, d.Stalled})
            w.U8(flag ? 1 : 0);
        w.U8(d.Command);
        w.U8(d.TransferCommand);
        w.U8(d.StepDirection);
        w.U16(d.Crc);
        w.End();
    }

    w.Begin(TagPrinter);
    w.U8(PrinterActive ? 1 : 0);
    w.End();

    w.Begin(TagEnd);
    w.End();
    return out;
}

bool ParseSnapshotTrailer(const uint8_t* bytes, size_t size, const char* snapshotPath, std::string& problem) {
    Staged = ParsedTrailer{};
    FolderOf(snapshotPath, Staged.Folder);
    if (size == 0) {
        Parsed = Staged;
        return true;
    }
    Reader r(bytes, size);
    char magic[4];
    if (!r.Bytes(magic, 4) || std::memcmp(magic, Magic, 4) != 0) {
        problem = "is too long";
        return false;
    }
    const uint8_t version = r.U8();
    if (!r.Ok() || version == 0) {
        problem = "has a damaged trailer";
        return false;
    }
    if (version > SnapshotTrailerVersion) {
        problem = "was written by a newer quorvane";
        return false;
    }
    for (;;) {
        char tag[4];
        if (!r.Bytes(tag, 4)) break;
        const uint32_t length = r.U32();
        if (!r.Ok() || length > r.Left()) break;
        Reader section(r.Here(), length);
        r.Skip(length);
        bool good = true;
        if (std::memcmp(tag, TagEnd, 4) == 0) {
            if (length != 0 || r.Left() != 0) break;
            Parsed = Staged;
            return true;
        }
        if (std::memcmp(tag, TagMachine, 4) == 0) {
            Staged.HasMachine = true;
            Staged.Model = section.U8();
            Staged.Controller = section.U8();
            section.U16();
            Staged.CyclesPerFrame = section.U32();
            good = section.Ok() && section.Left() == 0 && Staged.Model <= ModelTelestrat &&
                   Staged.Controller <= ControllerJasmin &&
                   InRange(Staged.CyclesPerFrame, 1, MaxCyclesPerFrame) &&
                   (Staged.Model != ModelTelestrat || Staged.Controller == ControllerMicrodisc);
        } else if (std::memcmp(tag, TagSound, 4) == 0) {
            Staged.HasSound = true;
            good = ReadSound(section, Staged.Sound, version);
        } else if (std::memcmp(tag, TagVideo, 4) == 0) {
            Staged.HasVideo = true;
            Staged.Line = section.U8();
            Staged.Pending = section.U8();
            Staged.Frames = section.U8();
            section.U8();
            good = section.Ok() && section.Left() == 0 && Staged.Line < ScreenHeight;
        } else if (std::memcmp(tag, TagMenu, 4) == 0) {
            Staged.HasMenu = true;
            good = section.Bytes(Staged.Menu, sizeof Staged.Menu) && section.Left() == 0;
            const uint8_t* video = Staged.Menu + ScreenCoverSize;
            good = good &&
                   ValidCharsets(static_cast<uint16_t>(video[1] | video[2] << 8),
                                 static_cast<uint16_t>(video[3] | video[4] << 8)) &&
                   video[5] < ScreenHeight;
        } else if (std::memcmp(tag, TagTape, 4) == 0) {
            Staged.HasTape = true;
            const uint8_t mode = section.U8(), recording = section.U8(), relay = section.U8();
            Staged.SignalMode = mode != 0;
            Staged.RelayOn = relay != 0;
            TapeShifterRecord& t = Staged.Shifter;
            t.Byte = section.U8();
            t.Count = section.U8();
            t.PreviousLevel = section.U8();
            t.Level = section.U8();
            t.LastOutputEdge = section.U32();
            Staged.TapeAt = section.U32();
            const uint8_t nameLength = section.U8();
            good = section.Bytes(Staged.TapeName, nameLength) && section.Left() == 0 && mode <= 1 &&
                   recording <= 1 && relay <= 1 && t.Count <= 8 && t.PreviousLevel <= 1 && t.Level <= 1 &&
                   std::memchr(Staged.TapeName, '\0', nameLength) == nullptr;
        } else if (std::memcmp(tag, TagDisk, 4) == 0) {
            Staged.HasDisk = true;
            FloppyControllerRecord& d = Staged.Disk;
            bool* flags[] = {&d.TransferActive, &d.EventPending, &d.Intrq,  &d.WriteTrackActive,
                             &d.FirstAccess,    &d.PresetSeen,   &d.Stalled};
            for (bool* flag : flags) {
                const uint8_t b = section.U8();
                good &= b <= 1;
                *flag = b != 0;
            }
            d.Command = section.U8();
            d.TransferCommand = section.U8();
            d.StepDirection = section.U8();
            d.Crc = section.U16();
            good = good && section.Ok() && section.Left() == 0 && d.StepDirection <= 1;
        } else if (std::memcmp(tag, TagPrinter, 4) == 0) {
            Staged.HasPrinter = true;
            const uint8_t on = section.U8();
            Staged.PrinterOn = on != 0;
            good = section.Ok() && section.Left() == 0 && on <= 1;
        }
        // A section of another tag comes from a later version of this format: it is skipped.
        if (!good) {
            problem = "has a damaged trailer";
            return false;
        }
    }
    problem = "has a damaged trailer";
    return false;
}

std::string ApplySnapshotMachine() {
    if (!Parsed.HasMachine) return {};
    const bool differs = Parsed.Model != ConfiguredModel() || Parsed.Controller != ConfiguredController();
    Settings.Telestrat = Parsed.Model == ModelTelestrat;
    if (Parsed.Model != ModelTelestrat)
        Settings.RomType = Parsed.Model == ModelOric1 ? RomKind::Oric1 : RomKind::Atmos;
    Settings.DiskControllerPresent = Parsed.Controller != ControllerNone;
    Settings.Jasmin = Parsed.Controller == ControllerJasmin;
    Settings.CyclesPerFrame = Parsed.CyclesPerFrame;
    if (!differs) return {};
    return std::string("it was saved on ") + ModelName(Parsed.Model, Parsed.Controller) +
           " and resumes as one";
}

bool SnapshotMachineIsRunning() {
    return !Parsed.HasMachine ||
           (Parsed.Model == ConfiguredModel() && Parsed.Controller == ConfiguredController());
}

bool CheckSnapshotArea(const uint8_t* area, std::string& problem) {
    auto le32 = [area](int offset) {
        const uint8_t* p = area + offset;
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    };
    const auto budget = static_cast<int32_t>(le32(SnapCycleBudget));
    const uint32_t media = le32(SnapSchedulerState);
    const uint32_t frame = le32(SnapSchedulerState + 4);
    const uint32_t slice = le32(SnapSchedulerState + 8);
    const uint32_t t1 = le32(SnapViaState);
    const uint32_t t2 = le32(SnapViaState + 4);
    const auto requests =
        static_cast<uint16_t>(area[SnapPendingRequests] | area[SnapPendingRequests + 1] << 8);
    // The processor stops at an instruction boundary with the slice's budget between 0 and
    // the slice, and no countdown is nearer than the slice's end: any other value would never
    // reach the next frame, or would fire an event in the past.
    struct Check {
        bool good;
        const char* field;
    };
    const Check checks[] = {
        {budget >= 0 && static_cast<uint32_t>(budget) <= slice, "the cycle budget"},
        {frame >= slice && frame <= MaxCyclesPerFrame, "the frame countdown"},
        {media >= slice, "the media countdown"},
        {t1 >= slice && t2 >= slice, "a VIA timer"},
        {(requests & ~(0xFE00 | IrqVia | IrqDisk | IrqAcia)) == 0, "the pending requests"},
        {le32(SnapDiskController + 4) < DriveSlotCount, "the disk drive"},
        {le32(SnapDiskController + 8) < 2, "the disk side"},
        {le32(SnapDiskController + 12) <= RawTrackSize, "the disk byte count"},
        {le32(SnapDiskController + 16) <= RawTrackSize, "the disk buffer index"},
    };
    for (const Check& c : checks) {
        if (c.good) continue;
        problem = std::string("holds an impossible value in ") + c.field;
        return false;
    }
    return true;
}

void ApplySnapshotSound() {
    if (!Parsed.HasSound) return;
    const SoundPart& s = Parsed.Sound;
    SelectedRegister = s.Selected;
    std::memcpy(AyRegisters, s.Registers, sizeof AyRegisters);
    AyGenerator = s.Generator;
    FrameStartCycle = s.FrameStart;
    AyWriteCount = s.WriteCount;
    std::memcpy(AyWriteQueue, s.Writes, sizeof(AyWriteRecord) * static_cast<size_t>(s.WriteCount));
}

void ApplySnapshotVideo() {
    if (Parsed.HasVideo) {
        RenderLine = Parsed.Line;
        PendingMode = Parsed.Pending;
        FrameCounter = Parsed.Frames;
    }
    if (Parsed.HasMenu) RestoreScreenCoverRecord(Parsed.Menu);
}

void ApplySnapshotDisk() {
    if (!Parsed.HasDisk) return;
    // The snapshot area's part (drive, side, byte count, buffer index) is in place already.
    FloppyControllerRecord& d = FloppyController;
    const FloppyControllerRecord& saved = Parsed.Disk;
    d.TransferActive = saved.TransferActive;
    d.EventPending = saved.EventPending;
    d.Intrq = saved.Intrq;
    d.WriteTrackActive = saved.WriteTrackActive;
    d.FirstAccess = saved.FirstAccess;
    d.PresetSeen = saved.PresetSeen;
    d.Stalled = saved.Stalled;
    d.Command = saved.Command;
    d.TransferCommand = saved.TransferCommand;
    d.StepDirection = saved.StepDirection;
    d.Crc = saved.Crc;
}

// The tape is a file of the host: without it the machine resumes with the deck empty.
static void MountSnapshotTape() {
    // The tape mounted now, as this snapshot would name it: a save state or a rewind of this
    // run. It stays mounted as it is (no file is opened), wound to where the snapshot had it.
    if (MountedTape.File && TapeNameFor((std::string(Parsed.Folder) + "/").c_str()) == Parsed.TapeName) {
        MoveTape(static_cast<long>(Parsed.TapeAt));
        return;
    }
    const VisibleText name = Visible(Parsed.TapeName);
    char path[PATH_MAX];
    const int n = std::snprintf(path, sizeof path, "%s/%s", Parsed.Folder, Parsed.TapeName);
    if (!TapeNameConfined(Parsed.TapeName) || n < 0 || static_cast<size_t>(n) >= sizeof path ||
        !ResolvesWithin(path, Parsed.Folder)) {
        ReportToUser("The snapshot's tape %s is not a file of the snapshot's folder: no tape is mounted",
                     name.Text);
        return;
    }
    if (!OpenTape(path, true)) {
        ReportToUser("The tape %s of the snapshot cannot be opened", name.Text);
        return;
    }
    // Where it stood is wound to once the rest of the tape's state is back (ApplySnapshotMedia).
}

void ApplySnapshotMedia() {
    if (Parsed.HasPrinter) PrinterActive = Parsed.PrinterOn;
    if (!Parsed.HasTape) return;
    if (Parsed.TapeName[0]) MountSnapshotTape();
    if (Parsed.SignalMode != TapeSignalMode) SetTapeSignalMode(Parsed.SignalMode);
    // Recording is never switched on by a file: the tape it names could be any file of the
    // user's. It is the menu's to switch on again.
    TapeRecording = false;
    TapeRelayOn = Parsed.RelayOn;
    TapeShifter = Parsed.Shifter;
    // Wound to where it stood, with the motor pulling it if the relay was closed, from the cycle
    // the snapshot was taken at (the processor's budget is not restored yet: it is the area's).
    const uint32_t taken = SchedulerState.TotalCycles + SchedulerState.SliceLength -
                           static_cast<uint32_t>(SnapshotGetLe32(SnapCycleBudget));
    if (MountedTape.File) ResumeTapeAt(Parsed.TapeAt, taken);
}

void ClearSnapshotTrailer() {
    Parsed = ParsedTrailer{};
}
