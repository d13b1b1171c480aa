#include "core/scheduler.h"

#include "devices/ay_sound.h"
#include "devices/host_timing.h"
#include "devices/via.h"
#include "devices/video.h"
#include "host/event_script.h"
#include "media/settings.h"

SchedulerStateRecord SchedulerState = {CountdownIdle, 20000, 20000, 0};

void ChooseNextEvent() {
    uint32_t n = SchedulerState.FrameCountdown;
    if (SchedulerState.MediaCountdown < n) n = SchedulerState.MediaCountdown;
    if (ViaState.T1Countdown < n) n = ViaState.T1Countdown;
    if (ViaState.T2Countdown < n) n = ViaState.T2Countdown;
    SchedulerState.SliceLength = n;
    CycleBudget = static_cast<int32_t>(n);
}

void SyncCountdowns() {
    const uint32_t run = CyclesRunInSlice();
    SchedulerState.TotalCycles += run;
    ViaState.T1Countdown -= run;
    ViaState.T2Countdown -= run;
    SchedulerState.MediaCountdown -= run;
    SchedulerState.FrameCountdown -= run;
    SchedulerState.SliceLength = static_cast<uint32_t>(CycleBudget);
}

void ArmMediaEvent(uint32_t cycles) {
    SyncCountdowns();
    SchedulerState.MediaCountdown = cycles;
    ChooseNextEvent();
}

void RunScheduler() {
    const uint32_t slice = SchedulerState.SliceLength;
    SchedulerState.TotalCycles += slice;
    ViaState.T1Countdown -= slice;
    if (ViaState.T1Countdown == 0) ViaTimer1Expired();
    ViaState.T2Countdown -= slice;
    if (ViaState.T2Countdown == 0) ViaTimer2Expired();
    SchedulerState.MediaCountdown -= slice;
    // Neither the disk controller nor the tape is fitted to this build yet: the event just idles.
    if (SchedulerState.MediaCountdown == 0) SchedulerState.MediaCountdown = CountdownIdle;
    SchedulerState.FrameCountdown -= slice;
    if (SchedulerState.FrameCountdown == 0) {
        FrameEvent();
        SchedulerState.FrameCountdown = Settings.CyclesPerFrame;
    }
    ChooseNextEvent();
}

void FrameEvent() {
    EventScriptFrame(++FrameEventCount);
    if (SoundOn) SoundSynthesiseFrame();
    RenderFrame();
    HostTick = 0;
    if (SoundOn) SoundWriteFrame();
}

static void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
static uint32_t GetLe32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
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
