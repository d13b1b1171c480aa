// The sound chip driven through its bus operation, with the processor's cycle count set by hand
// and whole frames synthesised.
#include "devices/ay_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "board/machine_wiring.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "devices/via.h"
#include "host/machine_sound.h"
#include "sound_frames.h"

namespace {

constexpr uint8_t LatchAddress = 0xEE;
constexpr uint8_t ReadRegister = 0xCE;
constexpr uint8_t WriteRegister = 0xEC;

// The chip's measured DAC levels scaled to 255 (the old table was the data sheet's even 3 dB
// steps; the real chip's bottom levels are louder and its steps uneven).
constexpr std::array<uint8_t, 16> Volume = {0, 3, 4, 6, 8, 12, 16, 27, 34, 55, 76, 100, 131, 162, 209, 255};

using namespace sound_frames;

std::vector<Frame> DeviceFrames;
void RecordDeviceFrame(const uint8_t* samples, uint32_t count) {
    DeviceFrames.emplace_back(samples, samples + count);
}

class AySound : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerOnSoundChip();
        SoundOn = true;
        SoundMuted = false;
        SoundDeviceWrite = RecordDeviceFrame;
        DeviceFrames.clear();
    }
    void TearDown() override {
        SoundDeviceWrite = nullptr;
        SoundOn = false;
    }

    static void Write(uint32_t offset, uint8_t reg, uint8_t value) { WriteAyRegister(offset, reg, value); }
    static void Set(uint8_t reg, uint8_t value) { WriteAyRegister(0, reg, value); }
    static Frame RunFrame() { return RunSoundFrame(); }
    static Frame RunFrames(int count) { return RunSoundFrames(count); }
};

// Lengths of the runs of equal samples, leaving out the first and last run, which the
// start and end of the recording may cut short.
std::vector<int> InnerRunLengths(const Frame& samples) {
    std::vector<int> runs;
    int length = 1;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i] == samples[i - 1]) {
            ++length;
        } else {
            runs.push_back(length);
            length = 1;
        }
    }
    if (!runs.empty()) runs.erase(runs.begin());
    return runs;
}

TEST_F(AySound, BusControlValuesLatchReadAndWrite) {
    struct Case {
        uint8_t control;
        bool selects, reads, queues;
    };
    const Case cases[] = {
        {0xEE, true, false, false},  {0xCE, false, true, false},  {0xEC, false, false, true},
        {0xCC, false, false, false}, {0xEA, false, false, false}, {0x0E, false, false, false},
        {0xFF, false, false, false}, {0x00, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bus control 0x" << std::hex << int(c.control));
        AyRegisters[3] = 0x05;
        SelectedRegister = 3;
        AyWriteCount = 0;
        ViaState.PortAPins = 0x5A;
        AyBusOperation(c.control, 0x5A);
        EXPECT_EQ(SelectedRegister, c.selects ? 0x0A : 3);
        EXPECT_EQ(ViaState.PortAPins, c.reads ? 0x05 : 0x5A);
        EXPECT_EQ(AyWriteCount, c.queues ? 1 : 0);
    }
}

TEST_F(AySound, WritesAreQueuedWithTheCurrentCycle) {
    SchedulerState.TotalCycles = 100000;
    SchedulerState.SliceLength = 300;
    CycleBudget = 100;
    AyBusOperation(LatchAddress, 0x08);
    AyBusOperation(WriteRegister, 0x0C);
    ASSERT_EQ(AyWriteCount, 1);
    EXPECT_EQ(AyWriteQueue[0].Register, 8);
    EXPECT_EQ(AyWriteQueue[0].Value, 0x0C);
    EXPECT_EQ(AyWriteQueue[0].Cycle, 100200u);
    // The queue is emptied by the frame and the next frame starts at this frame event.
    SoundSynthesiseFrame();
    EXPECT_EQ(AyWriteCount, 0);
    EXPECT_EQ(FrameStartCycle, 100000u);
}

TEST_F(AySound, RegistersReadBackTheBitsTheChipKeeps) {
    struct Case {
        uint8_t reg, written, read;
    };
    const Case cases[] = {{0, 0xFE, 0xFE},  {1, 0xFF, 0x0F},  {5, 0xA3, 0x03},  {6, 0xFF, 0x1F},
                          {7, 0xFF, 0xFF},  {8, 0xFF, 0x1F},  {10, 0x3F, 0x1F}, {12, 0xAB, 0xAB},
                          {13, 0xFE, 0x0E}, {14, 0xDF, 0xDF}, {15, 0x81, 0x81}};
    for (bool soundOn : {true, false}) {
        SoundOn = soundOn;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "register " << int(c.reg) << " sound " << soundOn);
            AyBusOperation(LatchAddress, c.reg);
            AyBusOperation(WriteRegister, c.written);
            ViaState.PortAPins = 0;
            AyBusOperation(ReadRegister, 0);
            EXPECT_EQ(ViaState.PortAPins, c.read);
        }
    }
}

