// The 20 ms host tick that paces the emulation, taken from the monotonic clock on the main
// thread; each tick pumps the host's input events into KeyEvent.
#pragma once

#include <cstdint>

extern volatile uint8_t HostTick;

// When true, every check finds the tick due (no pacing).
extern bool WarpMode;

void TimingStart();
void TimingStop();

// Sets HostTick (and does the work of a tick) when 20 ms have passed since the last one.
// Returns HostTick.
bool PollHostTick();

// Sleeps until the next tick is due, then does the tick; returns at once in warp mode.
void WaitHostTick();
