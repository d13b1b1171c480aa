// The 20 ms host tick that paces the emulation. Each host keeps it its own way (the desktop
// sleeps on the monotonic clock, MonotonicTiming; the browser gives the page its turn,
// host/browser) and the program's entry point hands its timing to start-up. Every tick does the
// same work (HostTickWork): it presents the picture when nothing else did, pumps the host's
// input events into KeyEvent, sets HostTick (core/pacing) and advances the real-time clock.
#pragma once

#include <cstdint>

#include "core/pacing.h"

inline constexpr int64_t HostTickNanoseconds = 20000000;

// One host's tick: PollTick and WaitTick are the renderer's Pacing from Start on.
struct HostTimingOps {
    void (*Start)();
    void (*Stop)();
    // Returns true when HostTick is set; when it is not and the tick is due, does the tick first.
    bool (*PollTick)();
    // Shows the picture and waits until the tick is due, then does the tick; returns at once
    // when HostTick is already set, and does not wait in warp mode.
    void (*WaitTick)();
};

// The tick from the monotonic clock, on the main thread. Between TimingStart and TimingStop,
// SIGINT and SIGTERM raise the quit request (F10).
extern const HostTimingOps MonotonicTiming;

// Called at every host tick once the input is pumped, while the machine runs and while it
// stands still (the debug adapter reads its socket here); null when nothing listens.
extern void (*HostTickListener)();

// Paces the renderer with `timing` (Pacing) until TimingStop.
void TimingStart(const HostTimingOps& timing);
void TimingStop();

// One host tick for a loop that runs while the processor stands still (the menu, the
// monitor): shows FrameBuffer as the caller left it, waits for the tick (not in warp mode)
// and pumps the host's input into KeyEvent, through the same step as the ticks that
// RenderFrame waits for. HostTick is clear again when it returns.
void HostIdleTick();

// How the real-time clock advances: with the host's ticks, keeping the host's time, or, for a
// recorded run and its replay, one tick at each frame of the events file (every frame event
// and every frame the menu stands), which a replay meets at the same moments at any pace.
extern bool ClockCountsFrames;

// The work of `ticks` host ticks that have come at once (those a slow or stopped host missed
// are merged into one; the real-time clock counts every one of them, unless it counts the
// run's frames). `presented`: the
// picture has been shown since the last tick.
void HostTickWork(int64_t ticks, bool presented);