TEST_F(AySound, TheIoPortActsAtOnceAndIsNeverQueued) {
    for (bool soundOn : {true, false}) {
        SoundOn = soundOn;
        AyBusOperation(LatchAddress, 14);
        AyBusOperation(WriteRegister, 0xFB);
        EXPECT_EQ(AyRegisters[14], 0xFB);
        EXPECT_EQ(AyWriteCount, 0);
    }
}

// With no samples made the writes are not queued, but the generator follows them at once: a
// snapshot of it, or a recording started later, plays what the registers say.
TEST_F(AySound, WithoutSoundOutputTheGeneratorStillFollowsTheRegisters) {
    SoundOn = false;
    Set(0, 254);
    Set(1, 0);
    Set(7, 0x3E); // tone A alone
    Set(8, 15);
    EXPECT_EQ(AyWriteCount, 0);
    EXPECT_EQ(AyGenerator.TonePeriod[0], 254);
    EXPECT_EQ(AyGenerator.ToneOff[0], 0x00);
    EXPECT_EQ(AyGenerator.Level[0], 15);
    SoundOn = true;
    const Frame frame = RunFrame();
    EXPECT_EQ(*std::max_element(frame.begin(), frame.end()), Volume[15] / 4) << "the tone plays";
    EXPECT_EQ(*std::min_element(frame.begin(), frame.end()), 0);
}

TEST_F(AySound, WritesBeyondTheQueueCapacityAreDropped) {
    for (int i = 0; i < 6000; ++i) Write(static_cast<uint32_t>(i), 8, i < AyWriteQueueCapacity ? 5 : 15);
    EXPECT_EQ(AyWriteCount, AyWriteQueueCapacity);
    RunFrame();
    EXPECT_EQ(AyGenerator.Level[0], 5);
    // The next frame has room again.
    Set(8, 9);
    EXPECT_EQ(AyWriteCount, 1);
}

// A program silences channel A after flooding the queue: the write that found it full is
// heard from the next frame on, so the chip plays what its register reads.
TEST_F(AySound, AWriteThatFindsTheQueueFullStillReachesTheGenerator) {
    Set(7, 0x3F); // every tone and noise off: the channels give their level steadily
    Set(8, 15);
    // Two writes above and these fill the queue; channel B ends at level 5.
    for (int i = 1; i <= AyWriteQueueCapacity - 2; ++i)
        Write(static_cast<uint32_t>(i), 9, static_cast<uint8_t>(i & 7));
    ASSERT_EQ(AyWriteCount, AyWriteQueueCapacity);
    const int levelB = (AyWriteQueueCapacity - 2) & 7;
    Write(5000, 8, 0);  // past the capacity
    Write(5001, 10, 3); // the last value of each register counts
    Write(5002, 10, 4);
    const Frame flooded = RunFrame();
    EXPECT_EQ(flooded[SamplesPerFrame - 1], (Volume[15] + Volume[levelB]) / 4);
    ViaState.PortAPins = 0xFF;
    AyBusOperation(LatchAddress, 8);
    AyBusOperation(ReadRegister, 0);
    EXPECT_EQ(ViaState.PortAPins, 0);
    const Frame next = RunFrame();
    EXPECT_EQ(AyGenerator.Level[0], 0);
    EXPECT_EQ(AyGenerator.Level[2], 4);
    EXPECT_EQ(next, Frame(SamplesPerFrame, (Volume[0] + Volume[levelB] + Volume[4]) / 4));
    EXPECT_EQ(RunFrame(), next) << "applied once, not again";
}

TEST_F(AySound, ThreeChannelsAtFullAmplitudeGive191) {
    for (uint8_t reg : {8, 9, 10}) Set(reg, 15);
    RunFrame();
    const Frame f = RunFrame();
    EXPECT_EQ(f, Frame(SamplesPerFrame, 191));
}

