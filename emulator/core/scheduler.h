// Every timed behaviour of the machine hangs on CycleBudget: the scheduler keeps the
// countdowns, ends each slice at the nearest one and calls its owner.
//
// Time is counted in cycles. A countdown of n at the start of a slice names the cycle n cycles
// on: its event takes effect in that cycle, so a page-3 access made in it or later sees it, and
// the instruction that runs through it is followed by the event's pass (or meets it at such an
// access, which the processor lets the events due by then precede).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t CountdownIdle = 0xFFFFFFFF;

// Saved in the snapshot area in this order, each little-endian; the VIA's two countdowns
// travel in ViaState instead.
struct SchedulerStateRecord {
    uint32_t MediaCountdown;
    uint32_t FrameCountdown;
    uint32_t SliceLength;
    uint32_t TotalCycles;
};
extern SchedulerStateRecord SchedulerState;

// A countdown the scheduler keeps and the operation it calls when the countdown reaches or
// passes zero. The countdowns themselves stay in their owners' records, where the snapshot
// finds them. The board fills the table when it wires the machine (the VIA's two timers, the
// media event, the frame event, walked in that order); until then the first two are idle and
// owned by nobody, and the frame comes every 20000 cycles and does nothing. Only tests put
// owners of their own in it.
struct TimedEvent {
    uint32_t* Countdown;
    void (*Expired)();
};
inline constexpr size_t TimedEventCount = 4;
extern TimedEvent TimedEvents[TimedEventCount];

void RunScheduler();
void SyncCountdowns();
void ChooseNextEvent();
void ArmMediaEvent(uint32_t cycles);

inline uint32_t CyclesRunInSlice();
inline uint32_t CurrentCycle();

// The 16-byte images of SchedulerState as the snapshot area holds them.
void SchedulerSaveState(uint8_t* out16);
void SchedulerRestoreState(const uint8_t* in16);

#include "core/machine.h"

inline uint32_t CyclesRunInSlice() {
    return SchedulerState.SliceLength - static_cast<uint32_t>(CycleBudget);
}
inline uint32_t CurrentCycle() {
    return SchedulerState.TotalCycles + SchedulerState.SliceLength - static_cast<uint32_t>(CycleBudget);
}
