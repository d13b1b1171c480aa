#include "media/disk_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/quit.h"
#include "media_test_support.h"
#include "program/startup.h"

using media_test::CaptureStdout;
using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

std::string Header(uint32_t sides, uint32_t tracks, uint32_t geometry = 1) {
    std::string h = "MFM_DISK";
    for (uint32_t v : {sides, tracks, geometry})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
    h.append(236, '\0');
    return h;
}

// A track whose every byte names its side and track.
std::string Track(int side, int track) {
    return std::string(RawTrackSize, static_cast<char>(side * 100 + track + 1));
}

class DiskImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
    }
    void TearDown() override { SetUp(); }

    // A two-sided image of the given track count, side 0 first.
    std::string Image(const std::string& name, uint32_t tracks) {
        std::string bytes = Header(2, tracks);
        for (int s = 0; s < 2; ++s)
            for (uint32_t t = 0; t < tracks; ++t) bytes += Track(s, static_cast<int>(t));
        WriteFile(dir / name, bytes);
        return dir / name;
    }

    TempDir dir;
    media_test::WorkingDir cwd{dir.path()};
};

TEST_F(DiskImageTest, OpenReadsTheHeader) {
    const std::string name = Image("two.dsk", 3);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 2));
    EXPECT_EQ(DriveSlots[2].Sides, 2u);
    EXPECT_EQ(DriveSlots[2].Tracks, 3u);
    EXPECT_EQ(DriveSlots[2].Geometry, 1u);
    EXPECT_FALSE(DriveSlots[2].ReadOnly);
    EXPECT_EQ(std::string(DriveSlots[2].Name), name);
    CloseDiskImage(2);
    EXPECT_EQ(DriveSlots[2].File, nullptr);
    EXPECT_STREQ(DriveSlots[2].Name, "");
}

// A file refused leaves the drive as it was, said in one line with its reason.
TEST_F(DiskImageTest, RefusedFiles) {
    WriteFile(dir / "text", "MFM_DISC and more bytes than a header holds");
    WriteFile(dir / "cut", "MFM_DISK\x01");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string file;
        std::string output;
    } cases[] = {
        {"wrong signature", dir / "text", dir / "text" + " is not a disk image\n"},
        {"header cut before its counts", dir / "cut", dir / "cut" + " is not a disk image\n"},
        {"a folder", dir.path(), dir.path() + " is not a disk image\n"},
        {"a FIFO, which would wait for a writer", dir / "fifo", dir / "fifo" + " is not a disk image\n"},
        {"an endless device", "/dev/zero", "/dev/zero is not a disk image\n"},
        {"missing file", dir / "none", "Disk image " + dir / "none" + " not found\n"},
        {"name longer than a slot holds", std::string(300, 'n'),
         "Disk image " + std::string(200, 'n') + "...: a name of more than 255 bytes cannot be mounted\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image("good.dsk", 1);
        ASSERT_TRUE(OpenDiskImage((dir / "good.dsk").c_str(), 0));
        bool opened = true;
        alarm(10);
        EXPECT_EQ(CaptureStdout([&] { opened = OpenDiskImage(c.file.c_str(), 0); }), c.output);
        alarm(0);
        EXPECT_FALSE(opened);
        EXPECT_NE(DriveSlots[0].File, nullptr) << "the drive keeps its disk";
        EXPECT_EQ(DriveSlots[0].Name, dir / "good.dsk");
    }
    EXPECT_FALSE(OpenDiskImage((dir / "good.dsk").c_str(), 4));
    EXPECT_FALSE(OpenDiskImage((dir / "good.dsk").c_str(), -1));
}