TEST_F(AySound, TonePeriodBelowFiveIsASteadyHighLevel) {
    struct Case {
        uint8_t period;
        bool steady;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true},
                          Case{5, false}, Case{0x40, false}}) {
        SCOPED_TRACE(testing::Message() << "period " << int(c.period));
        SetUp();
        Set(0, c.period);
        Set(1, 0);
        Set(7, 0x3E);
        Set(8, 15);
        RunFrame();
        DeviceFrames.clear();
        const Frame f = RunFrames(2);
        if (c.steady) {
            EXPECT_EQ(f, Frame(2 * SamplesPerFrame, 63));
            EXPECT_TRUE(DeviceFrames.empty());
        } else {
            EXPECT_NE(f, Frame(2 * SamplesPerFrame, 63));
            EXPECT_EQ(DeviceFrames.size(), 2u);
        }
    }
}

TEST_F(AySound, ToneHalfPeriodIsPeriodTimes256Over1250Samples) {
    struct Case {
        uint16_t period;
        double halfPeriod;
    };
    for (const Case& c : {Case{0xFE, 52.0192}, Case{5, 1.024}, Case{0x123, 59.5968}, Case{0xFFF, 838.656}}) {
        SCOPED_TRACE(testing::Message() << "period " << c.period);
        SetUp();
        // Coarse first: the fine write must keep it.
        Set(1, static_cast<uint8_t>(c.period >> 8));
        Set(0, c.period & 0xFF);
        Set(7, 0x3E);
        Set(8, 15);
        const Frame f = RunFrames(40);
        const std::vector<int> runs = InnerRunLengths(f);
        ASSERT_FALSE(runs.empty());
        double total = 0;
        for (int r : runs) {
            EXPECT_GE(r, static_cast<int>(c.halfPeriod));
            EXPECT_LE(r, static_cast<int>(c.halfPeriod) + 1);
            total += r;
        }
        EXPECT_NEAR(total / static_cast<double>(runs.size()), c.halfPeriod, c.halfPeriod * 0.01 + 0.01);
        for (uint8_t s : f) EXPECT_TRUE(s == 0 || s == 63) << int(s);
    }
}

// The noise register as CPCWiki's PSG page describes the AY-3-8910's, from measurements of
// real chips: 17 bits shifted right at each clock, bit 0 the output, bit 0 XOR bit 3 going in
// at bit 16.
uint32_t DescribedNoiseStep(uint32_t r, bool* output = nullptr) {
    if (output) *output = (r & 1) != 0;
    return (r >> 1) | (((r ^ (r >> 3)) & 1) << 16);
}

// The clocks that take the register from `from` to `to`, or -1 beyond `limit`.
int NoiseClocksBetween(uint32_t from, uint32_t to, int limit) {
    for (int n = 0; n <= limit; ++n, from = DescribedNoiseStep(from))
        if (from == to) return n;
    return -1;
}

// The old test had a new noise value every floor(period x 256 / 1250) + 1 samples, about twice
// the data sheet's rate and rounded to whole samples. The noise generator is clocked every
// 16 x NP cycles (f = 1 MHz / (16 NP)): period x 256 / 625 samples, carried from one clock to
// the next; a period of 0 acts as 1.
TEST_F(AySound, NoiseTakesANewValueEvery16TimesItsPeriodCycles) {
    struct Case {
        uint8_t period;
        double samples;
    };
    // At periods 1 and 2 several clocks fall in one sample.
    for (const Case& c : {Case{1, 0.4096}, Case{2, 0.8192}, Case{3, 1.2288}, Case{10, 4.096},
                          Case{17, 6.9632}, Case{31, 12.6976}, Case{0xFF, 12.6976}}) {
        SCOPED_TRACE(testing::Message() << "noise period " << int(c.period));
        SetUp();
        Set(6, c.period);
        Set(7, 0x37); // noise on channel A only
        Set(8, 15);
        RunFrame();
        const uint32_t before = AyGenerator.NoiseShift;
        const Frame heard = RunFrames(4);
        // The clocks of four frames, counted on the register itself.
        const double expected = 4 * SamplesPerFrame / c.samples;
        const int clocks = NoiseClocksBetween(before, AyGenerator.NoiseShift, 4 * 1250 + 1);
        EXPECT_GE(clocks, static_cast<int>(expected));
        EXPECT_LE(clocks, static_cast<int>(expected) + 1);
        // Each value lasts whole clocks, the fractions carried: a run of k equal bits k x the
        // clock's samples, give or take the sample that the clock's edge falls in.
        if (c.samples < 4) continue;
        const std::vector<int> runs = InnerRunLengths(heard);
        ASSERT_FALSE(runs.empty());
        for (int r : runs) {
            const double k = std::round(r / c.samples);
            EXPECT_GE(k, 1);
            EXPECT_LT(std::abs(r - k * c.samples), 1.0) << r;
        }
    }
    // Period 0 is period 1.
    Frame heard[2];
    for (uint8_t period : {0, 1}) {
        SetUp();
        Set(6, period);
        Set(7, 0x37);
        Set(8, 15);
        heard[period] = RunFrames(2);
    }
    EXPECT_EQ(heard[0], heard[1]);
}

