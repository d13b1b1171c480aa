// Slice arithmetic of the scheduler, and how the processor's cycle charging meets it.
#include <gtest/gtest.h>

#include <cstdint>

#include "bare_machine.h"
#include "board/machine_wiring.h"
#include "core/pacing.h"
#include "host/host_timing.h"

namespace {

using SchedulerTest = BareMachine;

TEST_F(SchedulerTest, SyncMakesTheRestOfTheSliceANewSlice) {
    SchedulerState = {CountdownIdle, 1000, 1000, 5000};
    ViaState.T1Countdown = 700;
    CycleBudget = 600;
    EXPECT_EQ(CyclesRunInSlice(), 400u);
    EXPECT_EQ(CurrentCycle(), 5400u);
    SyncCountdowns();
    EXPECT_EQ(SchedulerState.TotalCycles, 5400u);
    EXPECT_EQ(SchedulerState.FrameCountdown, 600u);
    EXPECT_EQ(ViaState.T1Countdown, 300u);
    EXPECT_EQ(SchedulerState.MediaCountdown, CountdownIdle - 400) << "idle countdowns move like the others";
    EXPECT_EQ(SchedulerState.SliceLength, 600u);
    EXPECT_EQ(CyclesRunInSlice(), 0u);
    EXPECT_EQ(CurrentCycle(), 5400u);
}

TEST_F(SchedulerTest, NextSliceEndsAtTheNearestCountdown) {
    struct Row {
        uint32_t frame, media, t1, t2, want;
    };
    // clang-format off
    const Row rows[] = {
        {20000, CountdownIdle, CountdownIdle, CountdownIdle, 20000},
        {20000, 50, CountdownIdle, 30, 30},
        {20000, 50, 40, CountdownIdle, 40},
        {0, 50, 40, 30, 0},
    };
    // clang-format on
    for (const Row& r : rows) {
        SchedulerState.FrameCountdown = r.frame;
        SchedulerState.MediaCountdown = r.media;
        ViaState.T1Countdown = r.t1;
        ViaState.T2Countdown = r.t2;
        ChooseNextEvent();
        EXPECT_EQ(SchedulerState.SliceLength, r.want);
        EXPECT_EQ(CycleBudget, static_cast<int32_t>(r.want));
    }
}

TEST_F(SchedulerTest, ArmingTheMediaEventMidSliceShortensIt) {
    CycleBudget = 15000;
    ArmMediaEvent(28);
    EXPECT_EQ(SchedulerState.TotalCycles, 5000u);
    EXPECT_EQ(SchedulerState.FrameCountdown, 15000u);
    EXPECT_EQ(SchedulerState.MediaCountdown, 28u);
    EXPECT_EQ(CycleBudget, 28);
}

// Notes the cycle at which each slice end comes (the boundary after the instruction that ran
// through the event), then runs the real scheduler; leaves the loop after the wanted number
// of passes.
uint32_t SliceEndCycles[8];
int Passes, PassesWanted;
void CountingSliceEnd() {
    SliceEndCycles[Passes] = CurrentCycle();
    RunScheduler();
    if (++Passes == PassesWanted) RaiseRequest(ReqLeaveRun);
}

// The old test expected each frame to start at the boundary where the last one was served,
// dropping the cycles its last instruction ran past the frame's end (80007 cycles run in three
// frames of 80000): the machine then ran fast in proportion to its event rate. The overdraft is
// carried now: frames start at 20000, 50000 and 80000, whatever the instructions' lengths.
TEST_F(SchedulerTest, FrameEventKeepsItsCadenceAndCarriesTheOverdraft) {
    WarpMode = true; // the frame's drawing does not wait for the host tick
    Settings.CyclesPerFrame = 30000;
    Program(0x1000, {0x4C, 0x00, 0x10}); // JMP *, 3 cycles
    CycleBudget = 20000;
    SliceEndHandler = CountingSliceEnd;
    Passes = 0;
    PassesWanted = 3;
    CpuRun();
    WarpMode = false;
    EXPECT_EQ(SchedulerState.TotalCycles, 20000u + 30000u + 30000u) << "the first frame is 20000 cycles";
    // The JMPs end at every multiple of 3: each slice ends at the first boundary past its
    // frame's first cycle.
    EXPECT_EQ(SliceEndCycles[0], 20001u);
    EXPECT_EQ(SliceEndCycles[1], 50001u);
    EXPECT_EQ(SliceEndCycles[2], 80001u);
    EXPECT_EQ(CurrentCycle(), 80001u) << "the cycle past the frame belongs to the next one";
    EXPECT_EQ(SchedulerState.FrameCountdown, 30000u);
    EXPECT_EQ(CycleBudget, 29999);
    EXPECT_EQ(HostTick, 0);
}

// Events due in one instruction, at different cycles, are each served at their own cycle: a
// frame every 7 cycles under instructions of 3 (an owner re-arming from inside the pass sees
// its own event's cycle).
uint32_t FrameCalledAt[16];
int FrameCalls;
void FrameEvery7() {
    FrameCalledAt[FrameCalls] = CurrentCycle();
    if (++FrameCalls == 16) RaiseRequest(ReqLeaveRun);
    SchedulerState.FrameCountdown = 7;
}

TEST_F(SchedulerTest, EachEventOfAnOverdraftIsServedAtItsOwnCycle) {
    void (*const saved)() = TimedEvents[3].Expired;
    TimedEvents[3].Expired = FrameEvery7;
    FrameCalls = 0;
    Program(0x1000, {0x4C, 0x00, 0x10}); // JMP *, 3 cycles
    SchedulerState.FrameCountdown = 7;
    ChooseNextEvent();
    CpuRun();
    TimedEvents[3].Expired = saved;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(FrameCalledAt[i], 7u * (i + 1)) << i;
}

TEST_F(SchedulerTest, ExpiredMediaEventIdlesWithoutDiskOrTape) {
    Program(0x1000, {0x4C, 0x00, 0x10});
    CycleBudget = 20000;
    ArmMediaEvent(50);
    SliceEndHandler = CountingSliceEnd;
    Passes = 0;
    PassesWanted = 1;
    CpuRun();
    EXPECT_EQ(SchedulerState.MediaCountdown, CountdownIdle);
    EXPECT_EQ(SchedulerState.TotalCycles, 50u);
    EXPECT_EQ(SchedulerState.SliceLength, 19950u);
}

// The media countdown's owner replaced by one that counts its calls and re-arms itself once
// from inside the pass, as the tape's bit clock and the disk controller do.
int MediaCalls;
uint32_t MediaCalledAt[4];
void RearmingMediaOwner() {
    MediaCalledAt[MediaCalls++] = CurrentCycle();
    if (MediaCalls == 1) ArmMediaEvent(100);
}
int MediaPasses;
void LeaveAfterTwoMediaCalls() {
    RunScheduler();
    // A countdown the scheduler lost would keep the loop going for ever; a few frames are enough.
    if (MediaCalls == 2 || ++MediaPasses == 8) RaiseRequest(ReqLeaveRun);
}

class MediaOwnerTest : public SchedulerTest {
  protected:
    void SetUp() override {
        SchedulerTest::SetUp();
        SavedOwner = TimedEvents[2].Expired;
        ASSERT_EQ(TimedEvents[2].Countdown, &SchedulerState.MediaCountdown);
        TimedEvents[2].Expired = RearmingMediaOwner;
        MediaCalls = 0;
        MediaPasses = 0;
        Program(0x1000, {0x4C, 0x00, 0x10}); // JMP *, 3 cycles
        CycleBudget = 20000;
        SliceEndHandler = LeaveAfterTwoMediaCalls;
    }
    void TearDown() override {
        TimedEvents[2].Expired = SavedOwner;
        SchedulerTest::TearDown();
    }
    void (*SavedOwner)() = nullptr;
};

TEST_F(MediaOwnerTest, EventArmedByItsOwnerIsCountedOnce) {
    ArmMediaEvent(50);
    CpuRun();
    EXPECT_EQ(MediaCalledAt[0], 50u);
    EXPECT_EQ(MediaCalledAt[1], 150u) << "re-armed from inside the pass, 100 cycles on";
    EXPECT_EQ(SchedulerState.TotalCycles, 150u);
    EXPECT_EQ(SchedulerState.TotalCycles + SchedulerState.FrameCountdown, 20000u)
        << "the frame stays on schedule";
}

TEST_F(MediaOwnerTest, CountdownSetBelowTheCyclesRunStillFires) {
    // 300 cycles into a 500-cycle slice the countdown is set directly: counted from the
    // slice's start, it is already behind.
    SchedulerState.SliceLength = 500;
    CycleBudget = 200;
    SchedulerState.MediaCountdown = 10;
    CpuRun();
    ASSERT_EQ(MediaCalls, 2);
    EXPECT_EQ(MediaCalledAt[0], 500u) << "it fires at the end of the slice it was set in";
    EXPECT_EQ(MediaCalledAt[1], 600u);
}

// A VIA-like timer at 0x0304 (arm with 100) and 0x0305 (low byte of its present value).
uint32_t ArmedAt, SliceEndedAt;
void ArmTimer(uint16_t, uint8_t) {
    SyncCountdowns();
    ViaState.T1Countdown = 100;
    ChooseNextEvent();
    ArmedAt = CurrentCycle();
}
uint8_t ReadTimer(uint16_t) {
    return static_cast<uint8_t>(ViaState.T1Countdown - CyclesRunInSlice());
}
void StopAtSliceEnd() {
    SliceEndedAt = CurrentCycle();
    RaiseRequest(ReqLeaveRun);
}

// The old test had the store write at the start of its instruction (cycle 10) and the slice
// end's boundary lost to the overdraft; a 6502 writes in a store's last cycle, so the write
// comes at cycle 13, the event 100 cycles on, and the boundary after it at its true cycle.
TEST_F(SchedulerTest, TimerArmedMidSliceCountsFromTheStoresWriteCycle) {
    IoWriteHandlers[4] = ArmTimer;
    // Five NOPs (10 cycles), STA 0x0304 (4 cycles), then JMP * (3 cycles each).
    Program(0x1000, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x8D, 0x04, 0x03, 0x4C, 0x08, 0x10});
    CycleBudget = 20000;
    SliceEndHandler = StopAtSliceEnd;
    CpuRun();
    EXPECT_EQ(ArmedAt, 13u) << "the store writes in its fourth cycle";
    EXPECT_EQ(SliceEndedAt, 116u) << "the JMP of cycles 113 to 115 runs through the event";
    EXPECT_EQ(SchedulerState.TotalCycles + ViaState.T1Countdown, 113u);
    EXPECT_EQ(SchedulerState.TotalCycles + SchedulerState.FrameCountdown, 20000u)
        << "the frame stays on schedule";
}