// Counts that give no layout to go by are refused as surely as a wrong signature: no read or
// write is ever computed from them.
TEST_F(DiskImageTest, HeadersWithAbsurdCountsAreNoDiskImages) {
    const struct {
        const char* name;
        uint32_t sides;
        uint32_t tracks;
        bool opens;
    } cases[] = {
        {"no sides", 0, 80, false},
        {"no tracks on two sides", 2, 0, false},
        {"negative sides", 0xFFFFFFFF, 80, false},
        {"negative tracks", 2, 0x80000000, false},
        {"a layout past 2 GiB", 2, 200000, false},
        {"a product that wraps 32 bits", 0x10000, 0x10000, false},
        {"a new image not yet formatted", 1, 0, true},
        {"the largest layout", 1, 335544, true},
        {"one track more", 1, 335545, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "h.dsk", Header(c.sides, c.tracks) + Track(0, 0));
        CloseDiskImage(1);
        bool opened = false;
        const std::string out = CaptureStdout([&] { opened = OpenDiskImage((dir / "h.dsk").c_str(), 1); });
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(out, c.opens ? "" : dir / "h.dsk" + " is not a disk image\n");
        EXPECT_EQ(DriveSlots[1].File != nullptr, c.opens);
    }
}

// A changed track the host refuses stays the newest copy of that track until the host
// takes it, however the head moves in between.
TEST_F(DiskImageTest, RefusedWriteBackIsKeptUntilTheHostTakesIt) {
    const std::string name = Image("k.dsk", 3);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    FILE* writable = DriveSlots[0].File;
    DriveSlots[0].File = std::fopen(name.c_str(), "rb");
    ReadTrack(0, 1, 1);
    TrackBuffer[7] = 0xEE;
    // The first refusal is said at once, not again while the host goes on refusing.
    EXPECT_EQ(CaptureStdout([] { EXPECT_FALSE(WriteBackTrack()); }),
              "Disk image " + name +
                  ": a write was refused (Bad file descriptor); the disk gets a write fault and "
                  "the track is kept to be written again\n");
    EXPECT_TRUE(TrackChanged);
    EXPECT_EQ(CaptureStdout([] { EXPECT_FALSE(WriteBackTrack()); }), "");
    ReadTrack(0, 0, 2);
    EXPECT_EQ(TrackBuffer[7], Track(0, 2)[7]);
    EXPECT_FALSE(TrackChanged);
    ReadTrack(0, 1, 1);
    EXPECT_EQ(TrackBuffer[7], 0xEE);
    ReadTrack(0, 0, 0);
    EXPECT_EQ(ReadFile(name)[TrackOffset(3, 1, 1) + 7], Track(1, 1)[7]);

    std::fclose(DriveSlots[0].File);
    DriveSlots[0].File = writable;
    EXPECT_TRUE(FlushDiskImages());
    EXPECT_EQ(static_cast<uint8_t>(ReadFile(name)[TrackOffset(3, 1, 1) + 7]), 0xEE);
}

TEST_F(DiskImageTest, ClosingWritesWhatTheDriveStillOwes) {
    const std::string name = Image("c.dsk", 2);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 2));
    ReadTrack(2, 0, 1);
    TrackBuffer[0] = 0x42;
    TrackChanged = true; // a write back still to come
    CloseDiskImage(2);
    EXPECT_FALSE(TrackChanged);
    EXPECT_EQ(ReadFile(name)[TrackOffset(2, 0, 1)], 0x42);
}

// Quitting (F9, F10, closing the window all end in ShutDown) writes what is still owed.
TEST_F(DiskImageTest, QuittingWritesWhatTheDrivesStillOwe) {
    const std::string name = Image("q.dsk", 2);
    const auto child = media_test::RunInChild([&] {
        if (!OpenDiskImage(name.c_str(), 0)) return;
        ReadTrack(0, 1, 0);
        TrackBuffer[9] = 0x5C;
        TrackChanged = true;
        ShutDown();
    });
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(static_cast<uint8_t>(ReadFile(name)[TrackOffset(2, 1, 0) + 9]), 0x5C);
}

TEST_F(DiskImageTest, ReadTrackFindsSidesAfterEachOther) {
    const std::string name = Image("two.dsk", 3);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 1));
    for (int side = 0; side < 2; ++side)
        for (int track = 0; track < 3; ++track) {
            ReadTrack(1, side, track);
            EXPECT_EQ(CurrentDrive, 1);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(TrackBuffer), RawTrackSize), Track(side, track))
                << side << "/" << track;
        }
    ReadTrack(1, 1, 3); // past the end of the file
    EXPECT_EQ(std::string(reinterpret_cast<char*>(TrackBuffer), RawTrackSize),
              std::string(RawTrackSize, '\0'));
}