// What is heard is the register's output, clock after clock from its reset state: at period 31
// each bit holds for 12.7 samples, and the middle sample of each shows it (63 for a 1 at full
// volume on channel A, 0 for a 0).
TEST_F(AySound, TheNoiseIsTheChipsShiftRegisterFromItsResetState) {
    // Written while no samples are made, the registers act at once, before the first sample.
    SoundOn = false;
    Set(6, 31);
    Set(7, 0x37);
    Set(8, 15);
    SoundOn = true;
    AyReset();
    const Frame heard = RunFrames(3);
    constexpr double ClockSamples = 31 * 256 / 625.0;
    uint32_t r = NoiseResetState;
    int clocks = 0;
    // The first clock falls on the first sample.
    for (double at = ClockSamples / 2; at < static_cast<double>(heard.size()); at += ClockSamples, ++clocks) {
        bool bit = false;
        r = DescribedNoiseStep(r, &bit);
        ASSERT_EQ(heard[static_cast<size_t>(at)], bit ? 63 : 0) << "clock " << clocks;
    }
    EXPECT_EQ(clocks, 121);
}

// The envelope level as the sample shows it when all three channels follow the envelope:
// three times a table entry, divided by 4, differs for every level.
int LevelOfSample(uint8_t sample) {
    for (int level = 0; level < 16; ++level) {
        if (3 * Volume[level] / 4 == sample) return level;
    }
    return -1;
}

class AyEnvelope : public AySound {
  protected:
    void FollowEnvelope() {
        for (uint8_t reg : {8, 9, 10}) Set(reg, 0x10);
    }
    std::vector<int> Levels(const Frame& f) {
        std::vector<int> levels;
        for (uint8_t s : f) levels.push_back(LevelOfSample(s));
        return levels;
    }
};

// The levels the envelope goes through, each once however many samples it lasts.
std::vector<int> Distinct(const std::vector<int>& levels) {
    std::vector<int> steps;
    for (int level : levels)
        if (steps.empty() || steps.back() != level) steps.push_back(level);
    return steps;
}

// The old test used period 0 for one step a sample; a period of 0 acts as 1 (16 cycles a
// step, more than two a sample), so the shapes are checked at period 10 (4.096 samples a step).
TEST_F(AyEnvelope, SixteenShapes) {
    enum Cycle { Fall, Rise, Low, High };
    struct Case {
        uint8_t shape;
        Cycle first, second, third;
    };
    const Case cases[] = {
        {0, Fall, Low, Low},    {1, Fall, Low, Low},    {2, Fall, Low, Low},    {3, Fall, Low, Low},
        {4, Rise, Low, Low},    {5, Rise, Low, Low},    {6, Rise, Low, Low},    {7, Rise, Low, Low},
        {8, Fall, Fall, Fall},  {9, Fall, Low, Low},    {10, Fall, Rise, Fall}, {11, Fall, High, High},
        {12, Rise, Rise, Rise}, {13, Rise, High, High}, {14, Rise, Fall, Rise}, {15, Rise, Low, Low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << int(c.shape));
        SetUp();
        FollowEnvelope();
        Set(11, 10);
        Set(12, 0);
        Set(13, c.shape);
        std::vector<int> expected;
        for (Cycle cycle : {c.first, c.second, c.third}) {
            for (int i = 0; i < 16; ++i) {
                const int levels[] = {15 - i, i, 0, 15};
                expected.push_back(levels[cycle]);
            }
        }
        std::vector<int> heard = Levels(RunFrame());
        heard.erase(heard.begin()); // sample 0 comes before the writes
        std::vector<int> steps = Distinct(heard);
        const std::vector<int> want = Distinct(expected);
        if (steps.size() > want.size()) steps.resize(want.size()); // repeating shapes go on
        EXPECT_EQ(steps, want);
    }
}

