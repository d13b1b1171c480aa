// The whole machine with the real BASIC ROMs: boot, typing through an events script, and
// time kept by the VIA's timer interrupt.
#include <gtest/gtest.h>

#include "quorvane_run.h"

using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::FindRow;
using quorvane_test::Joined;
using quorvane_test::RunQuorvane;
using quorvane_test::TextScreen;

namespace {

std::vector<std::string> DumpedScreen(const std::string& dir, const std::vector<std::string>& options,
                                      const std::string& events) {
    WriteFile(dir + "/e", events);
    std::vector<std::string> args = options;
    for (const char* a : {"--headless", "--warp", "--events", "e"}) args.push_back(a);
    const auto run = RunQuorvane(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return TextScreen(media_test::ReadFile(dir + "/Dump"));
}

struct BootCase {
    const char* name;
    const char* option;
    const char* banner;
};

TEST(Boot, BasicStartsAndAnswersATypedLine) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    REQUIRE_MEDIA_FILE(oric1, "roms/basic10.rom");
    const BootCase cases[] = {
        {"Atmos", "-a", "ORIC EXTENDED BASIC V1.1"},
        {"Oric-1", "-1", "ORIC EXTENDED BASIC V1.0"},
    };
    for (const BootCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\nOric1Rom=" + oric1 + "\n");
        const auto rows = DumpedScreen(dir.path(), {c.option}, "150 type PRINT 6*7\\n\n300 dump\n");
        EXPECT_GE(FindRow(rows, c.banner), 0) << Joined(rows);
        const int typed = FindRow(rows, "PRINT 6*7");
        ASSERT_GE(typed, 0) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "42", typed + 1), typed + 1) << Joined(rows);
        EXPECT_GT(FindRow(rows, "Ready", typed + 2), typed) << Joined(rows);
    }
}

// WAIT counts the ROM's 100 Hz timer interrupts: 500 of them are 5 s, 250 frames. The line
// is entered when its Return goes down, 150 + 6 x 29 frames into the run.
TEST(Boot, WaitKeepsTimeWithTheTimerInterrupt) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    const std::string line = "PRINT \"A\":WAIT 500:PRINT \"B\"";
    const int entered = 150 + 6 * static_cast<int>(line.size());
    struct Case {
        int frame;
        bool printed;
    };
    for (const Case c : {Case{entered + 235, false}, Case{entered + 265, true}}) {
        SCOPED_TRACE(c.frame);
        TempDir dir;
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
        const auto rows =
            DumpedScreen(dir.path(), {}, "150 type " + line + "\\n\n" + std::to_string(c.frame) + " dump\n");
        const int a = FindRow(rows, "A");
        ASSERT_GE(a, 0) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "B", a) == a + 1, c.printed) << Joined(rows);
    }
}

// F9 writes the whole machine to Dump and quits; -r carries on from it.
TEST(Boot, SnapshotResumesWhereItWasSaved) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    DumpedScreen(dir.path(), {}, "150 type 10 PRINT 6*7\\n\n260 tap F9\n");
    const auto rows = DumpedScreen(dir.path(), {"-r"}, "20 type RUN\\n\n100 dump\n");
    const int run = FindRow(rows, "RUN");
    ASSERT_GT(run, FindRow(rows, "10 PRINT 6*7")) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "42", run), run + 1) << Joined(rows);
}

struct ResetCase {
    const char* name;
    const char* key;
    bool programKept;
};

// F8 refills RAM, so the program typed before it is gone; F7 goes through the ROM's NMI
// handler, which keeps it.
TEST(Boot, ResetKeysRestartTheMachine) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    for (const ResetCase& c : {ResetCase{"cold", "F8", false}, ResetCase{"warm", "F7", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
        const auto rows = DumpedScreen(dir.path(), {},
                                       std::string("150 type 10 PRINT 1\\n\n250 tap ") + c.key +
                                           "\n450 type LIST\\n\n550 dump\n");
        const int list = FindRow(rows, "LIST");
        ASSERT_GE(list, 0) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "10 PRINT 1", list) > list, c.programKept) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "ORIC EXTENDED BASIC V1.1") >= 0, !c.programKept) << Joined(rows);
    }
}

TEST(Boot, BadEventsLineStopsBeforeTheRun) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    WriteFile(dir / "e", "10 quit\n20 key NOPE down\n");
    const auto run = RunQuorvane(dir.path(), {"--headless", "--warp", "--events", "e"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "e:2: unknown key name \"NOPE\"\n");
}

} // namespace
