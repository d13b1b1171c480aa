#include "media/snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "core/machine.h"
#include "media_test_support.h"

using media_test::ReadFile;
using media_test::RunInChild;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

class SnapshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (uint32_t a = 0; a < SnapshotRamSize; ++a) MemoryImage[a] = static_cast<uint8_t>(a ^ (a >> 8));
        for (int i = 0; i < SnapshotAreaSize; ++i) SnapshotArea[i] = static_cast<uint8_t>(0xC0 + i);
    }

    TempDir dir;
    media_test::WorkingDir cwd{dir.path()};
};

TEST_F(SnapshotTest, RoundTrip) {
    MemoryImage[RomSlot] = 0x11;
    ASSERT_TRUE(SaveSnapshot());
    const std::string bytes = ReadFile("Dump");
    ASSERT_EQ(bytes.size(), SnapshotFileSize);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0x1234]), MemoryImage[0x1234]);
    EXPECT_EQ(static_cast<uint8_t>(bytes[SnapshotRamSize]), 0xC0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[SnapshotFileSize - 1]), 0xC0 + 63);
    EXPECT_FALSE(std::filesystem::exists("Dump.new"));

    std::memset(MemoryImage, 0, SnapshotRamSize);
    std::memset(SnapshotArea, 0, sizeof SnapshotArea);
    MemoryImage[RomSlot] = 0x22;
    LoadSnapshot();
    for (uint32_t a = 0; a < SnapshotRamSize; ++a)
        ASSERT_EQ(MemoryImage[a], static_cast<uint8_t>(a ^ (a >> 8))) << a;
    for (int i = 0; i < SnapshotAreaSize; ++i) EXPECT_EQ(SnapshotArea[i], 0xC0 + i);
    // The ROM slots are not part of a snapshot.
    EXPECT_EQ(MemoryImage[RomSlot], 0x22);
}

TEST_F(SnapshotTest, ProcessorFieldsAreLittleEndian) {
    CycleBudget = -5;
    PendingRequests = ReqSnapshotQuit | ReqWarmReset | IrqVia;
    SnapshotStoreProcessor(0x12, 0x34, 0x56, 0xED);
    const uint8_t expected[12] = {0x12, 0x34, 0x56, 0xED, 0xFB, 0xFF, 0xFF, 0xFF, 0x01, 0x04, 0xC0 + 10, 0};
    EXPECT_EQ(std::memcmp(SnapshotArea, expected, sizeof expected), 0);

    CycleBudget = 0;
    PendingRequests = 0;
    uint8_t a, x, y, s;
    SnapshotLoadProcessor(&a, &x, &y, &s);
    EXPECT_EQ(a, 0x12);
    EXPECT_EQ(x, 0x34);
    EXPECT_EQ(y, 0x56);
    EXPECT_EQ(s, 0xED);
    EXPECT_EQ(CycleBudget, -5);
    EXPECT_EQ(PendingRequests, ReqWarmReset | IrqVia);

    SnapshotPutLe32(SnapSchedulerState, 0x11223344);
    EXPECT_EQ(SnapshotArea[SnapSchedulerState], 0x44);
    EXPECT_EQ(SnapshotGetLe32(SnapSchedulerState), 0x11223344u);
}

TEST_F(SnapshotTest, UnusableDumpIsFatal) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string output;
    } cases[] = {
        {"missing", [] {}, "Dump file Dump does not exist\n(Please check quorvane.ini)\n"},
        {"short", [] { WriteFile("Dump", std::string(65599, 'x')); },
         "Dump file Dump is incomplete\n(Please check quorvane.ini)\n"},
        {"empty", [] { WriteFile("Dump", ""); },
         "Dump file Dump is incomplete\n(Please check quorvane.ini)\n"},
        {"a FIFO, which would wait for a writer", [] { mkfifo("Dump", 0600); },
         "Dump file Dump is not a regular file\n(Please check quorvane.ini)\n"},
        {"a folder", [] { std::filesystem::create_directory("Dump"); },
         "Dump file Dump is not a regular file\n(Please check quorvane.ini)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("Dump");
        c.prepare();
        const auto r = RunInChild([] {
            alarm(10);
            LoadSnapshot();
        });
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, c.output);
    }
}

// The last step, the rename onto "Dump", fails when a folder of that name is in the way: what
// was there stays, and no temporary file is left behind.
TEST_F(SnapshotTest, FailedWriteKeepsWhatWasThereAndLeavesNoTemporary) {
    std::filesystem::create_directory("Dump");
    WriteFile("Dump/keep", "earlier");
    EXPECT_FALSE(SaveSnapshot());
    EXPECT_EQ(ReadFile("Dump/keep"), "earlier");
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("Dump.", 0), std::string::npos) << entry.path();
}

// What is not a snapshot of ours is never replaced: the save fails (the machine goes on) and
// the thing stays as it was.
TEST_F(SnapshotTest, ASaveDoesNotReplaceWhatIsNotOurs) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<bool()> unchanged;
    } cases[] = {
        {"read-only earlier snapshot, also for root",
         [] {
             WriteFile("Dump", "earlier");
             chmod("Dump", 0444);
         },
         [] { return ReadFile("Dump") == "earlier"; }},
        {"FIFO", [] { mkfifo("Dump", 0600); }, [] { return std::filesystem::is_fifo("Dump"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("Dump");
        c.prepare();
        EXPECT_FALSE(SaveSnapshot());
        EXPECT_TRUE(c.unchanged());
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind("Dump.", 0), std::string::npos) << entry.path();
    }
}

TEST_F(SnapshotTest, SaveReplacesAnEarlierSnapshot) {
    WriteFile("Dump", "earlier");
    ASSERT_TRUE(SaveSnapshot());
    EXPECT_EQ(ReadFile("Dump").size(), SnapshotFileSize);
}

} // namespace
