// Save states and rewind at the keys, the events file, the menu and the monitor. The keys are
// none of the Oric's nor the menu's: Insert saves the machine into the chosen slot, Home loads it
// back, End chooses the next slot (1 to 9, then 1 again), and Delete, held, steps back in time a
// fifth of a second at a time, showing each picture; released, the machine runs on from there.
// All of it happens between two runs of the processor, where the machine stands between two
// instructions, and is told on the message line.
#pragma once

#include <cstdint>

#include "board/state_slots.h"

// The history's moments: one every RewindStepFrames frames, a fifth of a second.
inline constexpr uint32_t RewindStepFrames = 10;
// Before the machine starts: the window keeps a history (Rewind=, 60 s unless it says otherwise)
// unless Rewind= turns it off; a headless
// or --warp run only when Rewind= asks for one or the events script rewinds.
void ConfigureSaveStates(bool window, bool scriptRewinds);

// The history's length in moments now (0: none).
uint32_t RewindMomentsKept();

// The host keys' part: true when code is one of the save-state keys (it is then theirs alone
// and never recorded as a key).
bool IsSaveStateKey(int code);
void SaveStateKey(int code, bool down);

// Asked for by the events file, the menu or the monitor; done at the next instruction boundary
// (a save during a disk write waits for its end, a second at most).
void RequestStateSave(int slot);
void RequestStateLoad(int slot);
void RequestRewind(int steps);

// The slot Insert and Home use, 1 to 9.
int ChosenStateSlot();
void ChooseStateSlot(int slot);

// At every frame event of the running machine: whether the machine must stand between two
// instructions for the work of this file (ReqLeaveRun is then raised).
void SaveStatesFrame();

// Between two runs of the processor: the rewind, the slots asked for, the history's moment.
void SaveStatesBetweenRuns();