// The old test said the store's cycles counted and the load's were charged only after its
// read; both access in their own last cycles, which are 4 apart: the same 96, for the 6502's
// reason.
TEST_F(SchedulerTest, CounterReadByTheNextInstructionIsFourCyclesOn) {
    IoWriteHandlers[4] = ArmTimer;
    IoReadHandlers[5] = ReadTimer;
    Program(0x1000, {0x8D, 0x04, 0x03, 0xAD, 0x05, 0x03, 0x4C, 0x06, 0x10}); // STA; LDA; JMP *
    CycleBudget = 20000;
    SliceEndHandler = StopAtSliceEnd;
    CpuRun();
    EXPECT_EQ(Cpu.A, 96);
}

// A page-3 read made in an event's cycle, or after it, comes after the event: the processor
// serves it before the access, in the middle of the instruction; a read in the cycle before
// does not see it.
uint32_t TimerEventAt, ReadAt;
bool ReadSawTheEvent;
void NoteTimerEvent() {
    TimerEventAt = CurrentCycle();
    ViaState.T1Countdown = CountdownIdle;
}
uint8_t NoteRead(uint16_t) {
    ReadAt = CurrentCycle();
    ReadSawTheEvent = TimerEventAt != 0;
    RaiseRequest(ReqLeaveRun);
    return 0;
}