// The old test had a step every floor(period x 256 / 625) + 1 samples, rounded to whole
// samples (and at most one a sample). A step lasts 16 x EP cycles, period x 256 / 625 samples
// on average, carried from step to step; a period of 0 acts as 1.
TEST_F(AyEnvelope, StepsEvery16TimesItsPeriodCycles) {
    struct Case {
        uint16_t period;
        double samples;
    };
    for (const Case& c : {Case{3, 1.2288}, Case{10, 4.096}, Case{100, 40.96}, Case{0x123, 119.1936}}) {
        SCOPED_TRACE(testing::Message() << "envelope period " << c.period);
        SetUp();
        FollowEnvelope();
        Set(11, c.period & 0xFF);
        Set(12, static_cast<uint8_t>(c.period >> 8));
        Set(13, 8); // repeated falls: every step changes the level
        RunFrame();
        const std::vector<int> runs = InnerRunLengths(RunFrames(8));
        ASSERT_FALSE(runs.empty());
        double total = 0;
        for (int r : runs) {
            EXPECT_GE(r, static_cast<int>(c.samples));
            EXPECT_LE(r, static_cast<int>(c.samples) + 1);
            total += r;
        }
        EXPECT_NEAR(total / static_cast<double>(runs.size()), c.samples, c.samples * 0.01);
    }
    // Periods 0 and 1 step more than twice a sample.
    for (uint16_t period : {0, 1}) {
        SetUp();
        FollowEnvelope();
        Set(11, static_cast<uint8_t>(period));
        Set(12, 0);
        Set(13, 12); // repeated rises
        const std::vector<int> levels = Levels(RunFrame());
        int steps = 0;
        for (size_t k = 2; k <= 401; ++k) {
            const int step = (levels[k] - levels[k - 1] + 16) % 16;
            EXPECT_TRUE(step == 2 || step == 3) << k;
            steps += step;
        }
        EXPECT_NEAR(steps, 400 * 625 / 256.0, 3) << period;
    }
}

// Every write of register 13 restarts the envelope, its step timer included (the old code left
// the timer running, so the first step after a write lasted anywhere up to a whole step):
// after each write the level holds for one whole step.
TEST_F(AyEnvelope, EachShapeWriteRestartsTheEnvelopeWithAWholeFirstStep) {
    FollowEnvelope();
    Set(11, 100); // 1600 cycles a step, 40.96 samples
    Set(12, 0);
    RunFrame();
    const uint32_t writes[] = {1000, 7300, 14100, 19000};
    for (uint32_t at : writes) Write(at, 13, 0); // decays from 15
    const std::vector<int> levels = Levels(RunFrame());
    for (uint32_t at : writes) {
        const int first = static_cast<int>((at - FirstSamplePosition) / CyclesPerSample) + 1;
        SCOPED_TRACE(at);
        EXPECT_EQ(levels[static_cast<size_t>(first)], 15);
        int held = 0;
        for (size_t k = static_cast<size_t>(first); k < levels.size() && levels[k] == 15; ++k) ++held;
        if (first + 41 < SamplesPerFrame) {
            EXPECT_GE(held, 40);
            EXPECT_LE(held, 41);
        }
    }
}

TEST_F(AyEnvelope, AChannelSwitchedToTheEnvelopeTakesItsLevelAtOnce) {
    Set(11, 0xFF);
    Set(12, 0xFF); // far too slow to step within the test
    RunFrame();
    Set(13, 0x0C); // attack: starts at 0
    Set(13, 0x08); // no attack: starts at 15
    FollowEnvelope();
    const Frame f = RunFrame();
    EXPECT_EQ(LevelOfSample(f[0]), 0);
    EXPECT_EQ(LevelOfSample(f[1]), 15);
    EXPECT_EQ(LevelOfSample(f[511]), 15);
}

