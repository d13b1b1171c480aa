// The printer output file: how it is opened (never through a planted link, private when new,
// appended to unless the user asks otherwise), and printing from Atmos BASIC.
#include "media/printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "desktop_host.h"
#include "media/settings.h"
#include "media_test_support.h"
#include "program/startup.h"
#include "quorvane_run.h"

extern char** environ;

namespace {

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

class PrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings = SettingsRecord{};
        PrinterActive = true;
    }
    void TearDown() override {
        if (PrinterOutputFile) std::fclose(PrinterOutputFile);
        PrinterOutputFile = nullptr;
        PrinterActive = false;
    }
    static void Print(const std::string& text) {
        for (char c : text) PrintCharacter(static_cast<uint8_t>(c));
    }
    TempDir dir;
};

TEST_F(PrinterTest, NewFileIsTheUsersAloneAndAnEarlierPrintOutIsKept) {
    const std::string out = dir / "printer.txt";
    const mode_t saved = umask(0);
    ASSERT_TRUE(OpenPrinterFile(out.c_str(), true));
    umask(saved);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Print("first\r\n");
    EXPECT_EQ(ReadFile(out), "first\r\n") << "each byte reaches the file at once";

    ASSERT_TRUE(OpenPrinterFile(out.c_str(), true));
    Print("second\r\n");
    EXPECT_EQ(ReadFile(out), "first\r\nsecond\r\n");

    ASSERT_TRUE(OpenPrinterFile(out.c_str(), false));
    Print("third");
    EXPECT_EQ(ReadFile(out), "third") << "emptied when the user asks for it";

    PrinterActive = false;
    Print("off");
    EXPECT_EQ(ReadFile(out), "third") << "nothing while the printer is switched off";
}

TEST_F(PrinterTest, OnlyAFileOrADeviceOfTheUsersChoosing) {
    const std::string victim = dir / "victim";
    WriteFile(victim, "keep me");
    std::filesystem::create_symlink(victim, dir / "planted");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool opens;
    };
    const Case cases[] = {
        {dir / "planted", false}, {dir / "folder", false},       {dir / "fifo", false},
        {"/dev/null", true},      {dir / "missing/file", false},
    };
    for (const Case& c : cases) {
        for (bool append : {true, false}) {
            SCOPED_TRACE(c.name + (append ? " appending" : " emptying"));
            EXPECT_EQ(OpenPrinterFile(c.name.c_str(), append), c.opens);
        }
    }
    EXPECT_EQ(ReadFile(victim), "keep me");
}

// A device that refuses the bytes (a full disk behaves so) is reported once on the listing
// file; printing goes on.
TEST_F(PrinterTest, FailedWriteIsReportedOnce) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::strcpy(Settings.PrinterOutput, "/dev/full");
    ASSERT_TRUE(OpenPrinterFile(Settings.PrinterOutput, true));
    const std::string report = media_test::CaptureStdout([] { Print("three"); });
    EXPECT_EQ(report, "Printer output /dev/full: No space left on device\n");
}

TEST_F(PrinterTest, OutputThatCannotBeOpenedIsFatal) {
    std::filesystem::create_symlink(dir / "elsewhere", dir / "planted");
    std::strcpy(Settings.PrinterOutput, (dir / "planted").c_str());
    const auto result = media_test::RunInChild([] { OpenPrinterOutput(); });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Can't open printer output " + dir / "planted" +
                                 "\n(Please check it or modify quorvane.ini)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere")) << "nothing created through the link";
}

TEST_F(PrinterTest, AppendingIsTheDefault) {
    struct Case {
        const char* ini;
        bool append;
    };
    for (const Case& c :
         {Case{"", true}, Case{"PrinterAppend=no\n", false}, Case{"PrinterAppend=yes\n", true}}) {
        Settings = SettingsRecord{};
        FILE* file = fmemopen(const_cast<char*>(c.ini), std::strlen(c.ini), "r");
        ReadSettingsStream(file);
        std::fclose(file);
        EXPECT_EQ(Settings.PrinterAppend, c.append) << c.ini;
    }
}

// The real Atmos BASIC prints through the VIA's port A, strobe on port B, and waits for the
// acknowledge. The file holds exactly what the program printed (the ROM's VIA set-up prints
// nothing); LLIST starts its listing on a new line.
TEST_F(PrinterTest, LprintAndLlistFromAtmosBasic) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    struct Case {
        const char* name;
        bool on;
        std::string printed;
    };
    const Case cases[] = {{"switched on", true, "HELLO\r\n\r\n 10 REM AB\r\n"}, {"switched off", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir run;
        WriteFile(run / "quorvane.ini", "AtmosRom=" + atmos + "\nPrinter=yes\nPrinterOutput=out.txt\n");
        WriteFile(run / "e",
                  "150 type LPRINT \"HELLO\"\\n\n300 type 10 REM AB\\n\n420 type LLIST\\n\n600 dump\n");
        const bool on = c.on;
        const std::string folder = run.path();
        const auto result = media_test::RunInChild([on, folder] {
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("ORIC");
            alarm(60);
            PrinterActive = on;
            const char* args[] = {"quorvane", "--headless", "--warp", "--events", "e", nullptr};
            RunQuorvane(5, const_cast<char**>(args), environ, quorvane_test::DesktopHost);
        });
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(ReadFile(run / "out.txt"), c.printed);
    }
}

// With the printer off, LPRINT waits for the acknowledge, as on an Oric whose printer is off;
// switched on in the F1 menu, the printer takes the waiting character and the program goes on.
TEST_F(PrinterTest, SwitchingThePrinterOnReleasesAWaitingLprint) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir run;
    WriteFile(run / "quorvane.ini", "AtmosRom=" + atmos + "\nPrinter=yes\nPrinterOutput=out.txt\n");
    const std::string lprint = "150 type LPRINT \"A\";:PRINT \"GO\"\\n\n";
    // Left off, the program waits in its LPRINT for good.
    WriteFile(run / "e", lprint + "600 dump\n");
    auto result = quorvane_test::RunQuorvane(run.path(), {"--headless", "--warp", "--events", "e"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(quorvane_test::FindRow(quorvane_test::TextScreen(ReadFile(run / "Dump")), "GO"), -1);
    EXPECT_EQ(ReadFile(run / "out.txt"), "");
    // F1, Down to the last row (the printer), Return switches it on, F1 closes the menu.
    std::string events = lprint + "410 tap F1\n";
    for (int i = 0; i < 16; ++i) events += std::to_string(420 + 6 * i) + " tap DOWN\n";
    WriteFile(run / "e", events + "530 tap RETURN\n545 tap F1\n600 dump\n");
    result = quorvane_test::RunQuorvane(run.path(), {"--headless", "--warp", "--events", "e"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const auto rows = quorvane_test::TextScreen(ReadFile(run / "Dump"));
    EXPECT_GE(quorvane_test::FindRow(rows, "GO"), 0) << quorvane_test::Joined(rows);
    EXPECT_EQ(ReadFile(run / "out.txt"), "A");
}

} // namespace
