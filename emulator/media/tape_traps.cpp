// The ROM's cassette routines are cut short by trap opcodes (0x02): reading the sync, reading a
// byte, writing the leader and writing a byte. A trap runs only for the set of the ROM that is
// patched and only when fetched from the ROM slot, so the same byte left in RAM, in the disk
// EPROM or in another ROM stays what the processor makes of it.
#include "media/tape_traps.h"

#include <cerrno>
#include <cstring>

#include "core/cpu.h"
#include "core/machine.h"
#include "media/user_report.h"
#include "media/visible_text.h"

TapeTrapStateRecord TapeTraps = {TapeTrapSet::None, 0, nullptr, {}, 0, true, TapeSavePhase::Done, 0, {}};
const char* TapeLoadFallback = nullptr;
const std::vector<uint8_t>* TapeLoadFallbackPrograms = nullptr;

namespace {

enum class TrapKind : uint8_t { ReadSync, ReadByte, WriteLeader, WriteByte };

struct TrapPatch {
    TrapKind Kind;
    uint16_t Address;
    uint8_t TrapLength;
    uint8_t Trap[5];
    uint8_t GenuineLength;
    uint8_t Genuine[5];
};

// The traps return straight to the ROM's caller. The read-byte trap leaves N and Z set from A
// and carry clear, as the ROM's own routine does; the Atmos read-sync trap clears X as well.
constexpr TrapPatch AtmosPatches[] = {
    {TrapKind::ReadSync, 0xE735, 4, {0x02, 0xA2, 0x00, 0x60}, 5, {0x20, 0xFC, 0xE6, 0x66, 0x2F}},
    {TrapKind::ReadByte, 0xE6C9, 5, {0x02, 0x09, 0x00, 0x18, 0x60}, 5, {0x98, 0x48, 0x8A, 0x48, 0x20}},
    {TrapKind::WriteLeader, 0xE75E, 2, {0x02, 0x60}, 2, {0xA9, 0x16}},
    {TrapKind::WriteByte, 0xE65E, 2, {0x02, 0x60}, 2, {0x85, 0x2F}},
};
constexpr TrapPatch Oric1Patches[] = {
    {TrapKind::ReadSync, 0xE696, 2, {0x02, 0x60}, 5, {0x20, 0x5E, 0xE6, 0x66, 0x2F}},
    {TrapKind::ReadByte, 0xE630, 5, {0x02, 0x09, 0x00, 0x18, 0x60}, 5, {0x98, 0x48, 0x8A, 0x48, 0x20}},
    {TrapKind::WriteLeader, 0xE6BE, 2, {0x02, 0x60}, 2, {0xA9, 0x16}},
    {TrapKind::WriteByte, 0xE5C6, 2, {0x02, 0x60}, 2, {0x85, 0x2F}},
};

constexpr uint16_t AtmosNameAddress = 0x027F;
constexpr uint16_t Oric1NameAddress = 0x0035;
// On the Atmos a save the host refused adds one to this byte of the ROM's tape variables.
constexpr uint16_t AtmosTapeErrors = 0x02B1;

constexpr int NameSize = 256;

uint8_t& RomByte(uint16_t address) {
    return MemoryImage[RomSlot + (address - 0xC000u)];
}

const TrapPatch* PatchesOf(TapeTrapSet set) {
    return set == TapeTrapSet::Atmos ? AtmosPatches : set == TapeTrapSet::Oric1 ? Oric1Patches : nullptr;
}

// The zero-terminated name the ROM left in RAM, cut at 255 characters.
void RequestedName(char (&name)[NameSize]) {
    int i = 0;
    for (uint32_t a = TapeTraps.NameAddress; i < NameSize - 1 && a < 0xC000 && MemoryImage[a] != 0; ++a)
        name[i++] = static_cast<char>(MemoryImage[a]);
    name[i] = '\0';
}

// A save the host refused counts as a tape error for the ROM, and the user is told why.
void ReportSaveFailure(const char* name, const char* why) {
    if (RecognisedTapeRom() == TapeTrapSet::Atmos) ++MemoryImage[AtmosTapeErrors];
    ReportToUser("CSAVE \"%s\" was not saved: %s", Visible(name).Text, why);
}

void ReportCommitFailure(const char* name, bool replacing, int error) {
    char why[300];
    std::snprintf(why, sizeof why, "%s; %s", std::strerror(error),
                  replacing ? "the earlier file of that name is kept" : "nothing was written");
    ReportSaveFailure(name, why);
}

void CommitSave() {
    TapeTraps.SavePhase = TapeSavePhase::Done;
    TapeSaveRecord& save = TapeTraps.Save;
    char name[sizeof save.Name];
    std::memcpy(name, save.Name, sizeof name);
    const bool replacing = save.Replacing;
    if (!CommitTapeSave(save)) ReportCommitFailure(name, replacing, save.Error);
}

// A save still inside the stream the ROM writes when its file is closed (a quit, a reset, a
// load or another save came first) was cut short: what it holds is not the program, so it
// never replaces the file of that name.
void CloseSave() {
    TapeSaveRecord& save = TapeTraps.Save;
    if (!save.File) return;
    if (save.Committed || TapeTraps.SavePhase == TapeSavePhase::Done) {
        char name[sizeof save.Name];
        std::memcpy(name, save.Name, sizeof name);
        const bool replacing = save.Replacing && !save.Committed;
        if (!FinishTapeSave(save)) ReportCommitFailure(name, replacing, save.Error);
        return;
    }
    const VisibleText name = Visible(save.Name);
    if (save.Replacing)
        ReportToUser("The save of %s stopped before its end: the earlier %s is kept", name.Text, name.Text);
    else
        ReportToUser("The save of %s stopped before its end: nothing was saved", name.Text);
    AbandonTapeSave(save);
    TapeTraps.SavePhase = TapeSavePhase::Done;
}

// The ROM writes the 0x24 marker, nine header bytes, the name and its terminator, then
// end - start + 1 bytes of data. A stream of another shape is committed when it is closed.
void FollowSaveStream(uint8_t b) {
    TapeTrapStateRecord& t = TapeTraps;
    switch (t.SavePhase) {
    case TapeSavePhase::Marker:
        if (b == 0x24) {
            t.SavePhase = TapeSavePhase::Header;
            t.SaveCount = 0;
        } else if (b != 0x16) {
            t.SavePhase = TapeSavePhase::Done;
        }
        break;
    case TapeSavePhase::Header:
        t.SaveHeader[t.SaveCount++] = b;
        if (t.SaveCount == sizeof t.SaveHeader) {
            t.SavePhase = TapeSavePhase::Name;
            t.SaveCount = 0;
        }
        break;
    case TapeSavePhase::Name: {
        if (b != 0) {
            if (++t.SaveCount >= NameSize) t.SavePhase = TapeSavePhase::Done;
            break;
        }
        const uint32_t end = t.SaveHeader[4] << 8 | t.SaveHeader[5];
        const uint32_t start = t.SaveHeader[6] << 8 | t.SaveHeader[7];
        if (end + 1 < start) {
            t.SavePhase = TapeSavePhase::Done;
        } else if (end + 1 == start) {
            CommitSave();
        } else {
            t.SavePhase = TapeSavePhase::Data;
            t.SaveCount = end + 1 - start;
        }
        break;
    }
    case TapeSavePhase::Data:
        if (--t.SaveCount == 0) CommitSave();
        break;
    case TapeSavePhase::Done: break;
    }
}

void ReadSync() {
    CycleBudget -= 100;
    CloseSave();
    bool openedHere = false;
    for (;;) {
        if (!TapeTraps.ReadFile) {
            char name[NameSize];
            RequestedName(name);
            TapeTraps.ReadFile = OpenTapeForLoad(name, TapeLoadFallback, TapeLoadFallbackPrograms);
            if (!TapeTraps.ReadFile) return;
            openedHere = true;
            // The ROM then takes the next program on the tape whatever name it was saved under.
            MemoryImage[TapeTraps.NameAddress] = 0;
        }
        if (SkipToTapeSync(TapeTraps.ReadFile)) return;
        // At the end of a file (or of the search) the next load opens the file it names: a
        // program in parts moves from one file to the next.
        std::fclose(TapeTraps.ReadFile);
        TapeTraps.ReadFile = nullptr;
        if (openedHere) return;
    }
}

void ReadByte() {
    if (TapeTraps.ReadFile) TapeTraps.LastByteRead = std::getc(TapeTraps.ReadFile);
    Cpu.A = static_cast<uint8_t>(TapeTraps.LastByteRead);
}

void WriteLeader() {
    CloseSave();
    char name[NameSize];
    RequestedName(name);
    const char* why = nullptr;
    bool opened;
    if (name[0] != '\0') {
        if (!TapeNameConfined(name)) why = "a name must stay in the current folder (no '/', no leading '.')";
        opened = !why && BeginTapeSave(TapeTraps.Save, name, false, &why);
    } else {
        opened = BeginTapeSave(TapeTraps.Save, UnnamedTapeFile, !TapeTraps.FirstUnnamedSave, &why);
        TapeTraps.FirstUnnamedSave = false;
    }
    if (!opened) {
        ReportSaveFailure(name[0] ? name : UnnamedTapeFile, why ? why : "it cannot be written");
        return;
    }
    for (int i = 0; i < 3; ++i) WriteTapeSave(TapeTraps.Save, 0x16);
    TapeTraps.SavePhase = TapeSavePhase::Marker;
}

void WriteByte() {
    if (!TapeTraps.Save.File) return;
    WriteTapeSave(TapeTraps.Save, Cpu.A);
    FollowSaveStream(Cpu.A);
}

} // namespace

