#include "host/host_timing.h"

#include "core/machine.h"
#include "devices/telestrat_clock.h"
#include "devices/video.h"
#include "host/display.h"

void (*HostTickListener)();
bool ClockCountsFrames;

static const HostTimingOps* ActiveTiming;

void TimingStart(const HostTimingOps& timing) {
    ActiveTiming = &timing;
    Pacing = {timing.PollTick, timing.WaitTick};
    timing.Start();
}

void TimingStop() {
    if (ActiveTiming) ActiveTiming->Stop();
    ActiveTiming = nullptr;
}

void HostIdleTick() {
    HostTick = 0;
    Pacing.WaitTick();
    HostTick = 0;
}

void HostTickWork(int64_t ticks, bool presented) {
    if (!presented) {
        if (WarpMode && DisplayIsOpen() && !DisplaySettings.Headless) PreviewWholePicture();
        DisplayPresent();
    }
    DisplayPumpEvents();
    if (HostTickListener) HostTickListener();
    HostTick = 1;
    if (!ClockCountsFrames)
        for (; ticks > 0; --ticks) ClockTick();
}