TEST_F(AySound, SamplePlaybackThroughTheAmplitudeRegisterIsSampleAccurate) {
    Set(7, 0x3E);
    Set(8, 0);
    RunFrame();
    // Sample m (m >= 1) sees every write made before cycle 19 + 39 m of its frame.
    Frame expected(SamplesPerFrame);
    expected[0] = 0;
    for (int m = 1; m < SamplesPerFrame; ++m) {
        const uint8_t level = static_cast<uint8_t>((m * 7) % 16);
        Write(FirstSamplePosition + CyclesPerSample * (m - 1) + static_cast<uint32_t>(m % 39), 8, level);
        expected[m] = Volume[level] / 4;
    }
    EXPECT_EQ(RunFrame(), expected);
}

TEST_F(AySound, AWriteIsHeardFromTheFirstSampleWhosePositionIsPastIt) {
    struct Case {
        uint32_t offset;
        int firstSample; // 512: only from the next frame's sample 0
    };
    const Case cases[] = {{0, 1},      {57, 1},      {58, 2},      {3918, 100},
                          {3919, 101}, {19947, 511}, {19948, 512}, {19999, 512}};
    for (uint32_t frameStart : {0u, 0xFFFFFF00u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "frame start " << frameStart << " offset " << c.offset);
            SetUp();
            Set(7, 0x3E);
            RunFrame();
            FrameStartCycle = frameStart;
            Write(c.offset, 8, 15);
            const Frame f = RunFrame();
            for (int k = 0; k < SamplesPerFrame; ++k)
                ASSERT_EQ(f[k], k < c.firstSample ? 0 : 63) << "sample " << k;
            EXPECT_EQ(RunFrame()[0], 63);
        }
    }
}

TEST_F(AySound, OnlyFramesThatChangeReachTheDevice) {
    RunFrames(3); // all channels silent
    EXPECT_TRUE(DeviceFrames.empty());
    Set(8, 15); // every source disabled: a steady level from sample 1 on
    const Frame step = RunFrame();
    ASSERT_EQ(DeviceFrames.size(), 1u);
    EXPECT_EQ(DeviceFrames[0], step);
    EXPECT_EQ(RunFrame(), Frame(SamplesPerFrame, 63));
    EXPECT_EQ(DeviceFrames.size(), 1u); // a steady level is not written either
    Set(7, 0x3E);
    Set(0, 0xFE);
    RunFrame();
    EXPECT_EQ(DeviceFrames.size(), 2u);
}

TEST_F(AySound, ToggleMutesAndUnmutesTheDeviceOnly) {
    Set(7, 0x3E);
    Set(0, 0xFE);
    Set(8, 15);
    SoundToggle();
    EXPECT_FALSE(SoundAudible());
    const Frame muted = RunFrame();
    EXPECT_TRUE(DeviceFrames.empty());
    EXPECT_NE(muted, Frame(SamplesPerFrame, muted[0])); // the synthesis goes on
    SoundToggle();
    EXPECT_TRUE(SoundAudible());
    RunFrame();
    EXPECT_EQ(DeviceFrames.size(), 1u);

    // Without a device there is nothing to switch.
    SoundDeviceWrite = nullptr;
    SoundToggle();
    EXPECT_FALSE(SoundMuted);
    EXPECT_FALSE(SoundAudible());
}

// Every reset starts the noise from the same state, so that the same run makes the same noise
// (it was a table drawn anew from rand() at every reset); the rest of the generator goes on.
TEST_F(AySound, ResetClearsTheRegistersAndRestartsTheNoiseButKeepsTheGenerator) {
    Set(0, 0x34);
    Set(6, 5);
    Set(7, 0x37);
    Set(8, 15);
    RunFrame();
    EXPECT_NE(AyGenerator.NoiseShift, NoiseResetState);
    for (int r = 0; r < 16; ++r) AyRegisters[r] = 0x11;
    AyReset();
    for (int r = 0; r < 16; ++r) EXPECT_EQ(AyRegisters[r], 0) << r;
    EXPECT_EQ(AyGenerator.TonePeriod[0], 0x34);
    EXPECT_EQ(AyGenerator.NoisePeriod, 5);
    EXPECT_EQ(AyGenerator.NoiseShift, NoiseResetState);
    Frame after[2];
    for (Frame& f : after) {
        AyReset();
        Set(6, 5);
        Set(7, 0x37);
        Set(8, 15);
        f = RunFrames(2);
    }
    EXPECT_EQ(after[0], after[1]);
}

} // namespace
