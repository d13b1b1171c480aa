#include "host/event_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "core/cpu.h"
#include "core/machine.h"
#include "devices/keyboard.h"
#include "devices/telestrat_clock.h"
#include "host/display.h"
#include "host/host_timing.h"
#include "media_test_support.h"

namespace {

class EventScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(KeyStates, 0, sizeof KeyStates);
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        PendingRequests = 0;
    }
    void RunTo(uint32_t frame) {
        for (; next <= frame; ++next) EventScriptFrame(next);
    }
    uint32_t next = 1;
};

struct BadLine {
    const char* text;
    const char* reason;
};

TEST(EventScriptParse, BadLinesNameTheirLine) {
    const BadLine cases[] = {
        {"x key A down", "expected a frame number"},
        {"0 key A down", "frames count from 1"},
        {"5", "missing action"},
        {"5 key", "missing key name"},
        {"5 key NOSUCH down", "unknown key name"},
        {"5 key A sideways", "expected \"down\" or \"up\""},
        {"5 key A down now", "unexpected \"now\""},
        {"5 tap A B", "unexpected \"B\""},
        {"5 jump", "unknown action"},
        {"5 quit now", "unexpected \"now\""},
        {"5 type caf\xe9", "no Oric key types"},
        {"5 type a\\t", "bad escape"},
        {"5 key 300 down", "unknown key name"},
        {"5 drop", "missing file name"},
        {"5 drop   ", "missing file name"},
        {"5 tape eject", "unknown tape command"},
        {"5 tape", "unknown tape command"},
        {"5 tape rewind twice", "unexpected \"twice\""},
        {"5 screenshot gif", "expected \"bmp\" or \"png\""},
        {"5 screenshot png now", "unexpected \"now\""},
        {"5 record now", "unexpected \"now\""},
        {"5 paste", "missing file name after \"paste\""},
        {"5 pad 3 UP down", "expected the pad 1 or 2"},
        {"5 pad 1 JUMP down", "unknown pad button \"JUMP\""},
        {"5 pad 2 FIRE sideways", "expected \"down\" or \"up\" after the pad button"},
        {"5 pad 2 FIRE up now", "unexpected \"now\""},
        {"5 paste /nonexistent/clip.txt", "paste: /nonexistent/clip.txt"},
        {"5 save-state", "slot number from 1 to 9"},
        {"5 save-state 0", "slot number from 1 to 9"},
        {"5 load-state 10", "slot number from 1 to 9"},
        {"5 load-state 3 now", "unexpected \"now\""},
        {"5 rewind", "steps back"},
        {"5 rewind 0", "steps back"},
        {"5 rewind -2", "steps back"},
        {"5 pictures", "\"whole\" or \"line\""},
        {"5 sound loud", "\"on\" or \"off\""},
        {"5 sound on", "belongs to frame 1"},
        {"5 clock 1999-12-31 23:59:58", "belongs to frame 1"},
        {"1 clock", "expected a date and time"},
        {"1 clock 1999-12-31", "expected a date and time"},
        {"1 clock 99-12-31 23:59:58", "expected a date and time"},
        {"1 clock 1999-13-01 00:00:00", "expected a date and time"},
        {"1 clock 1999-02-29 12:00:00", "expected a date and time"},
        {"1 clock 1999-12-31 24:00:00", "expected a date and time"},
        {"1 clock 1999-12-31 23:59:60", "expected a date and time"},
        {"1 clock 1999-12-31 23:5x:00", "expected a date and time"},
        {"1 clock 1999-12-31 23:59:58 UTC", "unexpected \"UTC\""},
    };
    for (const BadLine& c : cases) {
        std::string error;
        const std::string text = std::string("# comment\n\n") + c.text + "\n";
        EXPECT_FALSE(ParseEventScript(text, "e", error)) << c.text;
        EXPECT_EQ(error.rfind("e:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

// A digit is the digit's key; a key code is written with '#', so codes 1 to 9 can be given too.
TEST_F(EventScriptTest, KeyCodesAreWrittenWithAHash) {
    const struct {
        const char* name;
        int code; // 0: refused
    } cases[] = {
        {"5", 6},  {"0", 11},   {"#5", 5}, {"#1", 1},  {"#27", 27}, {"#255", 255},
        {"#0", 0}, {"#256", 0}, {"#", 0},  {"#2a", 0}, {"27", 0},   {"#0027", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        next = 1;
        std::string error;
        const bool parsed = ParseEventScript(std::string("1 key ") + c.name + " down\n", "e", error);
        EXPECT_EQ(parsed, c.code != 0) << error;
        if (!parsed) continue;
        RunTo(1);
        for (int k = 1; k < 256; ++k) EXPECT_EQ(KeyStates[k], k == c.code ? 1 : 0) << k;
    }
    std::string error;
    EXPECT_FALSE(ParseEventScript("1 tap 27\n", "e", error));
    EXPECT_EQ(error, "e:1: unknown key name \"27\" (a key code is written #27)");
}

// What a script file says goes into the message with its control characters made visible.
TEST(EventScriptParse, MessagesShowControlCharacters) {
    std::string error;
    EXPECT_FALSE(ParseEventScript("1 key \x1b[2J down\n", "e\x1b", error));
    EXPECT_EQ(error, "e\\x1b:1: unknown key name \"\\x1b[2J\"");
    EXPECT_FALSE(ParseEventScript("1 \x07"
                                  "beep\n",
                                  "e", error));
    EXPECT_EQ(error, "e:1: unknown action \"\\x07beep\"");
}

TEST(EventScriptLoad, OnlyARegularFileOfAScriptsSizeIsRead) {
    media_test::TempDir dir;
    media_test::WriteFile(dir / "good", "5 quit\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    {
        FILE* big = std::fopen((dir / "big").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(ftruncate(fileno(big), static_cast<off_t>(MaxEventScriptSize + 1)), 0);
        std::fclose(big);
    }
    const struct {
        const char* name;
        std::string path;
        std::string error;
    } cases[] = {
        {"a script", dir / "good", ""},
        {"missing", dir / "none", "Events file " + dir / "none" + " not found"},
        {"a folder", dir.path(), "Events file " + dir.path() + " is not a regular file"},
        {"a FIFO, which would wait for a writer", dir / "fifo",
         "Events file " + dir / "fifo" + " is not a regular file"},
        {"an endless device", "/dev/zero", "Events file /dev/zero is not a regular file"},
        {"larger than any script", dir / "big",
         "Events file " + dir / "big" + " is too large (more than " + std::to_string(MaxEventScriptSize) +
             " bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alarm(10);
        std::string error;
        EXPECT_EQ(LoadEventScript(c.path.c_str(), error), c.error.empty());
        alarm(0);
        EXPECT_EQ(error, c.error);
    }
}

// A file that grows past the cap while it is read is refused as one over the cap is, the events
// file and a file it pastes alike. /proc/self/pagemap stands for it: a regular file whose size
// says 0 and whose reading gives far more than the cap.
TEST(EventScriptLoad, AFileGrowingPastTheCapWhileReadIsRefused) {
    constexpr char Growing[] = "/proc/self/pagemap";
    const int fd = open(Growing, O_RDONLY);
    if (fd < 0) GTEST_SKIP() << Growing << " cannot be read here";
    close(fd);
    const std::string tooLarge =
        std::string(Growing) + " is too large (more than " + std::to_string(MaxEventScriptSize) + " bytes)";
    std::string error;
    EXPECT_FALSE(LoadEventScript(Growing, error));
    EXPECT_EQ(error, "Events file " + tooLarge);

    media_test::TempDir dir;
    media_test::WriteFile(dir / "e", std::string("5 paste ") + Growing + "\n");
    EXPECT_FALSE(LoadEventScript((dir / "e").c_str(), error));
    EXPECT_EQ(error, dir / "e" + ":1: paste: " + tooLarge);
}

// SHIFT goes down a frame before its key and up a frame after it, within the six frames of a
// character.
TEST_F(EventScriptTest, TypedTextHoldsEachKeyThreeFramesWithShiftWhereNeeded) {
    std::string error;
    ASSERT_TRUE(ParseEventScript("10 type a*b\n", "e", error)) << error;
    struct Held {
        uint32_t frame;
        uint8_t a, shift, eight, b;
    };
    // '*' is SHIFT and 8.
    constexpr Held table[] = {{10, 1, 0, 0, 0}, {12, 1, 0, 0, 0}, {13, 0, 0, 0, 0}, {15, 0, 0, 0, 0},
                              {16, 0, 1, 0, 0}, {17, 0, 1, 1, 0}, {19, 0, 1, 1, 0}, {20, 0, 1, 0, 0},
                              {21, 0, 0, 0, 0}, {22, 0, 0, 0, 1}};
    for (const Held& h : table) {
        RunTo(h.frame);
        EXPECT_EQ(KeyStates[30], h.a) << "A at frame " << h.frame;
        EXPECT_EQ(KeyStates[42], h.shift) << "SHIFT at frame " << h.frame;
        EXPECT_EQ(KeyStates[9], h.eight) << "8 at frame " << h.frame;
        EXPECT_EQ(KeyStates[48], h.b) << "B at frame " << h.frame;
    }
}

TEST_F(EventScriptTest, EscapesAndRequestsAndTaps) {
    std::string error;
    ASSERT_TRUE(ParseEventScript("1 type \\n\n20 tap F10\n30 screenshot\n31 dump\n32 quit\n", "e", error))
        << error;
    RunTo(1);
    EXPECT_EQ(KeyStates[28], 1); // Return
    RunTo(29);
    EXPECT_EQ(PendingRequests & ReqQuit, ReqQuit) << "F10 released raises the quit request";
    PendingRequests = 0;
    RunTo(30);
    EXPECT_EQ(PendingRequests, ReqScreenshot);
    RunTo(32);
    EXPECT_EQ(PendingRequests, ReqScreenshot | ReqSnapshotQuit | ReqQuit);
}

// Text typed for the user joins the events already planned, in frame order.
TEST_F(EventScriptTest, TextTypedLaterJoinsThePlannedEvents) {
    std::string error;
    ASSERT_TRUE(ParseEventScript("20 quit\n", "e", error)) << error;
    RunTo(5);
    EXPECT_FALSE(TypeTextFrom(6, "a~", error));
    EXPECT_NE(error.find("no Oric key types the character \"~\""), std::string::npos) << error;
    ASSERT_TRUE(TypeTextFrom(6, "ab", error)) << error;
    RunTo(6);
    EXPECT_EQ(KeyStates[30], 1) << "A";
    RunTo(11);
    EXPECT_EQ(KeyStates[30], 0);
    EXPECT_EQ(KeyStates[48], 0) << "nothing of the refused text was planned";
    RunTo(12);
    EXPECT_EQ(KeyStates[48], 1) << "B";
    RunTo(19);
    EXPECT_EQ(PendingRequests, 0);
    RunTo(20);
    EXPECT_EQ(PendingRequests, ReqQuit);
    EXPECT_TRUE(CheckTypedText("PRINT \"A\\\\B\"\\n", error)) << error;
    EXPECT_FALSE(CheckTypedText("PRINT \\t", error));
}

TEST_F(EventScriptTest, DropHandsItsFileToTheHostLayer) {
    std::string error;
    ASSERT_TRUE(ParseEventScript("7 drop  my games/a b.tap\n", "e", error)) << error;
    std::string path;
    RunTo(6);
    EXPECT_FALSE(TakeDroppedFile(path));
    RunTo(7);
    ASSERT_TRUE(TakeDroppedFile(path));
    EXPECT_EQ(path, "my games/a b.tap");
    EXPECT_EQ(PendingRequests, ReqLeaveRun) << "the run loop takes it between two instructions";
    EXPECT_FALSE(TakeDroppedFile(path));
}

// The forms a recording writes: each key by the name the script reads back (so a recorded key
// replays as itself), the slots, the rewind, the way pictures are drawn and sound is made.
TEST_F(EventScriptTest, WhatARecordingWritesReadsBack) {
    for (uint16_t code = 1; code < 0x200; ++code) {
        const std::string name = KeyNameOf(code);
        if (name.empty()) continue;
        std::string error;
        ASSERT_TRUE(ParseEventScript("1 key " + name + " down\n", "e", error)) << name << ": " << error;
        std::memset(KeyStates, 0, sizeof KeyStates);
        EventScriptFrame(1);
        EXPECT_EQ(KeyStates[code & 0xFF], 1) << name;
    }
    EXPECT_EQ(KeyNameOf(0x100 | 28), "KPENTER");
    EXPECT_EQ(KeyNameOf(0x100 | 77), ""); // a prefixed code without a name is not recorded
    EXPECT_EQ(KeyNameOf(27), "#27");
    EXPECT_EQ(KeyNameOf(0xE0), ""); // the prefix itself is no key

    std::string error;
    ASSERT_TRUE(ParseEventScript("1 pictures whole\n1 sound off\n6 rewind 12\n", "e", error)) << error;
    EXPECT_EQ(EventScriptStartingDrawing(), FrameDrawing::Whole);
    EXPECT_EQ(EventScriptStartingSound(), SoundMaking::Never);
    EXPECT_TRUE(EventScriptRewinds());
    // The rewind is done where the machine stands between two instructions.
    PendingRequests = 0;
    RunTo(5);
    EXPECT_EQ(PendingRequests & ReqLeaveRun, 0);
    RunTo(6);
    EXPECT_EQ(PendingRequests & ReqLeaveRun, ReqLeaveRun);
    FrameDrawingMode = FrameDrawing::HostPace;
}

// The "clock" line a recording writes reads back as the date it names, with its day of the
// week (29 February 2000 was a Tuesday); while the clock counts frames, each frame of the file
// is one 20 ms tick of it. A file without the line names no time.
TEST_F(EventScriptTest, TheClockLineNamesTheStartAndTheFramesTickIt) {
    std::string error;
    ASSERT_TRUE(ParseEventScript("1 pictures whole\n", "e", error)) << error;
    std::tm date{};
    EXPECT_FALSE(EventScriptStartingClock(date));
    ASSERT_TRUE(ParseEventScript("1 clock 2000-02-29 23:59:59\n", "e", error)) << error;
    ASSERT_TRUE(EventScriptStartingClock(date));
    EXPECT_EQ(date.tm_wday, 2);
    EXPECT_EQ(ClockLineDate(date), "2000-02-29 23:59:59");
    ClockFromDate(date);
    EXPECT_EQ(ClockRegisters[ClockWeekday], 1) << "Tuesday, the clock counting from Monday";
    ClockCountsFrames = true;
    RunTo(50);
    ClockCountsFrames = false;
    RunTo(60);
    EXPECT_EQ(ClockRegisters[ClockDay], 1);
    EXPECT_EQ(ClockRegisters[ClockMonth], 3);
    EXPECT_EQ(ClockRegisters[ClockSeconds], 0);
    EXPECT_EQ(ClockRegisters[ClockHundredths], 0);
    // A leap second of the host is the clock's 59th second.
    date.tm_sec = 60;
    EXPECT_EQ(ClockLineDate(date), "2000-02-29 23:59:59");
}

// A second file joins the first: a recording made while a script drove the run replays with it.
TEST_F(EventScriptTest, ASecondFileJoinsTheFirst) {
    std::string error;
    ASSERT_TRUE(ParseEventScript("2 key A down\n", "script", error));
    ASSERT_TRUE(ParseEventScript("1 key B down\n3 key A up\n", "recording", error, true));
    EXPECT_FALSE(ParseEventScript("4 jump\n", "bad", error, true));
    RunTo(2);
    EXPECT_EQ(KeyStates[30], 1);
    EXPECT_EQ(KeyStates[48], 1);
    RunTo(4);
    EXPECT_EQ(KeyStates[30], 0);
}

} // namespace
