// Programs of our own, loaded and started by the monitor of the real quorvane, heard in its
// --wav recording: a digitised-sound player paced by timer 1, and a tune that retriggers the
// sound chip's envelope. What they play must keep the 6522's and the AY-3-8912's time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

constexpr size_t WavHeader = 44;
constexpr double WavRate = 25600;
constexpr uint16_t Origin = 0x0600;

// A program at 0x0600, assembled by hand: its first bytes are a routine that writes A into the
// sound chip's register X through the VIA, as the Oric's ROM does (the number latched from
// port A with CA2 and CB2 high, then the value written with CB2 high alone).
struct Program {
    std::vector<uint8_t> bytes = {
        0x8E, 0x0F, 0x03, 0xA0, 0xFF, 0x8C, 0x0C, 0x03, // STX ORA: LDY #$FF: STY PCR (latch)
        0xA0, 0xDD, 0x8C, 0x0C, 0x03,                   // LDY #$DD: STY PCR (idle)
        0x8D, 0x0F, 0x03, 0xA0, 0xFD, 0x8C, 0x0C, 0x03, // STA ORA: LDY #$FD: STY PCR (write)
        0xA0, 0xDD, 0x8C, 0x0C, 0x03, 0x60};            // LDY #$DD: STY PCR: RTS
    static constexpr uint16_t AyWrite = Origin;

