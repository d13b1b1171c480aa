// Runs of the whole program that go wrong from outside: a snapshot that cannot be written,
// the signals that end a run, names that are not what they should be, and the command line.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::RunQuorvane;

namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

class ProgramRun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"quorvane.ini", "quorvane-firmware.rom"})
            std::filesystem::copy_file(std::string(QV_DEFAULT_DIR) + "/" + name, dir / name);
    }
    // A headless warp run with these events and extra arguments.
    quorvane_test::RunResult Run(const std::string& events, std::vector<std::string> extra = {}) {
        WriteFile(dir / "e", events);
        for (const char* a : {"--headless", "--warp", "--events", "e"}) extra.push_back(a);
        return RunQuorvane(dir.path(), extra);
    }
    TempDir dir;
};

TEST_F(ProgramRun, ASnapshotThatCannotBeWrittenKeepsTheMachineRunning) {
    std::filesystem::create_directory(dir / "Dump");
    const auto r = Run("30 dump\n60 screenshot\n90 quit\n");
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("Can't write the dump file Dump: it is not a regular file\n"), std::string::npos)
        << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir / "Screen1.bmp")) << "the machine went on after the failed dump";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "Dump"));
}

TEST_F(ProgramRun, AWrittenSnapshotEndsTheRunWithStatusZero) {
    const auto r = Run("30 dump\n60 screenshot\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_GT(std::filesystem::file_size(dir / "Dump"), 65600u);
    EXPECT_FALSE(std::filesystem::exists(dir / "Screen1.bmp"));
}

// Names that are no file stop the start at once with a message, instead of waiting for ever
// on a FIFO or reading an endless device.
TEST_F(ProgramRun, NamesThatAreNoFileStopTheStartAtOnce) {
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string ini; // appended to quorvane.ini
        std::string output;
    } cases[] = {
        {"events file FIFO", {"--events", "fifo"}, "", "Events file fifo is not a regular file\n"},
        {"events file folder", {"--events", "."}, "", "Events file . is not a regular file\n"},
        {"endless events file",
         {"--events", "/dev/zero"},
         "",
         "Events file /dev/zero is not a regular file\n"},
        {"missing events file", {"--events", "none"}, "", "Events file none not found\n"},
        {"tape FIFO", {"--tape", "fifo"}, "", "Cannot open the tape file"},
        {"ROM FIFO", {}, "AtmosRom=fifo\n", "Rom fifo is not a regular file\n"},
        {"printer FIFO", {}, "Printer=yes\nPrinterOutput=fifo\n", "Can't open printer output fifo\n"},
        {"recording FIFO", {"--wav", "fifo"}, "", "Can't create WAV file fifo: it is not a regular file\n"},
        {"recording over the ROM",
         {"--wav", "quorvane-firmware.rom"},
         "",
         "Can't create WAV file quorvane-firmware.rom: it is AtmosRom quorvane-firmware.rom\n"},
        {"recording over the settings",
         {"--wav", "quorvane.ini"},
         "",
         "Can't create WAV file quorvane.ini: it is quorvane.ini quorvane.ini\n"},
    };
    const std::string ini = ReadFile(dir / "quorvane.ini");
    const std::string rom = ReadFile(dir / "quorvane-firmware.rom");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "quorvane.ini", ini + c.ini);
        std::vector<std::string> args = {"--headless", "--warp"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunQuorvane(dir.path(), args, 10);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    }
    EXPECT_EQ(ReadFile(dir / "quorvane-firmware.rom"), rom);
    WriteFile(dir / "quorvane.ini", ini);
}

TEST_F(ProgramRun, HelpPrintsTheUsageAndExitsWithZero) {
    const auto r = RunQuorvane(dir.path(), {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.rfind("Usage : quorvane ", 0), 0u) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "Dump"));
    // Also in a folder without quorvane.ini, where every other start stops at once.
    media_test::TempDir empty;
    const auto bare = RunQuorvane(empty.path(), {"-m", "--help"});
    EXPECT_EQ(bare.exitCode, 0);
    EXPECT_EQ(bare.output.rfind("Usage : quorvane ", 0), 0u) << bare.output;
}

// Started in its own process; the signal comes once the run has produced sound for a while.
TEST_F(ProgramRun, SigintAndSigtermEndAHeadlessRunAsF10Does) {
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        std::filesystem::remove(dir / "s.wav");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            if (chdir(dir.path().c_str()) != 0) _exit(126);
            alarm(60);
            execl(QUORVANE_BINARY, QUORVANE_BINARY, "--headless", "--warp", "--wav", "s.wav", nullptr);
            _exit(127);
        }
        auto recorded = [&] {
            std::error_code ec;
            const auto size = std::filesystem::file_size(dir / "s.wav", ec);
            return ec ? 0 : size;
        };
        for (int i = 0; i < 1000 && recorded() < 100 * 512; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The recording was finished on the way out: its header counts every sample.
        const std::string wav = ReadFile(dir / "s.wav");
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
    }
}

} // namespace