TEST_F(DiskImageTest, TruncatedTrackReadsZerosPastTheEnd) {
    std::string bytes = Header(1, 1) + std::string(100, '\x77');
    WriteFile(dir / "short.dsk", bytes);
    ASSERT_TRUE(OpenDiskImage((dir / "short.dsk").c_str(), 0));
    ReadTrack(0, 0, 0);
    EXPECT_EQ(TrackBuffer[99], 0x77);
    EXPECT_EQ(TrackBuffer[100], 0);
    // Side 1 of a single-sided image lies past the end: no sector there.
    std::memset(TrackBuffer, 0x55, RawTrackSize);
    ReadTrack(0, 1, 0);
    EXPECT_EQ(TrackBuffer[0], 0);
    // An empty drive gives a zero track too.
    std::memset(TrackBuffer, 0x55, RawTrackSize);
    ReadTrack(3, 0, 0);
    EXPECT_EQ(TrackBuffer[RawTrackSize - 1], 0);
}

TEST_F(DiskImageTest, WriteBackPutsTheTrackWhereItCameFrom) {
    const std::string name = Image("two.dsk", 3);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    ReadTrack(0, 1, 2);
    TrackBuffer[10] = 0xEE;
    WriteBackTrack();
    const std::string bytes = ReadFile(name);
    EXPECT_EQ(static_cast<uint8_t>(bytes[TrackOffset(3, 1, 2) + 10]), 0xEE);
    EXPECT_EQ(bytes.size(), 256u + 6u * RawTrackSize);
    ReadTrack(0, 0, 0);
    ReadTrack(0, 1, 2);
    EXPECT_EQ(TrackBuffer[10], 0xEE);
}

// A track beyond what the header counts has no place in the file: a change there is not
// written where it would lie (past the end, or over the other side), and the image still opens.
TEST_F(DiskImageTest, WriteBackOfATrackTheLayoutDoesNotCountLeavesTheImageAsItWas) {
    const std::string name = Image("two.dsk", 3);
    const std::string before = ReadFile(name);
    const struct { int side, track; } outside[] = {{2, 0}, {77, 70}, {0, 3}, {1, 3}, {-124, 0}, {0, -1}};
    for (const auto& c : outside) {
        SCOPED_TRACE(std::to_string(c.side) + "/" + std::to_string(c.track));
        ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
        ReadTrack(0, c.side, c.track);
        TrackBuffer[10] = 0xEE;
        TrackChanged = true;
        EXPECT_FALSE(WriteBackTrack());
        CloseDiskImage(0);
        EXPECT_EQ(ReadFile(name), before);
    }
    EXPECT_TRUE(OpenDiskImage(name.c_str(), 0));
}

TEST_F(DiskImageTest, NewImageGrowsByFormatting) {
    ASSERT_TRUE(NewDiskImage(0));
    EXPECT_STREQ(DriveSlots[0].Name, "________.dsk");
    EXPECT_EQ(ReadFile("________.dsk"), Header(1, 0).substr(0, DiskHeaderWritten));

    std::memset(TrackBuffer, 0x4E, RawTrackSize);
    EXPECT_EQ(WriteFormattedTrack(0, 0, 0), 0);
    std::string bytes = ReadFile("________.dsk");
    ASSERT_EQ(bytes.size(), 6656u);
    EXPECT_EQ(bytes.substr(0, 256), Header(1, 1));
    EXPECT_EQ(static_cast<uint8_t>(bytes[256]), 0x4E);

    for (int t = 1; t < 80; ++t) ASSERT_EQ(WriteFormattedTrack(0, 0, t), 0);
    std::memset(TrackBuffer, 0xA5, RawTrackSize);
    EXPECT_EQ(WriteFormattedTrack(0, 1, 0), 0);
    EXPECT_EQ(DriveSlots[0].Sides, 2u);
    EXPECT_EQ(DriveSlots[0].Tracks, 80u);
    bytes = ReadFile("________.dsk");
    EXPECT_EQ(bytes.substr(0, 256), Header(2, 80));
    EXPECT_EQ(static_cast<uint8_t>(bytes[256 + 6400 * 80]), 0xA5);

    // The grown image opens again with its new counts.
    CloseDiskImage(0);
    ASSERT_TRUE(OpenDiskImage("________.dsk", 1));
    EXPECT_EQ(DriveSlots[1].Tracks, 80u);
}