    uint16_t Here() const { return static_cast<uint16_t>(Origin + bytes.size()); }
    void Add(std::initializer_list<uint8_t> more) { bytes.insert(bytes.end(), more); }
    void Absolute(uint8_t opcode, uint16_t address) {
        Add({opcode, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
    }
    void Store(uint16_t address, uint8_t value) {
        Add({0xA9, value});
        Absolute(0x8D, address);
    }
    void SetAy(uint8_t reg, uint8_t value) {
        Add({0xA2, reg, 0xA9, value});
        Absolute(0x20, AyWrite);
    }
    void Branch(uint8_t opcode, uint16_t target) {
        Add({opcode, static_cast<uint8_t>(target - (Here() + 2))});
    }
    // Interrupts off, port A out, the sound bus idle, every tone and noise off (so each
    // channel plays its amplitude as a level), timer 1 free-running with the latch given.
    uint16_t Start(uint16_t latch, std::initializer_list<std::pair<uint8_t, uint8_t>> registers) {
        const uint16_t start = Here();
        Add({0x78});
        Store(0x0303, 0xFF);
        Store(0x030C, 0xDD);
        SetAy(7, 0x3F);
        for (const auto& [reg, value] : registers) SetAy(reg, value);
        Store(0x030B, 0x40);
        Store(0x0304, static_cast<uint8_t>(latch));
        Store(0x0305, static_cast<uint8_t>(latch >> 8));
        return start;
    }
    // Waits for timer 1's flag and acknowledges it.
    void WaitForTimer1() {
        const uint16_t wait = Here();
        Absolute(0x2C, 0x030D); // BIT IFR: V is the T1 flag
        Branch(0x50, wait);     // BVC
        Absolute(0xAD, 0x0304); // LDA T1C-L
    }
};

// Runs the program on the Atmos ROM's machine (the ROM itself never runs: the monitor starts
// the program before its first instruction) for the frames given; returns the WAV's samples.
std::vector<uint8_t> Play(const std::string& atmos, const Program& program, uint16_t start, int frames) {
    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    WriteFile(dir / "player.bin", std::string(program.bytes.begin(), program.bytes.end()));
    char pc[64];
    std::snprintf(pc, sizeof pc, "lf player.bin %04X\nr pc=%04X\ng\n", Origin, start);
    WriteFile(dir / "commands", pc);
    WriteFile(dir / "e", std::to_string(frames) + " quit\n");
    const auto run = quorvane_test::RunQuorvane(dir.path(), {"--headless", "--warp", "--monitor-commands",
                                                             "commands", "--monitor-output", "out",
                                                             "--events", "e", "--wav", "out.wav"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string wav = ReadFile(dir / "out.wav");
    EXPECT_GT(wav.size(), WavHeader);
    if (wav.size() <= WavHeader) return {};
    return std::vector<uint8_t>(wav.begin() + WavHeader, wav.end());
}

// Where the samples jump by at least `by` (up when by > 0, down when by < 0).
std::vector<size_t> Jumps(const std::vector<uint8_t>& samples, int by) {
    std::vector<size_t> at;
    for (size_t i = 1; i < samples.size(); ++i) {
        const int step = samples[i] - samples[i - 1];
        if (by > 0 ? step >= by : step <= by) at.push_back(i);
    }
    return at;
}

// The player counts 0 to 15 into channel A's amplitude, one step at each of timer 1's
// time-outs: a sawtooth of 16 samples. Its rate, measured with the WAV's own time base from
// the first to the last fall of the saw, is the programmed 1 MHz / (latch + 2) within 0.05 %.
// Before the scheduler kept the overdraft and timer 1 its N + 2 period, the 16 kHz player
// (latch 0x003E) played 3.2 % sharp.
TEST(SoundTiming, ADigitisedSoundPlaysAtItsProgrammedRate) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    for (const uint16_t latch : {uint16_t{0x00FA}, uint16_t{0x003E}}) {
        SCOPED_TRACE(testing::Message() << "latch 0x" << std::hex << latch);
        Program p;
        const uint16_t start = p.Start(latch, {{8, 0}}); // leaves register 8 selected
        const uint16_t loop = p.Here();
        p.WaitForTimer1();
        p.Add({0xE6, 0x10, 0xA5, 0x10, 0x29, 0x0F}); // INC $10: LDA $10: AND #15
        p.Absolute(0x8D, 0x030F);                    // the sample on the bus
        p.Store(0x030C, 0xFD);                       // written to register 8
        p.Store(0x030C, 0xDD);
        p.Absolute(0x4C, loop);
        const std::vector<uint8_t> samples = Play(atmos, p, start, 220);
        // The saw falls from level 15 (63) to 0 once a cycle; its rises are steps of at most 12.
        std::vector<size_t> falls = Jumps(samples, -30);
        while (!falls.empty() && falls.front() < 10 * 512) falls.erase(falls.begin());
        ASSERT_GT(falls.size(), 100u);
        const double seconds = static_cast<double>(falls.back() - falls.front()) / WavRate;
        const double rate = 16.0 * static_cast<double>(falls.size() - 1) / seconds;
        const double programmed = 1e6 / (latch + 2);
        EXPECT_NEAR(rate / programmed, 1.0, 0.0005) << rate << " Hz played, " << programmed << " programmed";
    }
}

// A tune that writes register 13 (the same shape, 0, every time) at each of timer 1's
// time-outs, every 10000 cycles, 100 times, while channel A follows the envelope: the WAV
// shows exactly 100 envelope starts, 256 samples apart, each holding level 15 for one whole
// step of 16 x 50 cycles (20.48 samples) before the decay. The old sound chip restarted the
// envelope's level but not its step timer, so each first step was cut short.
TEST(SoundTiming, EachWriteOfRegister13StartsTheEnvelopeOnce) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    Program p;
    const uint16_t start = p.Start(9998, {{8, 0x10}, {11, 50}, {12, 0}});
    p.Store(0x0010, 100);
    const uint16_t loop = p.Here();
    p.WaitForTimer1();
    p.SetAy(13, 0);
    p.Add({0xC6, 0x10}); // DEC $10
    p.Branch(0xD0, loop);
    p.Absolute(0x4C, p.Here()); // JMP *: the tune is over
    const std::vector<uint8_t> samples = Play(atmos, p, start, 60);
    const std::vector<size_t> starts = Jumps(samples, 30);
    ASSERT_EQ(starts.size(), 100u);
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[starts[i]], 63) << "level 15";
        if (i > 0) {
            EXPECT_GE(starts[i] - starts[i - 1], 255u);
            EXPECT_LE(starts[i] - starts[i - 1], 257u);
        }
        size_t held = 0;
        while (starts[i] + held < samples.size() && samples[starts[i] + held] == 63) ++held;
        EXPECT_GE(held, 20u);
        EXPECT_LE(held, 21u);
    }
}

} // namespace