TEST_F(SchedulerTest, AccessInAnEventsCycleComesAfterTheEvent) {
    struct Case {
        bool shift; // an LDA zp (3 cycles) before the NOPs
        int nops;
        uint32_t readAt;
        bool sees;
    };
    // STA 0x0304 writes in cycle 3, so the event is in cycle 103; LDA abs reads in its fourth.
    for (const Case c : {Case{true, 46, 102, false}, Case{false, 48, 103, true}, Case{true, 47, 104, true}}) {
        SCOPED_TRACE(c.readAt);
        SetUp();
        void (*const saved)() = TimedEvents[0].Expired;
        TimedEvents[0].Expired = NoteTimerEvent;
        IoWriteHandlers[4] = ArmTimer;
        IoReadHandlers[5] = NoteRead;
        TimerEventAt = 0;
        std::vector<uint8_t> code = {0x8D, 0x04, 0x03};
        if (c.shift) code.insert(code.end(), {0xA5, 0x00});
        code.insert(code.end(), static_cast<size_t>(c.nops), 0xEA);
        code.insert(code.end(), {0xAD, 0x05, 0x03, 0x4C, 0x00, 0x10});
        Program(0x1000, code);
        CycleBudget = 20000;
        CpuRun();
        TimedEvents[0].Expired = saved;
        EXPECT_EQ(ArmedAt, 3u);
        EXPECT_EQ(ReadAt, c.readAt);
        EXPECT_EQ(ReadSawTheEvent, c.sees);
        if (c.sees) {
            EXPECT_EQ(TimerEventAt, 103u);
        }
    }
}

void RaiseLineAtSliceEnd() {
    RaiseRequest(IrqVia);
    CycleBudget = 1000;
}
void LeaveOnWrite(uint16_t, uint8_t) {
    RaiseRequest(ReqLeaveRun);
}

TEST_F(SchedulerTest, LineRaisedDuringAPassIsTakenRightAfterIt) {
    IoWriteHandlers[0] = LeaveOnWrite;
    Program(0x1000, {0x4C, 0x00, 0x10});
    Load(0x2000, {0x8D, 0x00, 0x03}); // the handler: STA 0x0300
    SetVector(0xFFFE, 0x2000);
    CycleBudget = 10;
    SliceEndHandler = RaiseLineAtSliceEnd;
    CpuRun();
    EXPECT_EQ(Cpu.PC, 0x2003);
    EXPECT_EQ(CycleBudget, 1000 - 7 - 4);
    EXPECT_EQ(MemoryImage[0x01FE], 0x00) << "returns to the JMP";
    EXPECT_EQ(MemoryImage[0x01FF], 0x10);
}

} // namespace