TEST_F(DiskImageTest, NewImageTakesTheFirstFreeName) {
    WriteFile("________.dsk", "taken");
    WriteFile("_______1.dsk", "taken");
    ASSERT_TRUE(NewDiskImage(3));
    EXPECT_STREQ(DriveSlots[3].Name, "_______2.dsk");
    for (int i = 3; i <= 9; ++i) WriteFile("_______" + std::to_string(i) + ".dsk", "taken");
    EXPECT_FALSE(NewDiskImage(2));
    EXPECT_EQ(DriveSlots[2].File, nullptr);
    EXPECT_EQ(ReadFile("________.dsk"), "taken");
}

TEST_F(DiskImageTest, ProtectionMakesTheDriveReadOnly) {
    const std::string name = Image("p.dsk", 1);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    ProtectDiskImage(0);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    ASSERT_NE(DriveSlots[0].File, nullptr);
    EXPECT_TRUE(DriveSlots[0].ReadOnly);
    EXPECT_EQ(WriteFormattedTrack(0, 0, 0), 1);
    const std::string before = ReadFile(name);
    TrackBuffer[0] = 0x99;
    WriteBackTrack();
    EXPECT_EQ(ReadFile(name), before);

    UnprotectDiskImage(0);
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(DriveSlots[0].ReadOnly);
    EXPECT_EQ(WriteFormattedTrack(0, 0, 0), 0);
    EXPECT_EQ(WriteFormattedTrack(1, 0, 0), 1); // empty drive
}

