// The machine's clock under fast timers: the processor, the scheduler and the VIA together,
// measured by programs of our own. However often timer 1 falls due, the processor runs exactly
// the cycles the clock gives, timer 2 measures them, and timer 1's interrupts come every latch
// + 2 cycles, taken as the 6502 takes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bare_machine.h"
#include "devices/via.h"

namespace {

constexpr uint32_t FrameCycles = 20000;

// The frame event replaced by one that only counts, and at the frame wanted leaves the run
// (or, with FlagAtTheFrame, sets 0x30 for the program to see): the machine's own frame does
// the host's work (drawing, pacing), which these tests do not need.
int Frames, FramesWanted;
bool FlagAtTheFrame;
void CountFrame() {
    SchedulerState.FrameCountdown = FrameCycles;
    if (++Frames != FramesWanted) return;
    if (FlagAtTheFrame)
        MemoryImage[0x30] = 1;
    else
        RaiseRequest(ReqLeaveRun);
}

// A write to 0x03F0 leaves the run, so that a program says when it is done.
void LeaveOnWrite(uint16_t, uint8_t) {
    RaiseRequest(ReqLeaveRun);
}

class Timing : public BareMachine {
  protected:
    void SetUp() override {
        BareMachine::SetUp();
        for (int i = 0; i < 16; ++i) {
            IoReadHandlers[i] = ViaRead;
            IoWriteHandlers[i] = ViaWrite;
        }
        IoWriteHandlers[0xF0] = LeaveOnWrite;
        ViaReset();
        SavedFrameOwner = TimedEvents[3].Expired;
        TimedEvents[3].Expired = CountFrame;
        Frames = 0;
        FramesWanted = -1;
        FlagAtTheFrame = false;
        CycleBudget = static_cast<int32_t>(FrameCycles);
    }
    void TearDown() override {
        TimedEvents[3].Expired = SavedFrameOwner;
        ViaReset();
        BareMachine::TearDown();
    }
    void (*SavedFrameOwner)() = nullptr;
};

// SEI, then timer 1 free-running with the latch given (interrupts off): 20 cycles.
std::vector<uint8_t> FreeRunningTimer1(uint16_t latch) {
    return {0x78, // SEI
            0xA9, 0x40,
            0x8D, 0x0B,
            0x03, // LDA #$40: STA ACR
            0xA9, static_cast<uint8_t>(latch),
            0x8D, 0x04,
            0x03, // T1C-L
            0xA9, static_cast<uint8_t>(latch >> 8),
            0x8D, 0x05,
            0x03};
}

const uint16_t Latches[] = {0xFFFF, 0x2710, 0x00FA, 0x003E};

// A 24-bit count at 0x10 that goes up once every 34 cycles, until the program sees frame F
// come: it counts exactly as far as 20000 x F cycles allow, whatever the timer's rate. Before
// the overdraft was carried, each of timer 1's events gave the processor the cycles of the
// instruction that crossed it: at latch 0x003E the count ran 1.8 % fast.
TEST_F(Timing, ACountingLoopGetsExactlyTheClocksCyclesAtEveryTimerRate) {
    constexpr int F = 50;
    for (const uint16_t latch : Latches) {
        SCOPED_TRACE(testing::Message() << "latch 0x" << std::hex << latch);
        SetUp();
        std::vector<uint8_t> code = FreeRunningTimer1(latch);
        const uint8_t loop[] = {0xA5, 0x30, 0xD0, 0x16,             // LDA $30: BNE done     5
                                0x18,                               // CLC                   2
                                0xA5, 0x10, 0x69, 0x01, 0x85, 0x10, // LDA ADC STA           8
                                0xA5, 0x11, 0x69, 0x00, 0x85, 0x11, //                       8
                                0xA5, 0x12, 0x69, 0x00, 0x85, 0x12, //                       8
                                0x4C, 0x10, 0x10,                   // JMP 0x1010            3
                                0x8D, 0xF0, 0x03};                  // done
        code.insert(code.end(), loop, loop + sizeof loop);
        Program(0x1000, code);
        FramesWanted = F;
        FlagAtTheFrame = true;
        CpuRun();
        const uint32_t count = MemoryImage[0x10] | MemoryImage[0x11] << 8 | MemoryImage[0x12] << 16;
        // Pass `count` (from 0) began at cycle 20 + 34 x count and saw the frame's flag: the
        // frame's pass came at the end of an instruction of the pass before.
        const int64_t sawItAt = 20 + 34 * static_cast<int64_t>(count);
        const int64_t frameAt = static_cast<int64_t>(FrameCycles) * F;
        EXPECT_GT(sawItAt, frameAt);
        EXPECT_LE(sawItAt, frameAt + 34 + 3);
    }
}

// Timer 2 started at 0xFFFF, then a fixed delay, then its counter read: the same reading at
// every rate of timer 1, and the one the instructions' cycles give (0xFFFF less the cycles
// from the cycle after the start to the read's).
TEST_F(Timing, ATimer2StopwatchReadsTheSameAtEveryTimerRate) {
    for (const uint16_t latch : Latches) {
        SCOPED_TRACE(testing::Message() << "latch 0x" << std::hex << latch);
        SetUp();
        std::vector<uint8_t> code = FreeRunningTimer1(latch);
        const uint8_t watch[] = {0xA9, 0xFF, 0x8D, 0x08, 0x03, 0x8D,
                                 0x09, 0x03,             // T2 = 0xFFFF: starts in the STA's last cycle
                                 0xA2, 0x00, 0xA0, 0x14, // LDX #0: LDY #20
                                 0xCA, 0xD0, 0xFD, 0x88, 0xD0, 0xFA, // DEX: BNE -3: DEY: BNE -6
                                 0xAD, 0x08, 0x03, 0x85, 0x20,       // LDA T2C-L: STA $20
                                 0xAD, 0x09, 0x03, 0x85, 0x21,       // LDA T2C-H: STA $21
                                 0x8D, 0xF0, 0x03};                  // done
        code.insert(code.end(), watch, watch + sizeof watch);
        Program(0x1000, code);
        CpuRun();
        // From the start's cycle: LDX and LDY (4), 20 x (255 x 5 + 4) + 19 x 5 + 4 for the
        // loops, and the LDA's first three cycles: the read comes 25687 cycles after it.
        const uint32_t readAfter = 1 + 4 + 20 * (255 * 5 + 4) + 19 * 5 + 4 + 3;
        EXPECT_EQ(MemoryImage[0x20], (0xFFFF - (readAfter - 1)) & 0xFF);
        EXPECT_EQ(MemoryImage[0x21], (0xFFFF - (readAfter - 1 + 7)) >> 8) << "read 7 cycles later";
    }
}

// Timer 1's interrupt handler reads timer 2 (free-running from 0xFFFF) into a table: the
// readings lie latch + 2 cycles apart, give or take the cycles of the instruction each
// interrupt waits for; twenty of them span exactly twenty periods, give or take the same.
// The old scheduler gave periods of the latch.
TEST_F(Timing, Timer1InterruptsEveryLatchPlusTwoCycles) {
    constexpr int K = 20;
    for (const uint16_t latch : Latches) {
        SCOPED_TRACE(testing::Message() << "latch 0x" << std::hex << latch);
        SetUp();
        const uint8_t main[] = {0x78,
                                0xA2,
                                0x00, // SEI: LDX #0
                                0xA9,
                                0xFF,
                                0x8D,
                                0x08,
                                0x03,
                                0x8D,
                                0x09,
                                0x03, // timer 2 from 0xFFFF
                                0xA9,
                                0x40,
                                0x8D,
                                0x0B,
                                0x03, // ACR: timer 1 free-running
                                0xA9,
                                0xC0,
                                0x8D,
                                0x0E,
                                0x03, // IER: timer 1
                                0xA9,
                                static_cast<uint8_t>(latch),
                                0x8D,
                                0x04,
                                0x03,
                                0xA9,
                                static_cast<uint8_t>(latch >> 8),
                                0x8D,
                                0x05,
                                0x03, // timer 1 starts
                                0x58, // CLI
                                0xE0,
                                K + 1,
                                0xD0,
                                0xFC, // wait: CPX #K+1: BNE wait
                                0x8D,
                                0xF0,
                                0x03}; // done
        Program(0x1000, std::vector<uint8_t>(main, main + sizeof main));
        const uint8_t handler[] = {
            0xAD, 0x08, 0x03, 0x9D, 0x00, 0x04, // LDA T2C-L: STA $0400,X
            0xAD, 0x09, 0x03, 0x9D, 0x00, 0x05, // LDA T2C-H: STA $0500,X (read 9 cycles later)
            0xE8, 0xAD, 0x04, 0x03, 0x40};      // INX: LDA T1C-L (acknowledges): RTI
        Load(0x2000, std::vector<uint8_t>(handler, handler + sizeof handler));
        SetVector(0xFFFE, 0x2000);
        CpuRun();
        ASSERT_EQ(Cpu.X, K + 1);
        std::vector<uint16_t> readings;
        for (int i = 0; i <= K; ++i) {
            const uint8_t low = MemoryImage[0x0400 + i];
            // The high byte was read 9 cycles after the low one.
            const uint8_t high = static_cast<uint8_t>(MemoryImage[0x0500 + i] + (low < 9 ? 1 : 0));
            readings.push_back(static_cast<uint16_t>(high << 8 | low));
        }
        const auto period = static_cast<uint16_t>(latch + 2); // modulo 65536, as timer 2 counts
        for (int i = 1; i <= K; ++i) {
            const auto gap =
                static_cast<int16_t>(static_cast<uint16_t>(readings[i - 1] - readings[i]) - period);
            EXPECT_LE(gap, 5) << i;
            EXPECT_GE(gap, -5) << i;
        }
        const auto span = static_cast<int16_t>(static_cast<uint16_t>(readings[0] - readings[K]) -
                                               static_cast<uint16_t>(period * K));
        EXPECT_LE(span, 5);
        EXPECT_GE(span, -5);
    }
}

// The 6502 looks at its IRQ input at the end of an instruction's next-to-last cycle. A
// one-shot of N set at the last cycle of an STA sets its flag N + 2 cycles on, in the first
// or the second cycle of a NOP: in the first, the interrupt follows that NOP; in the second,
// its last, it waits for the NOP after.
TEST_F(Timing, AFlagSetInAnInstructionsLastCycleIsTakenAfterTheNext) {
    struct Case {
        uint8_t latch;
        int nopsBefore; // NOPs run before the interrupt
    };
    // The STA writes in cycle w; NOP k (from 0) runs cycles w + 1 + 2k and w + 2 + 2k.
    // N = 9: the flag in w + 11, NOP 5's first cycle: taken after NOP 5, 6 NOPs run.
    // N = 10: the flag in w + 12, NOP 5's last cycle: taken after NOP 6, 7 NOPs run.
    for (const Case c : {Case{9, 6}, Case{10, 7}, Case{11, 7}, Case{12, 8}}) {
        SCOPED_TRACE(testing::Message() << "N = " << int(c.latch));
        SetUp();
        std::vector<uint8_t> code = {0xA9, 0xC0,    0x8D, 0x0E, 0x03,                   // IER: timer 1
                                     0xA9, c.latch, 0x8D, 0x04, 0x03, 0xA9, 0x00, 0x58, // latch; CLI
                                     0x8D, 0x05,    0x03};                              // one-shot starts
        const size_t firstNop = code.size();
        code.insert(code.end(), 20, 0xEA);
        Program(0x1000, code);
        Load(0x2000, {0x8D, 0xF0, 0x03}); // the handler: done
        SetVector(0xFFFE, 0x2000);
        CpuRun();
        const uint16_t returnTo = static_cast<uint16_t>(MemoryImage[0x01FE] | MemoryImage[0x01FF] << 8);
        EXPECT_EQ(returnTo, 0x1000 + firstNop + static_cast<size_t>(c.nopsBefore));
    }
}

// A snapshot keeps its layout and its countdowns their meaning (the cycles to each event), so
// one saved by the old timing resumes: here timer 1 just reloaded with its latch (the old
// period), a stopped timer 2 whose idle countdown had run down a while, the slice under way.
// The first interrupt comes at the countdown saved, the next ones every latch + 2 cycles, and
// the frames keep their cadence.
uint32_t InterruptCycles[4];
int Interrupts;
uint8_t NoteInterrupt(uint16_t) {
    if (Interrupts < 4) InterruptCycles[Interrupts] = CurrentCycle();
    if (++Interrupts == 4) RaiseRequest(ReqLeaveRun);
    return 0;
}

TEST_F(Timing, ASnapshotOfTheOldTimingResumes) {
    uint8_t via[16] = {0x10, 0x27, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC, 0, 0, 0, 1, 0};
    ViaRestoreState(via); // T1 due in 10000 cycles and armed; T2 at 0xFFFF0000, stopped
    uint8_t scheduler[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x01, 0, 0, 0x90, 0x01, 0, 0, 0x40, 0x0D, 0x03, 0};
    SchedulerRestoreState(scheduler); // frame in 400 cycles, a slice of 400, 200000 cycles run
    CycleBudget = 150;                // 250 of them already run
    MemoryImage[0x0306] = 0x10;       // latch 0x2710, free-running, T1's interrupt enabled
    MemoryImage[0x0307] = 0x27;
    MemoryImage[0x030B] = 0x40;
    MemoryImage[0x030E] = 0x40;
    IoReadHandlers[0xF1] = NoteInterrupt;
    Program(0x1000, {0x58, 0x4C, 0x01, 0x10}); // CLI: JMP *
    // The handler: note the cycle (in its LDA's last cycle), acknowledge, return.
    Load(0x2000, {0xAD, 0xF1, 0x03, 0xAD, 0x04, 0x03, 0x40});
    SetVector(0xFFFE, 0x2000);
    Interrupts = 0;
    ASSERT_EQ(CurrentCycle(), 200250u);
    CpuRun();
    ASSERT_EQ(Interrupts, 4);
    // Countdowns count from the slice's start: timer 1's event is due at cycle 210000 (its
    // flag in the cycle before). The JMP running through it ends up to 3 cycles later, then
    // the interrupt's entry (7) and the LDA's first three cycles.
    EXPECT_GE(InterruptCycles[0], 210000u + 11);
    EXPECT_LE(InterruptCycles[0], 210000u + 13);
    for (int i = 1; i < 4; ++i) {
        EXPECT_GE(InterruptCycles[i] - InterruptCycles[i - 1], 10002u - 2) << i;
        EXPECT_LE(InterruptCycles[i] - InterruptCycles[i - 1], 10002u + 2) << i;
    }
    EXPECT_EQ(Frames, 2) << "frames at 200400 and 220400";
    EXPECT_EQ((SchedulerState.TotalCycles + SchedulerState.FrameCountdown - 200400) % FrameCycles, 0u);
}

} // namespace
