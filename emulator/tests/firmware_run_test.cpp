// The built-in firmware running in quorvane: its welcome screen, typing, the start-up tune
// and the HIRES test picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "quorvane_run.h"

using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::FindRow;
using quorvane_test::Joined;
using quorvane_test::TextScreen;

namespace {

// Each test works in a fresh directory that SetUp fills with its own copies of the two files. Run
// leaves its results there, so a test calls Run first and only then reads the dump, the sound or
// the screenshot.
class FirmwareRun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"quorvane.ini", "quorvane-firmware.rom"})
            std::filesystem::copy_file(std::string(QV_DEFAULT_DIR) + "/" + name, dir / name);
    }
    // Runs the script (with --headless --warp and any extra arguments); the run must end well.
    void Run(const std::string& events, std::vector<std::string> extra = {}) {
        WriteFile(dir / "e", events);
        for (const char* a : {"--headless", "--warp", "--events", "e"}) extra.push_back(a);
        const auto run = quorvane_test::RunQuorvane(dir.path(), extra);
        // ASSERT_EQ works here because Run returns void. It leaves only this function, so the
        // calling test still goes on to its own checks.
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    // The name is fixed, so a test that calls Run in a loop relies on each run replacing the dump
    // of the one before.
    std::string Dump() { return media_test::ReadFile(dir / "Dump"); }
    TempDir dir;
};

TEST_F(FirmwareRun, WelcomeScreenHasTheTitleAndTheKeys) {
    Run("20 dump\n");
    const std::string dump = Dump();
    const auto rows = TextScreen(dump);
    EXPECT_EQ(FindRow(rows, "quorvane - free firmware for the Oric"), 0) << Joined(rows);
    EXPECT_EQ(FindRow(rows, std::string("Version ") + QUORVANE_VERSION), 5) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "F1  menu     F8  reset"), 7) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "F10 quit     Print Screen: screenshot"), 8) << Joined(rows);
    // The title is double height over rows 2 and 3, each letter in an ink of its own.
    for (uint16_t row : {0xBBD8, 0xBC00}) {
        std::string letters;
        bool doubleHeight = false;
        std::set<int> inks;
        for (int c = 0; c < 40; ++c) {
            const uint8_t b = static_cast<uint8_t>(dump[row + c]);
            if (b == 0x0A) doubleHeight = true;
            // Screen bytes 0 to 7 are ink attributes, not characters. Because b is unsigned, bytes
            // from 0x80 up are not counted as inks.
            if (b < 8) inks.insert(b);
            if (b >= 'A' && b <= 'Z') letters += static_cast<char>(b);
        }
        EXPECT_EQ(letters, "QUORVANE");
        EXPECT_TRUE(doubleHeight);
        // The set holds distinct inks, so this asks for at least four different ones among the
        // eight letters and allows repeats.
        EXPECT_GE(inks.size(), 4u);
    }
}

struct TypingCase {
    const char* script;
    std::vector<std::string> lines; // rows 15 on
};

TEST_F(FirmwareRun, TypedTextIsEchoedWithReturnAndDelete) {
    // The doubled backslash puts the two characters \n into the script, and the expected rows show
    // that they act as Return. BACKSPACE comes at frame 80, after the typing, and turns "xyz" into
    // "xy".
    const TypingCase cases[] = {
        {"30 type hello world\n", {"hello world"}},
        {"30 type ab\\nxyz\n80 tap BACKSPACE\n", {"ab", "xy"}},
        {"30 key LSHIFT down\n30 type q\n40 key LSHIFT up\n", {"Q"}},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.script);
        Run(std::string(c.script) + "160 dump\n");
        const auto rows = TextScreen(Dump());
        // Line i must stand on row 15 + i, so "ab" and "xy" are expected on rows 15 and 16.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(FindRow(rows, c.lines[i], 15), static_cast<int>(15 + i)) << Joined(rows);
    }
}

