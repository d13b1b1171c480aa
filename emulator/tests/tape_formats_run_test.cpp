// Tapes of every kind through the whole program with the real Atmos ROM: a loader of our own
// that reads the cassette from the VIA itself (built with cc65 here) loads from a .tap played as
// the signal CSAVE writes and from a WAV of it; a WAV recorded through sox loads through the
// ROM; a recording's programs load at once with --tape-fast; a CSW and a dropped WAV play; and a
// snapshot taken in the middle of a WAV's load resumes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media/cassette_signal.h"
#include "media/csw_file.h"
#include "media/tap_format.h"
#include "media/tape_audio.h"
#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::Joined;
using quorvane_test::RunQuorvane;
using quorvane_test::TextScreen;

namespace {

CassetteSignal SignalOf(const std::string& tap) {
    const TapContents t = ReadTap(reinterpret_cast<const uint8_t*>(tap.data()), tap.size());
    const std::vector<uint8_t> levels = EncodeTapLevels(t.Programs, TapeSpeed::Fast);
    return SignalFromLevels(levels.data(), levels.size());
}

std::string Program(const std::string& name, uint16_t start, const std::string& data, bool autoRun) {
    const std::vector<uint8_t> b = TapProgramBytes(
        name, 0x80, autoRun, start, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return std::string(b.begin(), b.end());
}

class TapeFormatsRun : public testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_MEDIA_DIR(found);
        media = found;
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + media + "/roms/basic11b.rom\n");
    }

    // The Dump left by running quorvane with args and the events.
    std::string Run(const std::vector<std::string>& args, const std::string& events) {
        WriteFile(dir / "e", events);
        std::vector<std::string> all = args;
        for (const char* a : {"--headless", "--warp", "--events", "e"}) all.push_back(a);
        const auto run = RunQuorvane(dir.path(), all);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadFile(dir / "Dump");
    }

    std::string media;
    TempDir dir;
};

TEST_F(TapeFormatsRun, ALoaderOfItsOwnReadsTheSignal) {
    ASSERT_EQ(
        std::system(("cd " + dir.path() +
                     " && cl65 -t none --start-addr 0x0600 -o loader.bin " QV_TEST_DATA "/custom_loader.s")
                        .c_str()),
        0)
        << "cl65 (cc65) builds the loader";
    std::string data;
    unsigned sum = 0;
    for (int i = 0; i < 1500; ++i) {
        data += static_cast<char>(i * 7 + 3);
        sum += static_cast<uint8_t>(i * 7 + 3);
    }
    char loaded[16];
    std::snprintf(loaded, sizeof loaded, "LOADED %04X", sum & 0xFFFF);
    const std::string tap =
        Program("LOADER", 0x0600, ReadFile(dir / "loader.bin"), true) + Program("DATA", 0x2000, data, false);
    WriteFile(dir / "game.tap", tap);
    std::string problem;
    ASSERT_TRUE(WriteAudioTape((dir / "game.wav").c_str(), SignalOf(tap), problem)) << problem;
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool loads;
    } cases[] = {
        {"the .tap as the cassette signal", {"--tape-signal", "game.tap"}, true},
        {"a WAV of it", {"game.wav"}, true},
        // The traps feed the ROM's routines only: the loader waits for edges that never come.
        {"the .tap in fast mode", {"game.tap"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dump = Run(c.args, "1500 dump\n");
        ASSERT_GE(dump.size(), 0x10000u);
        EXPECT_EQ(Joined(TextScreen(dump)).find(loaded) != std::string::npos, c.loads)
            << Joined(TextScreen(dump));
        EXPECT_EQ(dump.substr(0x2000, data.size()) == data, c.loads);
    }
}

// Linebench recorded through sox as a cassette deck would (its bandwidth, a tape running 2 %
// fast, a wavering level, hiss), then loaded from that WAV by the ROM in signal mode, and at once
// with --tape-fast.
TEST_F(TapeFormatsRun, ARecordedWavLoadsThroughTheRom) {
    const std::string tap = ReadFile(media + "/tapes/linebench.tap");
    std::string problem;
    ASSERT_TRUE(WriteAudioTape((dir / "clean.wav").c_str(), SignalOf(tap), problem, 48000)) << problem;
    ASSERT_EQ(
        std::system(
            ("cd " + dir.path() +
             " && sox clean.wav -b 16 deck.wav gain -8 highpass 150 lowpass 4500 speed 1.02 tremolo 0.7 30 "
             "rate 44100 dither && sox -n -r 44100 -b 16 hiss.wav synth 40 pinknoise vol 0.04 "
             "&& sox -m deck.wav hiss.wav -b 16 tape.wav")
                .c_str()),
        0)
        << "sox";
    const std::string code = tap.substr(tap.find('\0', 13) + 1);
    // In signal mode it takes as long as the cassette: some 28 seconds, 1400 frames.
    for (const auto& [args, frame] : {std::pair{std::vector<std::string>{"tape.wav"}, 2000},
                                      std::pair{std::vector<std::string>{"--tape-fast", "tape.wav"}, 400}}) {
        SCOPED_TRACE(args[0]);
        const std::string dump = Run(args, std::to_string(frame) + " dump\n");
        ASSERT_GE(dump.size(), 0x10000u);
        EXPECT_EQ(dump.substr(0x0600, 16), code.substr(0, 16));
        EXPECT_EQ(dump[0x10000 + 10], 1) << "Linebench draws in HIRES";
    }
}

TEST_F(TapeFormatsRun, CswAndADroppedWavPlay) {
    const std::string tap = ReadFile(media + "/tapes/edge/ancient_fnt_type01.tap");
    const std::string font = tap.substr(tap.find('\0', 13) + 1);
    const std::vector<uint8_t> csw = CswBytes(SignalOf(tap));
    WriteFile(dir / "font.csw", std::string(csw.begin(), csw.end()));
    std::string problem;
    ASSERT_TRUE(WriteAudioTape((dir / "font.wav").c_str(), SignalOf(tap), problem)) << problem;
    // About 13 seconds of cassette, 650 frames.
    for (const auto& [args, events] :
         {std::pair{std::vector<std::string>{"font.csw"}, std::string("1200 dump\n")},
          std::pair{std::vector<std::string>{}, std::string("200 drop font.wav\n1300 dump\n")}}) {
        SCOPED_TRACE(args.empty() ? "dropped" : "csw");
        const std::string dump = Run(args, events);
        ASSERT_GE(dump.size(), 0x10000u);
        EXPECT_EQ(dump.substr(0x9800, font.size()), font);
    }
}

// A snapshot in the middle of a recording's load holds where the tape stands: resumed, the load
// goes on from there and ends as it would have.
TEST_F(TapeFormatsRun, ASnapshotResumesTheLoad) {
    const std::string tap = ReadFile(media + "/tapes/linebench.tap");
    std::string problem;
    ASSERT_TRUE(WriteAudioTape((dir / "tape.wav").c_str(), SignalOf(tap), problem)) << problem;
    const std::string code = tap.substr(tap.find('\0', 13) + 1);
    const std::string middle = Run({"tape.wav"}, "900 dump\n");
    ASSERT_GE(middle.size(), 0x10000u);
    EXPECT_NE(middle.substr(0x0600, code.size()), code) << "not loaded yet";
    const std::string resumed = Run({"-r"}, "1200 dump\n");
    ASSERT_GE(resumed.size(), 0x10000u);
    EXPECT_EQ(resumed.substr(0x0600, 16), code.substr(0, 16));
    EXPECT_EQ(resumed[0x10000 + 10], 1) << "Linebench draws in HIRES";
}

} // namespace