mode_t Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Protect and unprotect change only the write permissions, and give back the ones they took:
// a private image stays private.
TEST_F(DiskImageTest, ProtectionChangesOnlyTheWriteBits) {
    const struct {
        mode_t before, protectedMode, after;
    } cases[] = {
        {0644, 0444, 0644},
        {0600, 0400, 0600},
        {0664, 0444, 0664},
        {0640, 0440, 0640},
        {0444, 0444, 0644}, // read-only from the start: unprotect gives the owner write
                            // permission
        {0400, 0400, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string name = Image("m.dsk", 1);
        ASSERT_EQ(chmod(name.c_str(), c.before), 0);
        ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
        EXPECT_EQ(DriveSlots[0].ReadOnly, (c.before & 0222) == 0) << "no write bit: read-only, also for root";
        ProtectDiskImage(0);
        EXPECT_EQ(Mode(name), c.protectedMode);
        EXPECT_TRUE(DriveSlots[0].ReadOnly);
        UnprotectDiskImage(0);
        EXPECT_EQ(Mode(name), c.after);
        EXPECT_FALSE(DriveSlots[0].ReadOnly);
        EXPECT_EQ(WriteFormattedTrack(0, 0, 1), FormatWritten);
        CloseDiskImage(0);
        std::filesystem::remove(name);
    }
}

// The mounted image is the one acted on, whatever the current folder has become: an image of
// the same name in the new folder is neither changed nor mounted, and the drive keeps its disk.
TEST_F(DiskImageTest, ProtectionActsOnTheMountedImageAfterAChangeOfFolder) {
    const std::string name = Image("same.dsk", 1);
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    ASSERT_TRUE(OpenDiskImage("same.dsk", 0));
    TempDir other;
    WriteFile(other / "same.dsk", "another image, private");
    ASSERT_EQ(chmod((other / "same.dsk").c_str(), 0600), 0);
    media_test::WorkingDir moved(other.path());
    UnprotectDiskImage(0);
    EXPECT_FALSE(DriveSlots[0].ReadOnly);
    EXPECT_EQ(Mode(name), 0644u);
    EXPECT_EQ(WriteFormattedTrack(0, 0, 1), FormatWritten);
    EXPECT_EQ(DriveSlots[0].Tracks, 2u);
    ProtectDiskImage(0);
    EXPECT_EQ(Mode(name), 0444u);
    ASSERT_NE(DriveSlots[0].File, nullptr) << "the drive keeps its disk";
    EXPECT_EQ(Mode(other / "same.dsk"), 0600u);
    EXPECT_EQ(ReadFile(other / "same.dsk"), "another image, private");
}

// A read-only image whose name has since been given to another file is not reopened as that
// file: it stays read-only, and the line says why.
TEST_F(DiskImageTest, UnprotectRefusesAnotherFileUnderTheName) {
    const std::string name = Image("r.dsk", 1);
    ASSERT_EQ(chmod(name.c_str(), 0444), 0);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    ASSERT_EQ(std::rename(name.c_str(), (dir / "moved.dsk").c_str()), 0);
    WriteFile(name, "planted");
    const std::string said = CaptureStdout([] { UnprotectDiskImage(0); });
    EXPECT_TRUE(DriveSlots[0].ReadOnly);
    EXPECT_EQ(said, "Disk image " + name +
                        " cannot be opened for writing again: another file has taken its name\n");
    EXPECT_EQ(ReadFile(name), "planted");
}

// A writer holds a lock on its image: a second open (another quorvane, or another drive)
// mounts it read-only with one line, and the lock goes with the drive that held it.
TEST_F(DiskImageTest, ASecondWriterGetsTheImageReadOnly) {
    const std::string name = Image("shared.dsk", 1);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    EXPECT_FALSE(DriveSlots[0].ReadOnly);
    const std::string said = CaptureStdout([&] { ASSERT_TRUE(OpenDiskImage(name.c_str(), 1)); });
    EXPECT_TRUE(DriveSlots[1].ReadOnly);
    EXPECT_EQ(said, "Disk image " + name +
                        " is being written by another program (or another drive): mounted read-only\n");
    EXPECT_EQ(CaptureStdout([] { UnprotectDiskImage(1); }),
              "Disk image " + name +
                  " is being written by another program (or another drive): mounted read-only\n");
    EXPECT_TRUE(DriveSlots[1].ReadOnly);
    CloseDiskImage(0);
    UnprotectDiskImage(1);
    EXPECT_FALSE(DriveSlots[1].ReadOnly) << "the first drive let go of it";
}

// A drive that had the image read-only while the other drive formatted more tracks writes by
// the layout the file has when it is unprotected, not by the one it read at mounting: its side
// 1 goes after the other drive's tracks instead of over them.
TEST_F(DiskImageTest, UnprotectAfterAnotherWriterGrewTheImageKeepsItsTracks) {
    const std::string name = dir / "grown.dsk";
    WriteFile(name, Header(1, 1) + Track(0, 0));
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    CaptureStdout([&] { ASSERT_TRUE(OpenDiskImage(name.c_str(), 1)); });
    ASSERT_TRUE(DriveSlots[1].ReadOnly);
    ReadTrack(1, 0, 0);
    std::memset(TrackBuffer, 0xA5, RawTrackSize);
    ASSERT_EQ(WriteFormattedTrack(0, 0, 1), FormatWritten);
    ASSERT_EQ(WriteFormattedTrack(0, 0, 2), FormatWritten);
    CloseDiskImage(0);

    UnprotectDiskImage(1);
    ASSERT_FALSE(DriveSlots[1].ReadOnly);
    EXPECT_EQ(DriveSlots[1].Tracks, 3u);
    std::memset(TrackBuffer, 0x5A, RawTrackSize);
    ASSERT_EQ(WriteFormattedTrack(1, 1, 0), FormatWritten);
    CloseDiskImage(1);
    const std::string bytes = ReadFile(name);
    ASSERT_EQ(bytes.size(), DiskHeaderSize + 4 * RawTrackSize);
    EXPECT_EQ(bytes.substr(0, DiskHeaderSize), Header(2, 3));
    EXPECT_EQ(bytes.substr(DiskHeaderSize, RawTrackSize), Track(0, 0));
    EXPECT_EQ(bytes.substr(DiskHeaderSize + 2 * RawTrackSize, RawTrackSize),
              std::string(RawTrackSize, '\xA5'));
    EXPECT_EQ(bytes.substr(DiskHeaderSize + 3 * RawTrackSize), std::string(RawTrackSize, '\x5A'));
}

// The layout is read again from the file's start wherever the drive's stream stands: here at a
// track whose bytes begin as an HFE image does.
TEST_F(DiskImageTest, UnprotectReadsTheLayoutAgainWhereverTheDrivesStreamStands) {
    const std::string name = dir / "grown.dsk";
    std::string track = Track(0, 1);
    track.replace(0, 8, "HXCPICFE");
    WriteFile(name, Header(1, 2) + Track(0, 0) + track);
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    CaptureStdout([&] { ASSERT_TRUE(OpenDiskImage(name.c_str(), 1)); });
    ReadTrack(1, 0, 1);
    std::memset(TrackBuffer, 0xA5, RawTrackSize);
    ASSERT_EQ(WriteFormattedTrack(0, 1, 0), FormatWritten);
    CloseDiskImage(0);

    UnprotectDiskImage(1);
    ASSERT_FALSE(DriveSlots[1].ReadOnly);
    EXPECT_EQ(DriveSlots[1].Sides, 2u);
    ASSERT_EQ(WriteFormattedTrack(1, 0, 0), FormatWritten);
    CloseDiskImage(1);
    EXPECT_EQ(ReadFile(name).substr(0, DiskHeaderSize), Header(2, 2));
}

// A drive whose first unprotect found no disk image in the file stays read-only; unprotected
// again once the file is an image again, it takes the layout the file has then.
TEST_F(DiskImageTest, ASecondUnprotectReadsTheLayoutAgainToo) {
    const std::string name = dir / "replaced.dsk";
    WriteFile(name, Header(1, 1) + Track(0, 0));
    ASSERT_TRUE(OpenDiskImage(name.c_str(), 0));
    CaptureStdout([&] { ASSERT_TRUE(OpenDiskImage(name.c_str(), 1)); });
    CloseDiskImage(0);
    // Another program writes the file in place: first a header that is none, then a grown image.
    const auto overwrite = [&](const std::string& bytes) {
        FILE* f = std::fopen(name.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    };
    overwrite("JUNKJUNK");
    CaptureStdout([&] { UnprotectDiskImage(1); });
    ASSERT_TRUE(DriveSlots[1].ReadOnly);
    overwrite(Header(2, 1) + Track(0, 0) + Track(1, 0));
    UnprotectDiskImage(1);
    ASSERT_FALSE(DriveSlots[1].ReadOnly);
    EXPECT_EQ(DriveSlots[1].Sides, 2u);
    ASSERT_EQ(WriteFormattedTrack(1, 0, 0), FormatWritten);
    CloseDiskImage(1);
    const std::string bytes = ReadFile(name);
    EXPECT_EQ(bytes.substr(0, DiskHeaderSize), Header(2, 1));
    EXPECT_EQ(bytes.substr(DiskHeaderSize + RawTrackSize), Track(1, 0));
}

TEST_F(DiskImageTest, RealImagesOpen) {
    REQUIRE_MEDIA_FILE(sedoric, "disks/sedoric40_system.dsk");
    REQUIRE_MEDIA_FILE(jasmin, "disks/ftdos32_jasmin_system.dsk");
    // Copies, so nothing can ever write to the shared media.
    std::filesystem::copy_file(sedoric, dir / "s.dsk");
    std::filesystem::copy_file(jasmin, dir / "j.dsk");
    ASSERT_TRUE(OpenDiskImage((dir / "s.dsk").c_str(), 0));
    EXPECT_EQ(DriveSlots[0].Sides, 2u);
    EXPECT_EQ(DriveSlots[0].Tracks, 80u);
    ASSERT_TRUE(OpenDiskImage((dir / "j.dsk").c_str(), 1));
    EXPECT_EQ(DriveSlots[1].Tracks, 41u);
    // The last track of side 1 is the end of the file.
    EXPECT_EQ(std::filesystem::file_size(dir / "s.dsk"), TrackOffset(80, 1, 80));
}

} // namespace