// The frequency of a square wave over samples [from, to): rising edges per second.
double Frequency(const std::string& pcm, size_t from, size_t to) {
    int rising = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (pcm[i - 1] == 0 && pcm[i] != 0) {
            if (rising++ == 0) first = i;
            last = i;
        }
    // N rising edges enclose N - 1 periods: edges at samples 100, 150 and 200 give 2 * 25600 / 100
    // = 512 Hz. Fewer than two edges enclose no period, and returning 0 avoids dividing by zero.
    return rising < 2 ? 0 : (rising - 1) * 25600.0 / static_cast<double>(last - first);
}

TEST_F(FirmwareRun, StartUpPlaysThreeRisingNotes) {
    Run("60 quit\n", {"--wav", "tune.wav"});
    // The samples start after the 44-byte WAV header, one byte each. At 512 samples a frame, the
    // 60 frames before the quit make 30720 bytes.
    const std::string pcm = media_test::ReadFile(dir / "tune.wav").substr(44);
    ASSERT_EQ(pcm.size(), 60u * 512);
    // Stretches of sound separated by rests of at least 20 ms (512 samples).
    std::vector<std::pair<size_t, size_t>> notes;
    size_t i = 0;
    while (i < pcm.size()) {
        while (i < pcm.size() && pcm[i] == 0) ++i;
        if (i == pcm.size()) break;
        const size_t start = i;
        size_t silent = 0;
        // The low halves of the wave are zero too, about 24 samples at 525 Hz, so only 512 zeros
        // in a row end a note. If the last sound is sample 1000, the loop stops at i = 1513 and
        // the note ends at 1513 - 512 = 1001.
        for (; i < pcm.size() && silent < 512; ++i) silent = pcm[i] == 0 ? silent + 1 : 0;
        notes.emplace_back(start, i - silent);
    }
    ASSERT_EQ(notes.size(), 3u);
    const double expected[] = {525, 658, 781};
    const double seconds[] = {0.15, 0.15, 0.30};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(Frequency(pcm, notes[n].first, notes[n].second), expected[n], 10);
        EXPECT_NEAR(static_cast<double>(notes[n].second - notes[n].first) / 25600.0, seconds[n], 0.01);
    }
}

TEST_F(FirmwareRun, CtrlHShowsTheHiresPictureAndAnyKeyLeavesIt) {
    // At equal frames the order of the lines matters: CTRL goes down before H and comes up after
    // it, so H is never held alone. The screenshot falls before SPACE leaves the picture, the dump
    // after it.
    Run("50 key LCTRL down\n50 key H down\n53 key H up\n53 key LCTRL up\n65 screenshot\n"
        "80 tap SPACE\n100 dump\n");
    const std::string shot = media_test::ReadFile(dir / "Screen1.bmp");
    const std::string golden = media_test::ReadFile(std::string(QV_TEST_DATA) + "/firmware_hires.bmp");
    // Checking the reference's size first keeps two empty files from passing as equal.
    ASSERT_EQ(golden.size(), 54838u);
    EXPECT_TRUE(shot == golden) << "Screen1.bmp differs from data/firmware_hires.bmp";
    const std::string dump = Dump();
    EXPECT_EQ(static_cast<uint8_t>(dump[0xBFDF]), 0x1A) << "back to the text mode attribute";
    EXPECT_EQ(FindRow(TextScreen(dump), "quorvane - free firmware for the Oric"), 0);
}

} // namespace

// The firmware is no BASIC whose key wait is known: --autotype types after 150 frames instead.
TEST_F(FirmwareRun, AutoTypeWaitsAFixedTimeForAnUnknownRom) {
    // The two frames lie on either side of the 150-frame wait: at 145 the text must be absent, at
    // 200 it must be there. One comparison covers both, as FindRow gives a negative row for text
    // it does not find.
    for (const int frame : {145, 200}) {
        SCOPED_TRACE(frame);
        Run(std::to_string(frame) + " dump\n", {"--autotype", "hello"});
        const auto rows = TextScreen(Dump());
        EXPECT_EQ(FindRow(rows, "hello") >= 0, frame == 200) << Joined(rows);
    }
}
