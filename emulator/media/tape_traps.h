// Fast-mode tape: the patches of the loaded BASIC ROM that hand its tape routines to the
// emulator, and the traps that load and save whole bytes from and to host files named after
// the program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/tape_files.h"

enum class TapeTrapSet : uint8_t { None, Atmos, Oric1 };

// Reset vectors of the two BASIC ROMs that get traps.
inline constexpr uint16_t AtmosResetVector = 0xF88F;
inline constexpr uint16_t Oric1ResetVector = 0xF42D;

enum class TapeSavePhase : uint8_t { Marker, Header, Name, Data, Done };

struct TapeTrapStateRecord {
    TapeTrapSet Installed; // the set whose patches are in the ROM image now
    uint16_t NameAddress;  // where CLOAD and CSAVE leave the zero-terminated file name
    FILE* ReadFile;        // the file loads read from, or null
    TapeSaveRecord Save;   // the file saves write to
    int LastByteRead;      // -1 after the end of the read file
    bool FirstUnnamedSave; // the first save without a name replaces "________"
    // Following the saved stream tells when the program's last byte is written, and so when
    // the saved file is complete and may replace the earlier one.
    TapeSavePhase SavePhase;
    uint32_t SaveCount;    // header bytes seen, name length, or data bytes still to come
    uint8_t SaveHeader[9]; // after the 0x24 marker: type, auto-run, end and start addresses
};
extern TapeTrapStateRecord TapeTraps;

// The --tape file: what a load with an empty name reads when "________" does not exist. For a
// recording (or a level recording) the programs it decodes to are read instead.
extern const char* TapeLoadFallback;
extern const std::vector<uint8_t>* TapeLoadFallbackPrograms;

// Which trap set the ROM in the ROM slot calls for, by its reset vector.
TapeTrapSet RecognisedTapeRom();

// Patches the ROM of the ROM slot when it is an Atmos or Oric-1 BASIC; any other ROM is left
// as it is.
void InstallTapeTraps();
// Writes the ROM's own bytes back where the traps were.
void RemoveTapeTraps();

// Closes the load file, and completes the save in progress (at quitting); a save the ROM had
// not finished is dropped, with one line to the user, and the earlier file is kept.
void CloseTapeTrapFiles();

// Ends the save in progress as CloseTapeTrapFiles does (a reset ends the program saving).
void EndTapeSave();

// The processor's trap handler (TrapHandler): the patched routine at `address` done by the
// emulator, with the registers in Cpu; false for an address that is none of the patches in place.
bool RomTrap(uint16_t address);
