#include "board/snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "board/snapshot_trailer.h"
#include "core/machine.h"
#include "devices/ay_sound.h"
#include "devices/video.h"
#include "media/printer.h"
#include "media/settings.h"
#include "media/tape.h"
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
        Settings = SettingsRecord{};
        ClearSnapshotTrailer();
    }

    // A snapshot area the machine can resume: mid-slice, every countdown beyond the slice.
    static void ResumableArea() {
        std::memset(SnapshotArea, 0, sizeof SnapshotArea);
        SnapshotArea[SnapA] = 0x42;
        SnapshotPutLe32(SnapCycleBudget, 150);
        SnapshotPutLe32(SnapViaState, 5000);
        SnapshotPutLe32(SnapViaState + 4, 0xFFFFFFFF);
        SnapshotPutLe32(SnapSchedulerState, 0xFFFFFFFF);
        SnapshotPutLe32(SnapSchedulerState + 4, 400);
        SnapshotPutLe32(SnapSchedulerState + 8, 400);
    }

    TempDir dir;
    media_test::WorkingDir cwd{dir.path()};
};

// The 65600 bytes keep their layout; the trailer follows them.
TEST_F(SnapshotTest, RoundTrip) {
    ResumableArea();
    uint8_t area[SnapshotAreaSize];
    std::memcpy(area, SnapshotArea, sizeof area);
    MemoryImage[RomSlot] = 0x11;
    ASSERT_TRUE(SaveSnapshot());
    const std::string bytes = ReadFile("Dump");
    ASSERT_GT(bytes.size(), SnapshotFileSize);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0x1234]), MemoryImage[0x1234]);
    EXPECT_EQ(std::memcmp(bytes.data() + SnapshotRamSize, area, sizeof area), 0);
    EXPECT_EQ(bytes.compare(SnapshotFileSize, 4, "QVTR"), 0);

    std::memset(MemoryImage, 0, SnapshotRamSize);
    std::memset(SnapshotArea, 0, sizeof SnapshotArea);
    MemoryImage[RomSlot] = 0x22;
    LoadSnapshot();
    for (uint32_t a = 0; a < SnapshotRamSize; ++a)
        ASSERT_EQ(MemoryImage[a], static_cast<uint8_t>(a ^ (a >> 8))) << a;
    EXPECT_EQ(std::memcmp(SnapshotArea, area, sizeof area), 0);
    // The ROM slots are not part of a snapshot.
    EXPECT_EQ(MemoryImage[RomSlot], 0x22);
}

// A reader of exactly 65600 bytes, and our reader given exactly 65600 bytes, both work.
TEST_F(SnapshotTest, FileOfTheBareLayoutStillResumes) {
    ResumableArea();
    std::string bytes(reinterpret_cast<const char*>(MemoryImage), SnapshotRamSize);
    bytes.append(reinterpret_cast<const char*>(SnapshotArea), SnapshotAreaSize);
    WriteFile("Dump", bytes);
    std::string problem;
    EXPECT_TRUE(ReadSnapshotFile(problem)) << problem;
    EXPECT_EQ(ApplySnapshotMachine(), "") << "a bare file names no machine";
}

TEST_F(SnapshotTest, DumpFileNamesTheSnapshot) {
    std::snprintf(Settings.DumpFile, sizeof Settings.DumpFile, "%s", "saved.snap");
    ResumableArea();
    ASSERT_TRUE(SaveSnapshot());
    EXPECT_TRUE(std::filesystem::exists("saved.snap"));
    EXPECT_FALSE(std::filesystem::exists("Dump"));
    LoadSnapshot();
    EXPECT_EQ(SnapshotArea[SnapA], 0x42);
    std::filesystem::remove("saved.snap");
    const auto r = RunInChild([] { LoadSnapshot(); });
    EXPECT_EQ(r.output, "Dump file saved.snap does not exist in " + std::filesystem::current_path().string() +
                            " (F9 saves one there)\n");
}

