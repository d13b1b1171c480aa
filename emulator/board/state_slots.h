// Save states: the machine kept in slot 1 to 9 while it runs, each slot a snapshot file of the
// current folder named after the title running ("encounter-3.sav" for encounter.tap), which
// quorvane resumes as any snapshot. They are written as F9 writes Dump (the earlier file stays
// whole until the new one is complete) and read back only on the machine model they came from.
#pragma once

#include <ctime>
#include <string>

inline constexpr int StateSlotCount = 9;

// The title the slots are named after: the file name of the tape, disk or snapshot that runs,
// without its folder and its last extension, and without the "-N" of a slot that was resumed
// (so slot files of a resumed slot keep their title). "quorvane" for an empty name.
void SetStateTitle(const char* path);
const std::string& StateTitle();

std::string StateSlotFileName(int slot);

// Whether the slot's file exists, and when it was last written.
bool StateSlotSaved(int slot, std::time_t* when = nullptr);

// Between two runs of the processor. True when done; message is the line for the user either way
// ("Saved slot 3 (encounter-3.sav)", "Slot 3 not saved: No space left on device", ...).
bool SaveStateSlot(int slot, std::string& message);
bool LoadStateSlot(int slot, std::string& message);