TapeTrapSet RecognisedTapeRom() {
    const uint16_t reset = static_cast<uint16_t>(RomByte(0xFFFC) | RomByte(0xFFFD) << 8);
    if (reset == AtmosResetVector) return TapeTrapSet::Atmos;
    if (reset == Oric1ResetVector) return TapeTrapSet::Oric1;
    return TapeTrapSet::None;
}

void InstallTapeTraps() {
    const TapeTrapSet set = RecognisedTapeRom();
    const TrapPatch* patches = PatchesOf(set);
    TapeTraps.Installed = set;
    if (!patches) return;
    TapeTraps.NameAddress = set == TapeTrapSet::Atmos ? AtmosNameAddress : Oric1NameAddress;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < patches[i].TrapLength; ++j) RomByte(patches[i].Address + j) = patches[i].Trap[j];
}

void RemoveTapeTraps() {
    const TrapPatch* patches = PatchesOf(RecognisedTapeRom());
    TapeTraps.Installed = TapeTrapSet::None;
    if (!patches) return;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < patches[i].GenuineLength; ++j)
            RomByte(patches[i].Address + j) = patches[i].Genuine[j];
}

void CloseTapeTrapFiles() {
    if (TapeTraps.ReadFile) std::fclose(TapeTraps.ReadFile);
    TapeTraps.ReadFile = nullptr;
    CloseSave();
}

void EndTapeSave() {
    CloseSave();
}

bool RomTrap(uint16_t address) {
    const TrapPatch* patches = PatchesOf(TapeTraps.Installed);
    const uint32_t opcode = Cpu.FetchPosition - 1;
    if (!patches || opcode < RomSlot || opcode >= RomSlot + 0x4000) return false;
    for (int i = 0; i < 4; ++i) {
        if (patches[i].Address != address) continue;
        switch (patches[i].Kind) {
        case TrapKind::ReadSync: ReadSync(); break;
        case TrapKind::ReadByte: ReadByte(); break;
        case TrapKind::WriteLeader: WriteLeader(); break;
        case TrapKind::WriteByte: WriteByte(); break;
        }
        return true;
    }
    return false;
}
