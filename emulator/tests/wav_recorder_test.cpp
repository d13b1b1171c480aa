// The --wav recording: the file's bytes, written through the sound chip's frame output.
#include "media/wav_recorder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/ay_sound.h"
#include "host/machine_sound.h"
#include "media/disk_image.h"
#include "media/file_guards.h"
#include "media/settings.h"
#include "media_test_support.h"
#include "sound_frames.h"

namespace {

using namespace sound_frames;
using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector instead of an error, so callers check the size
// before they index into the bytes.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Puts four little-endian bytes together: 00 64 00 00 gives 0x64 * 256 = 25600. The top byte is
// made unsigned before its shift, since a value of 0x80 or more would run into the sign bit of an
// int. There is no bounds check, so at + 4 must not pass the end of b.
uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t Le16(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::string Tag(const Bytes& b, size_t at) {
    return std::string(b.begin() + at, b.begin() + at + 4);
}

class WavFile : public ::testing::Test {
  protected:
    std::string path;

    void SetUp() override {
        // The process id keeps test processes running at the same time off each other's file.
        path = testing::TempDir() + "quorvane_wav_" + std::to_string(getpid()) + ".wav";
        PowerOnSoundChip();
    }
    // Runs even when an ASSERT leaves the test early, so the recording is closed before its file
    // is removed.
    void TearDown() override {
        SoundClose();
        std::remove(path.c_str());
    }

    static void Write(uint8_t reg, uint8_t value) { WriteAyRegister(0, reg, value); }
    static void RunFrames(int count) { RunSoundFrames(count); }

    // Checks all the header fields against the number of sample bytes expected. The ASSERT on the
    // size leaves only this helper, so a test that relies on the length of the samples has to
    // check it for itself.
    void ExpectHeader(const Bytes& b, uint32_t dataBytes) {
        ASSERT_GE(b.size(), WavHeaderSize);
        EXPECT_EQ(Tag(b, 0), "RIFF");
        // The RIFF size leaves out its own tag and size field: 4 bytes for WAVE, 24 for the fmt
        // chunk and 8 for the data chunk's head make 36. Three frames give 36 + 1536 = 1572.
        EXPECT_EQ(Le32(b, 4), 36 + dataBytes);
        EXPECT_EQ(Tag(b, 8), "WAVE");
        EXPECT_EQ(Tag(b, 12), "fmt ");
        EXPECT_EQ(Le32(b, 16), 16u);
        EXPECT_EQ(Le16(b, 20), 1u);     // PCM
        EXPECT_EQ(Le16(b, 22), 1u);     // mono
        EXPECT_EQ(Le32(b, 24), 25600u); // samples a second
        EXPECT_EQ(Le32(b, 28), 25600u); // bytes a second
        EXPECT_EQ(Le16(b, 32), 1u);     // block align
        EXPECT_EQ(Le16(b, 34), 8u);     // bits a sample
        EXPECT_EQ(Tag(b, 36), "data");
        EXPECT_EQ(Le32(b, 40), dataBytes);
    }
};

TEST_F(WavFile, CountsAsSoundOutputAndRecordsSilentFramesToo) {
    ASSERT_TRUE(WavOpen(path.c_str()));
    // With no device named, the open recording is enough for this to succeed; the test of a file
    // that can't be created expects the same call to fail.
    EXPECT_TRUE(SoundOpen(nullptr));
    EXPECT_TRUE(SoundOn);
    RunFrames(3);
    SoundClose(); // the program's shut-down path finishes the file
    EXPECT_FALSE(WavRecording());
    const Bytes b = ReadFile(path);
    // A frame is 512 one-byte samples, as 25600 samples a second over 50 frames.
    ExpectHeader(b, 3 * 512);
    EXPECT_EQ(b.size(), WavHeaderSize + 3 * 512);
    for (size_t i = WavHeaderSize; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST_F(WavFile, HoldsA246HzSquareWaveFromToneA) {
    ASSERT_TRUE(WavOpen(path.c_str()));
    ASSERT_TRUE(SoundOpen(nullptr));
    // Registers 0 and 1 hold tone A's period, low byte first: 0x00FE = 254.
    Write(0, 0xFE);
    Write(1, 0x00);
    // A clear bit turns a source on, so 0x3E leaves only tone A sounding, with the noise off.
    Write(7, 0x3E);
    Write(8, 15);
    RunFrames(50); // one second
    SoundClose();
    const Bytes b = ReadFile(path);
    ExpectHeader(b, 50 * 512);
    ASSERT_EQ(b.size(), WavHeaderSize + 50 * 512);

    int edges = 0;
    size_t firstEdge = 0, lastEdge = 0;
    // Starts at the second sample because each one is compared with the sample before it.
    for (size_t i = WavHeaderSize + 1; i < b.size(); ++i) {
        ASSERT_TRUE(b[i] == 0 || b[i] == 63) << "sample " << i - WavHeaderSize << " is " << int(b[i]);
        if (b[i] != b[i - 1]) {
            if (edges++ == 0) firstEdge = i;
            lastEdge = i;
        }
    }
    // A half period of 254 * 256 / 1250 = 52.02 samples.
    ASSERT_GT(edges, 2);
    // N edges enclose N - 1 half periods. One second holds about 490 of them, so being a sample
    // out at either end moves the average by far less than the 0.05 allowed.
    const double halfPeriod = static_cast<double>(lastEdge - firstEdge) / (edges - 1);
    EXPECT_NEAR(halfPeriod, 52.02, 0.05);
    EXPECT_NEAR(25600.0 / (2 * halfPeriod), 246.0, 0.5);
}

TEST_F(WavFile, HeaderIsKeptUpToDateWhileRecording) {
    ASSERT_TRUE(WavOpen(path.c_str()));
    ASSERT_TRUE(SoundOpen(nullptr));
    RunFrames(120);
    // Still open: the sizes cover at least every full second written.
    const Bytes b = ReadFile(path);
    // 120 frames are 2.4 seconds, and the header is expected to stand at the last full second, 100
    // frames. Closing then brings it up to all 120.
    ExpectHeader(b, 100 * 512);
    SoundClose();
    ExpectHeader(ReadFile(path), 120 * 512);
}

TEST_F(WavFile, AFileThatCannotBeCreatedIsReportedAndNothingIsRecorded) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WavOpen("/nonexistent-folder/x.wav"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't create WAV file /nonexistent-folder/x.wav\n");
    EXPECT_FALSE(WavRecording());
    EXPECT_FALSE(SoundOpen(nullptr));
}

// Creating the recording empties its file, so it is never one of the program's inputs, and
// never a FIFO (which would wait for a reader) or a device.
TEST_F(WavFile, TheRecordingIsNeverAnInputNorAFileThatIsNoFile) {
    media_test::TempDir dir;
    // Relative names now resolve inside the temporary folder, so the cases can reach one file by
    // different spellings: a bare name, a ./ prefix, a symbolic link or the full path in the
    // settings.
    media_test::WorkingDir cwd(dir.path());
    // Each file holds its own name, so one that was emptied shows up in the comparison after the
    // cases.
    for (const char* name : {"atmos.rom", "quorvane.ini", "events", "disk.dsk", "Dump.keep"})
        media_test::WriteFile(dir / name, name);
    // The explicit length of 20 keeps the zero bytes in the literal; 236 more make the 256 bytes
    // checked at the end.
    media_test::WriteFile(dir / "disk.dsk",
                          std::string("MFM_DISK\1\0\0\0\1\0\0\0\1\0\0\0", 20) + std::string(236, '\0'));
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(symlink("atmos.rom", "rom-link"), 0);
    Settings = SettingsRecord{};
    std::snprintf(Settings.AtmosRom, FileNameSize, "%s", (dir / "atmos.rom").c_str());
    std::snprintf(SettingsFilePath, PATH_MAX, "quorvane.ini");
    HostOptions.EventsFile = "events";
    ASSERT_TRUE(OpenDiskImage("disk.dsk", 1));
    const struct {
        const char* name;
        std::string output;
    } cases[] = {
        {"atmos.rom", "Can't create WAV file atmos.rom: it is AtmosRom " + dir / "atmos.rom" + "\n"},
        {"rom-link", "Can't create WAV file rom-link: it is AtmosRom " + dir / "atmos.rom" + "\n"},
        {"./quorvane.ini", "Can't create WAV file ./quorvane.ini: it is quorvane.ini quorvane.ini\n"},
        {"events", "Can't create WAV file events: it is the events file events\n"},
        {"disk.dsk", "Can't create WAV file disk.dsk: it is the disk in drive B disk.dsk\n"},
        {"Dump", "Can't create WAV file Dump: it is the snapshot Dump\n"},
        {"fifo", "Can't create WAV file fifo: it is not a regular file\n"},
        {"/dev/null", "Can't create WAV file /dev/null: it is not a regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening a FIFO for writing can block until a reader comes. The alarm's signal would then
        // end the process instead of leaving the test hanging.
        alarm(10);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(WavOpen(c.name));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        alarm(0);
        EXPECT_FALSE(WavRecording());
    }
    // A snapshot renamed by the DumpFile setting is guarded under its own name.
    std::snprintf(Settings.DumpFile, FileNameSize, "saved.dump");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(WavOpen("saved.dump"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Can't create WAV file saved.dump: it is the snapshot saved.dump\n");
    Settings.DumpFile[0] = '\0';
    for (const char* name : {"atmos.rom", "quorvane.ini", "events"})
        EXPECT_EQ(media_test::ReadFile(dir / name), name);
    EXPECT_EQ(media_test::ReadFile(dir / "disk.dsk").size(), 256u);
    // Dump was refused though no such file existed, and the refusal must not have created it
    // either.
    EXPECT_FALSE(std::filesystem::exists("Dump"));
    // An ordinary name in the same folder still opens, so the refusals above come from the names
    // and not from the folder.
    EXPECT_TRUE(WavOpen("other.wav"));
    WavClose();
    CloseDiskImage(1);
    // These settings are globals shared with the other tests in the process, so they go back to
    // their defaults.
    Settings = SettingsRecord{};
    SettingsFilePath[0] = '\0';
    HostOptions = HostOptionsRecord{};
}

TEST_F(WavFile, AWriteErrorStopsTheRecordingAndKeepsWhatWasWritten) {
    // A file size limit makes the writes fail (with SIGXFSZ ignored) once it is reached.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Left at its default, SIGXFSZ would end the process; ignored, it lets the write return an
    // error.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Room for the header and exactly 200 frames, so the 201st can't be written. Only the soft
    // limit is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = WavHeaderSize + 200 * 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    ASSERT_TRUE(WavOpen(path.c_str()));
    ASSERT_TRUE(SoundOpen(nullptr));
    testing::internal::CaptureStdout();
    RunFrames(300);
    const std::string out = testing::internal::GetCapturedStdout();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(out, "WAV recording " + path + " stopped: write error\n");
    EXPECT_FALSE(WavRecording());
    const Bytes b = ReadFile(path);
    ASSERT_GE(b.size(), WavHeaderSize);
    // The header must count the 200 frames that fitted, not the 300 that were run.
    ExpectHeader(b, 200 * 512);
    EXPECT_EQ(b.size(), WavHeaderSize + 200 * 512);
    // Closing after the failure has nothing left to do.
    testing::internal::CaptureStdout();
    SoundClose();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(WavFile, OpeningASecondFileFinishesTheFirst) {
    const std::string second = path + ".2";
    ASSERT_TRUE(WavOpen(path.c_str()));
    // Goes straight to the recorder without SoundOpen; only the count of 512 bytes matters here,
    // not the samples.
    WavWriteFrame(SampleBuffer, 512);
    ASSERT_TRUE(WavOpen(second.c_str()));
    WavClose();
    // A second close, with nothing open, must leave both files as they are.
    WavClose();
    ExpectHeader(ReadFile(path), 512);
    // A recording closed before any frame still has a complete header, with a data size of 0.
    ExpectHeader(ReadFile(second), 0);
    std::remove(second.c_str());
}

} // namespace