// Every file that cannot be resumed is refused before anything of it reaches the machine.
TEST_F(SnapshotTest, UnresumableFilesAreRefusedWhole) {
    ResumableArea();
    ASSERT_TRUE(SaveSnapshot());
    const std::string good = ReadFile("Dump");
    auto area = [](int offset, uint32_t value) {
        return [=](std::string& b) {
            for (int i = 0; i < 4; ++i) b[SnapshotRamSize + offset + i] = static_cast<char>(value >> (8 * i));
        };
    };
    auto at = [](size_t offset, char value) { return [=](std::string& b) { b[offset] = value; }; };
    const size_t trailer = SnapshotFileSize;
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* problem;
    } cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "is incomplete"},
        {"one byte short", [](std::string& b) { b.resize(SnapshotFileSize - 1); }, "is incomplete"},
        {"garbage after the area",
         [](std::string& b) {
             b.resize(SnapshotFileSize);
             b += "xyz";
         },
         "is too long"},
        {"far too long", [](std::string& b) { b.resize(SnapshotFileSize + SnapshotTrailerMax + 1); },
         "is too long"},
        {"trailer cut short", [](std::string& b) { b.resize(b.size() - 3); }, "has a damaged trailer"},
        {"bytes after the trailer's end", [](std::string& b) { b += "x"; }, "has a damaged trailer"},
        {"trailer of a later version", at(trailer + 4, 9), "was written by a newer quorvane"},
        {"section longer than the trailer", at(trailer + 12, '\x7F'), "has a damaged trailer"},
        {"machine model out of range", at(trailer + 13, 7), "has a damaged trailer"},
        {"budget beyond the slice", area(SnapCycleBudget, 401),
         "holds an impossible value in the cycle budget"},
        {"negative budget", area(SnapCycleBudget, 0xFFFFFFFF),
         "holds an impossible value in the cycle budget"},
        {"frame countdown never reached", area(SnapSchedulerState + 4, 0x7FFFFFFF),
         "holds an impossible value in the frame countdown"},
        {"VIA timer behind the slice", area(SnapViaState, 10), "holds an impossible value in a VIA timer"},
        {"drive index", area(SnapDiskController + 4, 4), "holds an impossible value in the disk drive"},
        {"disk side", area(SnapDiskController + 8, 2), "holds an impossible value in the disk side"},
        {"buffer index", area(SnapDiskController + 16, 6401),
         "holds an impossible value in the disk buffer index"},
        {"unknown request bit", area(SnapPendingRequests, 0x0100),
         "holds an impossible value in the pending requests"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        WriteFile("Dump", bytes);
        std::memset(MemoryImage, 0x77, SnapshotRamSize);
        std::string problem;
        EXPECT_FALSE(ReadSnapshotFile(problem));
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(MemoryImage[0x1234], 0x77) << "nothing reached the machine";
    }
}

// What the bare layout loses travels in the trailer: the sound chip as it plays, the
// renderer's place, the machine and its speed, the printer switch.
TEST_F(SnapshotTest, TrailerCarriesTheSoundChipAndTheMachine) {
    ResumableArea();
    Settings.RomType = RomKind::Oric1;
    Settings.CyclesPerFrame = 40000;
    SelectedRegister = 8;
    for (int r = 0; r < 16; ++r) AyRegisters[r] = static_cast<uint8_t>(r * 3);
    AyGenerator.TonePeriod[1] = 0x123;
    AyGenerator.ToneCounter[1] = 4567;
    AyGenerator.ToneOutput[1] = 0xFF;
    AyGenerator.EnvelopeStep = 9;
    AyGenerator.NoiseShift = 0x1A2B3;
    FrameStartCycle = 777;
    AyWriteCount = 2;
    AyWriteQueue[0] = {8, 15, 800};
    AyWriteQueue[1] = {0, 0x40, 900};
    RenderLine = 123;
    PrinterActive = true;
    ASSERT_TRUE(SaveSnapshot());

    AyReset();
    AyGenerator = AyGeneratorRecord{};
    AyWriteCount = 0;
    RenderLine = 0;
    PrinterActive = false;
    Settings = SettingsRecord{};
    std::string problem;
    ASSERT_TRUE(ReadSnapshotFile(problem)) << problem;
    EXPECT_EQ(ApplySnapshotMachine(), "it was saved on an Oric-1 and resumes as one");
    EXPECT_EQ(Settings.RomType, RomKind::Oric1);
    EXPECT_EQ(Settings.CyclesPerFrame, 40000u);
    ApplySnapshotSound();
    ApplySnapshotVideo();
    ApplySnapshotMedia();
    EXPECT_TRUE(PrinterActive);
    EXPECT_EQ(SelectedRegister, 8);
    EXPECT_EQ(AyRegisters[15], 45);
    EXPECT_EQ(AyGenerator.TonePeriod[1], 0x123);
    EXPECT_EQ(AyGenerator.ToneCounter[1], 4567);
    EXPECT_EQ(AyGenerator.ToneOutput[1], 0xFF);
    EXPECT_EQ(AyGenerator.EnvelopeStep, 9);
    EXPECT_EQ(AyGenerator.NoiseShift, 0x1A2B3u);
    EXPECT_EQ(FrameStartCycle, 777u);
    ASSERT_EQ(AyWriteCount, 2);
    EXPECT_EQ(AyWriteQueue[1].Value, 0x40);
    EXPECT_EQ(AyWriteQueue[1].Cycle, 900u);
    EXPECT_EQ(RenderLine, 123);
}

