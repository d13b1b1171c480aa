#include "core/scheduler.h"

#include "core/little_endian.h"

SchedulerStateRecord SchedulerState = {CountdownIdle, 20000, 20000, 0};

namespace {

// Each unwired countdown that runs out is idle again, so no slice of 0 cycles ever follows.
uint32_t UnwiredCountdowns[2] = {CountdownIdle, CountdownIdle};

void UnwiredFirst() {
    UnwiredCountdowns[0] = CountdownIdle;
}
void UnwiredSecond() {
    UnwiredCountdowns[1] = CountdownIdle;
}
void UnwiredMedia() {
    SchedulerState.MediaCountdown = CountdownIdle;
}
void UnwiredFrame() {
    SchedulerState.FrameCountdown = 20000;
}

} // namespace

TimedEvent TimedEvents[TimedEventCount] = {
    {&UnwiredCountdowns[0], UnwiredFirst},
    {&UnwiredCountdowns[1], UnwiredSecond},
    {&SchedulerState.MediaCountdown, UnwiredMedia},
    {&SchedulerState.FrameCountdown, UnwiredFrame},
};

void ChooseNextEvent() {
    uint32_t n = CountdownIdle;
    for (const TimedEvent& event : TimedEvents)
        if (*event.Countdown < n) n = *event.Countdown;
    SchedulerState.SliceLength = n;
    CycleBudget = static_cast<int32_t>(n);
}

void SyncCountdowns() {
    const uint32_t run = CyclesRunInSlice();
    SchedulerState.TotalCycles += run;
    for (const TimedEvent& event : TimedEvents) *event.Countdown -= run;
    SchedulerState.SliceLength = static_cast<uint32_t>(CycleBudget);
}

void ArmMediaEvent(uint32_t cycles) {
    SyncCountdowns();
    SchedulerState.MediaCountdown = cycles;
    ChooseNextEvent();
}

void RunScheduler() {
    // Called once the processor has run past the slice's end: CycleBudget is minus the cycles
    // the last instruction ran beyond it. Each pass serves the events due at the slice's end at
    // their own cycle: the whole slice is counted before any owner runs, and during the pass
    // the slice is empty, so an owner that re-arms a countdown (directly, or through
    // SyncCountdowns) counts from the event's cycle. The cycles already run past it belong to
    // the next slice, which is that much shorter; when they reach past its end too, the next
    // pass follows at once. So no cycle is lost or gained at an event, whatever the event rate.
    while (CycleBudget < 0) {
        const int32_t beyond = CycleBudget;
        const uint32_t slice = SchedulerState.SliceLength;
        SchedulerState.TotalCycles += slice;
        SchedulerState.SliceLength = 0;
        CycleBudget = 0;
        bool due[TimedEventCount];
        for (size_t i = 0; i < TimedEventCount; ++i) {
            uint32_t& countdown = *TimedEvents[i].Countdown;
            // A countdown set directly below the cycles already run has passed zero in this
            // slice: it is due as surely as one that reached zero exactly.
            due[i] = countdown <= slice;
            countdown -= slice;
        }
        for (size_t i = 0; i < TimedEventCount; ++i)
            if (due[i]) TimedEvents[i].Expired();
        ChooseNextEvent();
        CycleBudget += beyond;
        // An owner that left its countdown at 0 would be due again at once for ever: the
        // instruction after gets to run first, and the next slice end serves it.
        if (SchedulerState.SliceLength == 0) break;
    }
}

void SchedulerSaveState(uint8_t* out16) {
    PutLe32(out16, SchedulerState.MediaCountdown);
    PutLe32(out16 + 4, SchedulerState.FrameCountdown);
    PutLe32(out16 + 8, SchedulerState.SliceLength);
    PutLe32(out16 + 12, SchedulerState.TotalCycles);
}

void SchedulerRestoreState(const uint8_t* in16) {
    SchedulerState.MediaCountdown = GetLe32(in16);
    SchedulerState.FrameCountdown = GetLe32(in16 + 4);
    SchedulerState.SliceLength = GetLe32(in16 + 8);
    SchedulerState.TotalCycles = GetLe32(in16 + 12);
}