// The noise register's place in the trailer: the sound section's body holds the selected
// register, the sixteen registers, the tone periods, counters and outputs, the noise period,
// counter and output, then the register.
size_t NoiseShiftAt(const std::string& file) {
    const size_t tag = file.find("SND ", SnapshotFileSize);
    EXPECT_NE(tag, std::string::npos);
    return tag + 8 + 1 + 16 + 6 + 12 + 3 + 1 + 4 + 1;
}

// A trailer of version 1, as quorvane wrote it before the noise was the chip's shift register:
// its sound section held a 16-bit place in a table of random noise instead.
std::string AsVersion1(std::string file, uint16_t tableIndex) {
    const size_t at = NoiseShiftAt(file);
    const size_t length = file.find("SND ", SnapshotFileSize) + 4;
    file[SnapshotFileSize + 4] = 1;
    file.replace(at, 4, {static_cast<char>(tableIndex), static_cast<char>(tableIndex >> 8)});
    file[length] = static_cast<char>(static_cast<uint8_t>(file[length]) - 2);
    return file;
}

// The noise register travels in the trailer; one written before it did (version 1) resumes
// with the register at its reset state and the rest of the sound chip as saved, and a
// register no chip can hold (0, where it would stand still, or beyond 17 bits) is refused.
TEST_F(SnapshotTest, TheNoiseRegisterTravelsAndAnOlderTrailerStillResumes) {
    ResumableArea();
    AyGenerator = AyGeneratorRecord{};
    AyGenerator.NoiseShift = 0x1A2B3;
    AyGenerator.NoisePeriod = 7;
    AyGenerator.NoiseOutput = 0xFF;
    ASSERT_TRUE(SaveSnapshot());
    const std::string saved = ReadFile("Dump");
    EXPECT_EQ(saved[SnapshotFileSize + 4], SnapshotTrailerVersion);
    const size_t noise = NoiseShiftAt(saved);
    EXPECT_EQ(saved.substr(noise, 4), std::string("\xB3\xA2\x01\x00", 4));
    const auto withRegister = [&](uint32_t value) {
        std::string file = saved;
        for (size_t i = 0; i < 4; ++i) file[noise + i] = static_cast<char>(value >> (8 * i));
        return file;
    };
    const struct {
        const char* name;
        std::string file;
        const char* problem; // "" when it resumes
        uint32_t noiseShift;
    } cases[] = {
        {"this version", saved, "", 0x1A2B3},
        {"version 1", AsVersion1(saved, 4095), "", NoiseResetState},
        {"version 1 beyond its table", AsVersion1(saved, 4096), "has a damaged trailer", 0},
        {"a register of 0", withRegister(0), "has a damaged trailer", 0},
        {"a register of 18 bits", withRegister(0x20000), "has a damaged trailer", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("Dump", c.file);
        AyGenerator = AyGeneratorRecord{};
        AyGenerator.NoiseShift = 0x5555;
        std::string problem;
        const bool read = ReadSnapshotFile(problem);
        EXPECT_EQ(problem, c.problem);
        if (!read) continue;
        AyReset();
        ApplySnapshotSound();
        EXPECT_EQ(AyGenerator.NoiseShift, c.noiseShift);
        EXPECT_EQ(AyGenerator.NoisePeriod, 7);
        EXPECT_EQ(AyGenerator.NoiseOutput, 0xFF);
    }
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
        {"missing", [] {},
         "Dump file Dump does not exist in " + std::filesystem::current_path().string() +
             " (F9 saves one there)\n"},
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
    EXPECT_GT(ReadFile("Dump").size(), SnapshotFileSize);
}

// The tape of a snapshot in the snapshot's own folder is named by its name alone: resumed from
// anywhere, it is found again, read-only (writing it is the user's to allow), where it stood.
TEST_F(SnapshotTest, TheSnapshotsTapeIsFoundBesideIt) {
    std::filesystem::create_directory("snaps");
    WriteFile("snaps/t.tap", "0123456789");
    ResumableArea();
    ASSERT_TRUE(OpenTape("snaps/t.tap"));
    EXPECT_FALSE(MountedTape.ReadOnly);
    MoveTape(4);
    ASSERT_TRUE(SaveSnapshot("snaps/Dump"));
    CloseTape();
    const std::string bytes = ReadFile("snaps/Dump");
    EXPECT_NE(bytes.find(std::string("\x05t.tap", 6), SnapshotFileSize), std::string::npos) << "by its name";

    TempDir elsewhere;
    media_test::WorkingDir moved(elsewhere.path());
    std::string problem;
    ASSERT_TRUE(ReadSnapshotFile(problem, (dir / "snaps/Dump").c_str())) << problem;
    ApplySnapshotMedia();
    ASSERT_NE(MountedTape.File, nullptr);
    EXPECT_TRUE(MountedTape.ReadOnly);
    EXPECT_EQ(TapePosition(), 4);
    EXPECT_EQ(std::string(MountedTape.Place.Path), dir / "snaps/t.tap");
    CloseTape();
}

// A snapshot may come from anywhere: the tape it names is opened only as a file of its own
// folder. Any other name opens nothing, and the line shows it with its control bytes escaped.
TEST_F(SnapshotTest, ASnapshotCannotNameAFileOutsideItsFolder) {
    std::filesystem::create_directories("snaps/sub");
    WriteFile("secret", "keep");
    WriteFile("snaps/sub/secret", "keep");
    ASSERT_EQ(symlink("../secret", "snaps/link"), 0);
    const std::string absolute = dir / "secret";
    ResumableArea();
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"an absolute path", absolute, absolute},
        {"the folder above", "../secret", "../secret"},
        {"a folder below", "sub/secret", "sub/secret"},
        {"a link leading out", "link", "link"},
        {"a device", "/dev/zero", "/dev/zero"},
        {"terminal escapes", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A tape mounted under that name, wherever it really is, names itself so in the trailer.
        WriteFile("snaps/real.tap", "x");
        ASSERT_TRUE(OpenTape("snaps/real.tap"));
        std::snprintf(MountedTape.Name, sizeof MountedTape.Name, "%s", c.name.c_str());
        std::snprintf(MountedTape.Place.Path, sizeof MountedTape.Place.Path, "/nowhere/real.tap");
        ASSERT_TRUE(SaveSnapshot("snaps/Dump"));
        CloseTape();
        std::string problem;
        ASSERT_TRUE(ReadSnapshotFile(problem, "snaps/Dump")) << problem;
        const std::string said = media_test::CaptureStdout([] { ApplySnapshotMedia(); });
        EXPECT_EQ(MountedTape.File, nullptr);
        EXPECT_EQ(said, "The snapshot's tape " + c.shown +
                            " is not a file of the snapshot's folder: no tape is mounted\n");
    }
    EXPECT_EQ(ReadFile("secret"), "keep");
}

} // namespace
