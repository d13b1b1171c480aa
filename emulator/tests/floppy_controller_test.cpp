// The WD17xx core and its Microdisc, Jasmin and Telestrat boards, driven through their page-3
// registers on small hand-made tracks.
#include "devices/floppy_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board/machine_wiring.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "devices/via.h"
#include "disk_tracks.h"
#include "media/settings.h"
#include "media_test_support.h"

using disk_test::MakeTrack;
using disk_test::SectorData;
using disk_test::SectorLayout;
using disk_test::StandardTrack;
using disk_test::Track;
using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

// The board a test runs on. Configure turns it into the Jasmin and Telestrat settings flags;
// Microdisc is the case with neither set. The Telestrat uses the Microdisc's register block, so
// the register helpers below only tell Jasmin from the rest.
enum class Kind { Microdisc, Jasmin, Telestrat };

// Drives the controller through its registers without running a CPU. Time does not pass by itself
// here: where a test needs a delayed interrupt it calls MediaEventExpired() by hand. The
// controller, drive slots, settings and track buffer are globals, which is why SetUp and TearDown
// bring them back to a known state around a test.
class FloppyTest : public ::testing::Test {
  protected:
    void SetUp() override { Configure(Kind::Microdisc); }
    void TearDown() override {
        // The images are closed here because dir, a member, is destroyed after TearDown and takes
        // the files' directory with it.
        for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
        PendingRequests = 0;
    }

    // Sets up one board from scratch. SetUp calls it for the Microdisc, and a test for another
    // board calls it again, so it has to undo what the first call left: images are closed, the
    // settings start from their defaults and memory is cleared. The settings are filled in before
    // WireMachine(); a test that changes a drive flag afterwards runs WireMachine() again.
    void Configure(Kind kind) {
        for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
        Settings = SettingsRecord{};
        Settings.DiskControllerPresent = true;
        Settings.Jasmin = kind == Kind::Jasmin;
        Settings.Telestrat = kind == Kind::Telestrat;
        Settings.Drive[0] = Settings.Drive[1] = true;
        WireMachine();
        std::memset(MemoryImage, 0, 0x10000);
        EpromBase = 0xE000;
        PendingRequests = 0;
        CycleBudget = 20000;
        SchedulerState = {CountdownIdle, 20000, 20000, 0};
        // With both VIA timers idle, the media countdown is the one the tests look at.
        ViaState.T1Countdown = ViaState.T2Countdown = CountdownIdle;
        FloppyControllerReset();
    }

    // First address of the four WD17xx registers. Register 0 is the status on a read and the
    // command on a write, 1 the track, 2 the sector and 3 the data.
    uint16_t Block() const { return Settings.Jasmin ? 0x03F4 : 0x0310; }
    uint8_t Read(int reg) {
        return Settings.Jasmin ? JasminRead(static_cast<uint16_t>(Block() + reg))
                               : MicrodiscRead(static_cast<uint16_t>(Block() + reg));
    }
    void Write(int reg, uint8_t value) {
        if (Settings.Jasmin)
            JasminWrite(static_cast<uint16_t>(Block() + reg), value);
        else
            MicrodiscWrite(static_cast<uint16_t>(Block() + reg), value);
    }
    // Reading the status has side effects: it clears INTRQ and the interrupt line, and it moves a
    // multiple-sector command out of its pause. Check IntrqShown() and Line() before calling this.
    uint8_t Status() { return Read(0); }
    // The request bits are active low: bit 7 is clear, giving 0x7F, while the request is on. This
    // and IntrqShown() read Microdisc addresses, so the Jasmin tests watch Line() and EventPending
    // instead.
    bool Drq() { return MicrodiscRead(0x0318) == 0x7F; }
    bool IntrqShown() { return MicrodiscRead(0x0314) == 0x7F; }
    // The interrupt as the CPU would see it, which is not the same as INTRQ: on the Microdisc
    // INTRQ can be on while the line stays off because the control register has interrupts
    // disabled.
    bool Line() { return (PendingRequests & IrqDisk) != 0; }

    // An image of side-0 tracks (and side-1 tracks) in the drive, the controller reset on it.
    std::string Insert(int drive, const std::vector<Track>& side0, const std::vector<Track>& side1 = {},
                       const std::string& name = "d.dsk") {
        // The drive number goes at the end of the name, so "d.dsk" in drive 1 is the file "d.dsk1"
        // and two drives never share a file.
        const std::string path = dir / (name + std::to_string(drive));
        std::filesystem::remove(path); // a protected one of an earlier case is read-only
        WriteFile(path, disk_test::ImageBytes(side0, side1));
        // A test that looks at the track under the head straight away follows this with
        // FloppyControllerReset() or FloppyControllerResume(), which load it.
        EXPECT_TRUE(OpenDiskImage(path.c_str(), drive));
        return path;
    }

    // The target goes into the data register first, because command 0x10 takes it from there. On
    // the Microdisc this leaves INTRQ on until the status is read.
    void Seek(uint8_t track) {
        Write(3, track);
        Write(0, 0x10);
    }

    // Reads the data register while the Microdisc shows DRQ.
    std::vector<uint8_t> ReadWhileDrq() {
        std::vector<uint8_t> out;
        // The guard is well above the 6400 bytes of a raw track, so a DRQ that never drops ends in
        // a wrong size and not in an endless loop.
        for (int guard = 0; guard < 20000 && Drq(); ++guard) out.push_back(Read(3));
        return out;
    }
    // Leaves the status unread, so the caller can still check how the command ended. A sector that
    // is not found gives one byte and not none: DRQ comes with the command, and the search happens
    // at the first data access.
    std::vector<uint8_t> ReadSector(uint8_t sector, uint8_t command = 0x80) {
        Write(2, sector);
        Write(0, command);
        return ReadWhileDrq();
    }
    // Does not look at DRQ, so the caller has to send exactly as many bytes as the transfer takes.
    void WriteBytes(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) Write(3, b);
    }

    TempDir dir;
};

// The data in a standard track depends on its track, side and sector (track * 16 + sector, plus
// 128 on side 1), so a read from the wrong place shows up as wrong data.
std::vector<Track> Tracks(int count, uint8_t side = 0) {
    std::vector<Track> tracks;
    for (int t = 0; t < count; ++t) tracks.push_back(StandardTrack(static_cast<uint8_t>(t), side));
    return tracks;
}

// Checks the CRC helper of the tests themselves against known values, since later tests use it to
// judge the CRC bytes the controller writes.
TEST(FloppyCrc, MatchesTheMarksOfRealDisks) {
    // The ID fields of track 0 sectors 1 and 2 as every visible Oric disk carries them.
    EXPECT_EQ(disk_test::Crc(0xFFFF, {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 1, 1}), 0xFA0C);
    EXPECT_EQ(disk_test::Crc(0xFFFF, {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 2, 1}), 0xAF5F);
    // The CRC after the data mark alone, before the first data byte goes in.
    EXPECT_EQ(disk_test::Crc(0xFFFF, {0xA1, 0xA1, 0xA1, 0xFB}), 0xE295);
}

TEST_F(FloppyTest, ResetLoadsTrackZeroAndMapsTheEprom) {
    Insert(0, Tracks(2));
    // A stale control value that the reset has to clear; 0x86 would otherwise stand for the BASIC
    // ROM mapping.
    MemoryImage[0x0314] = 0x86;
    FloppyControllerReset();
    EXPECT_EQ(UpperReadOffset, EpromOffset);
    EXPECT_EQ(RomThreshold, 0xE000u);
    EXPECT_EQ(MemoryImage[0x0314], 0);
    EXPECT_FALSE(Drq());
    EXPECT_EQ(std::memcmp(TrackBuffer, StandardTrack(0, 0).data(), RawTrackSize), 0);
}

// The size byte says how many bytes a sector holds; CRC bytes are never looked at.
TEST_F(FloppyTest, SeekThenReadSectorReturnsTheSizeBytesSays) {
    std::vector<Track> tracks = Tracks(6);
    // The fourth number is the size byte, and a sector holds 128 << size bytes: 128, 512, 256 and
    // 1024 here. The mixed sizes make a fixed 256-byte transfer fail.
    const std::vector<SectorLayout> layouts = {
        {5, 0, 1, 0, 0x10}, {5, 0, 2, 2, 0x20}, {5, 0, 3, 1, 0x30, true, true}, {5, 0, 4, 3, 0x40}};
    tracks[5] = MakeTrack(layouts);
    Insert(0, tracks);
    FloppyControllerReset();
    Seek(5);
    // The track 0 bit (0x04) is clear because the head is on track 5.
    EXPECT_EQ(Status(), 0x00);
    EXPECT_EQ(Read(1), 5);
    for (const SectorLayout& s : layouts) {
        SCOPED_TRACE(static_cast<int>(s.sector));
        EXPECT_EQ(ReadSector(s.sector), SectorData(s));
        EXPECT_EQ(Status(), 0x00);
        EXPECT_FALSE(FloppyController.TransferActive);
    }
}

TEST_F(FloppyTest, TheSameSectorTwiceIsFoundOnTheSecondPass) {
    Insert(0, Tracks(4));
    FloppyControllerReset();
    Seek(3);
    const std::vector<uint8_t> first = ReadSector(9);
    // After a full read the index rests just behind the data, so the second search starts past
    // sector 9 and has to wrap round the end of the track to find it again.
    const uint32_t after = FloppyController.BufferIndex;
    EXPECT_EQ(ReadSector(9), first);
    EXPECT_EQ(first, SectorData({3, 0, 9, 1, 3 * 16 + 9}));
    EXPECT_EQ(FloppyController.BufferIndex, after);
}

TEST_F(FloppyTest, SectorsThatAreNotThereEndWithRecordNotFound) {
    // The track register is 2 and sector 3 is asked for, so each row breaks one condition of the
    // search. In the second row the ID says side 0 while the control register selects side 1.
    struct Case {
        const char* name;
        std::vector<SectorLayout> track; // physical track 2
        uint8_t side;
    } cases[] = {
        {"wrong track byte", {{4, 0, 3, 1, 1}}, 0},
        {"wrong side byte", {{2, 0, 3, 1, 1}}, 1},
        {"no such sector", {{2, 0, 4, 1, 1}}, 0},
        {"ID without a data field", {{2, 0, 3, 1, 1, false}}, 0},
        {"only three zeros before the ID", {{2, 0, 3, 1, 1, true, false, 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tracks 0 and 1 are plain gap bytes, and the same three tracks serve for both sides, so
        // the row that selects side 1 finds the same ID there.
        const std::vector<Track> tracks = {Track(RawTrackSize, 0x4E), Track(RawTrackSize, 0x4E),
                                           MakeTrack(c.track)};
        Insert(0, tracks, tracks, std::string("nf") + c.name);
        FloppyControllerReset();
        // Bit 4 of the control register selects the side.
        MicrodiscWrite(0x0314, static_cast<uint8_t>(c.side << 4));
        Seek(2);
        Read(0);                                // the seek's INTRQ
        EXPECT_TRUE(ReadSector(3).size() == 1); // the access that searched
        EXPECT_EQ(Status(), 0x10);
        EXPECT_FALSE(Drq());
        EXPECT_FALSE(FloppyController.TransferActive);
    }
}

TEST_F(FloppyTest, NotFoundRaisesIntrqAtOnce) {
    Insert(0, Tracks(1));
    FloppyControllerReset();
    // Interrupts are enabled, the setting under which a completed transfer shows INTRQ late. A
    // failed search must not take that delay, which is why the media countdown is still idle at
    // the end.
    MicrodiscWrite(0x0314, 0x01);
    Write(2, 30);
    Write(0, 0x80);
    Read(3);
    EXPECT_TRUE(IntrqShown());
    EXPECT_TRUE(Line());
    EXPECT_EQ(SchedulerState.MediaCountdown, CountdownIdle);
}

// Whatever the size byte says, no transfer leaves the 6400-byte track buffer.
TEST_F(FloppyTest, TransfersEndAtTheEndOfTheTrackBuffer) {
    struct Case {
        const char* name;
        // The size 0xFF row has 3000 bytes left, more than the largest regular sector of 1024.
        // Cutting the size byte down to two bits would end the transfer after 1024 bytes and fail
        // the size check.
        uint8_t size;
        size_t dataStart; // index of the first data byte
    } cases[] = {
        {"1024 bytes with 100 left", 3, RawTrackSize - 100},
        {"size byte 0xFF", 0xFF, RawTrackSize - 3000},
        {"data mark as the last byte", 1, RawTrackSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track t(RawTrackSize, 0x4E);
        // The track is built backwards from the data. For dataStart 6300 the ID's track byte is at
        // 6260, the twelve zeros at 6244 to 6255, the A1 and FE marks at 6256 to 6259 and the data
        // mark at 6299. The data mark has no A1 bytes in front of it, and the search accepts it
        // like that.
        const size_t id = c.dataStart - 40; // the ID's track byte
        std::memset(t.data() + id - 16, 0, 12);
        const uint8_t mark[] = {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 1, c.size};
        std::memcpy(t.data() + id - 4, mark, sizeof mark);
        t[c.dataStart - 1] = 0xFB;
        // Each data byte is the low byte of its own index, so the last one read, 6399 & 0xFF =
        // 0xFF, shows that the transfer reached the end of the buffer.
        for (size_t i = c.dataStart; i < RawTrackSize; ++i) t[i] = static_cast<uint8_t>(i);
        const std::string path = Insert(0, {t}, {}, std::string("end") + std::to_string(c.size));
        FloppyControllerReset();
        const std::vector<uint8_t> got = ReadSector(1);
        // With the data mark as the last byte nothing fits, but the access that did the search
        // still returns one byte.
        EXPECT_EQ(got.size(), std::max<size_t>(RawTrackSize - c.dataStart, 1));
        if (c.dataStart < RawTrackSize) {
            EXPECT_EQ(got.back(), static_cast<uint8_t>(RawTrackSize - 1));
        }
        EXPECT_EQ(Status(), 0x10);
        EXPECT_FALSE(FloppyController.TransferActive);

        // Writing stops there too; what fitted is written back.
        Write(2, 1);
        Write(0, 0xA0);
        // The bound of 5000 is above the 3000 bytes of the longest row, so DRQ going off is what
        // ends the loop.
        for (int i = 0; i < 5000 && Drq(); ++i) Write(3, 0xEE);
        EXPECT_EQ(Status(), 0x10);
        if (c.dataStart < RawTrackSize) {
            const std::string bytes = ReadFile(path);
            // The last byte of the track is data: there is no room left for a CRC. The byte before
            // the data is still the mark, so the write started at the right place.
            EXPECT_EQ(static_cast<uint8_t>(bytes[DiskHeaderSize + RawTrackSize - 1]), 0xEE);
            EXPECT_EQ(static_cast<uint8_t>(bytes[DiskHeaderSize + c.dataStart - 1]), 0xFB);
        }
    }
}

TEST_F(FloppyTest, ReadAddressGivesTheNextIdAndPutsItsTrackInTheSectorRegister) {
    const std::string path = Insert(0, Tracks(8));
    FloppyControllerReset();
    Seek(7);
    // No sector is named in the command. Each read address goes on from where the last one
    // stopped, so three in a row give sectors 1, 2 and 3.
    for (uint8_t sector : {1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(sector));
        Write(0, 0xC0);
        const std::vector<uint8_t> id = ReadWhileDrq();
        // StandardTrack writes placeholder CRC bytes.
        EXPECT_EQ(id, (std::vector<uint8_t>{7, 0, sector, 1, 0xF7, 0xF7}));
        // The sector register takes the track byte of the ID, which is 7 for all three sectors.
        EXPECT_EQ(Read(2), 7);
        EXPECT_EQ(Status(), 0x00);
    }
    // A store into the data register during a read address never reaches the disk.
    const std::string before = ReadFile(path);
    Write(0, 0xC0);
    for (int i = 0; i < 6; ++i) Write(3, 0x99);
    EXPECT_EQ(ReadFile(path), before);
    // The track byte in the ID of sector 4, the one this last command passed: 80 bytes of lead-in,
    // three sectors of 358 bytes, then twelve zeros and four mark bytes, which makes 1170. A
    // stored 0x99 would show here.
    EXPECT_EQ(TrackBuffer[80 + 3 * 358 + 16], 7);
}

TEST_F(FloppyTest, ReadTrackHandsOverTheWholeRawTrack) {
    Insert(0, Tracks(2));
    FloppyControllerReset();
    Write(0, 0xE0);
    // Busy (0x01) and DRQ (0x02) are already on before the first byte is taken.
    EXPECT_EQ(Status(), 0x83);
    const std::vector<uint8_t> raw = ReadWhileDrq();
    EXPECT_EQ(raw, StandardTrack(0, 0));
    EXPECT_EQ(Status(), 0x00);
}

// The write-track stream of a formatting program: 0xF5 marks with the CRC preset, 0xF6 the
// index mark, 0xF7 the two CRC bytes.
std::vector<uint8_t> FormatStream(uint8_t track, uint8_t side, int sectors, uint8_t fill) {
    std::vector<uint8_t> s(60, 0x4E);
    s.insert(s.end(), 12, 0x00);
    s.insert(s.end(), {0xF6, 0xF6, 0xF6, 0xFC});
    s.insert(s.end(), 50, 0x4E);
    for (int n = 1; n <= sectors; ++n) {
        s.insert(s.end(), 12, 0x00);
        s.insert(s.end(), {0xF5, 0xF5, 0xF5, 0xFE, track, side, static_cast<uint8_t>(n), 1, 0xF7});
        s.insert(s.end(), 22, 0x4E);
        s.insert(s.end(), 12, 0x00);
        s.insert(s.end(), {0xF5, 0xF5, 0xF5, 0xFB});
        // 0xF5 to 0xF7 are marks in a write-track stream: the data stays below them.
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<uint8_t>((fill + n + i) % 0xF5));
        s.push_back(0xF7);
        s.insert(s.end(), 40, 0x4E);
    }
    return s;
}

TEST_F(FloppyTest, WriteTrackTranslatesMarksAndWritesItsCrc) {
    const std::string path = Insert(0, Tracks(6));
    FloppyControllerReset();
    Seek(5);
    Write(0, 0xF0);
    EXPECT_EQ(Status(), 0x03);
    std::vector<uint8_t> stream(12, 0x00);
    stream.insert(stream.end(), {0xF5, 0xF5, 0xF5, 0xFE, 5, 0, 3, 1, 0xF7, 0xF6});
    // Counts bytes on the track, not bytes sent. The 22 stream bytes make 23 on the track because
    // of the one 0xF7, so 6377 gap bytes follow. Counting the stream would send one byte too many.
    size_t fed = 0;
    for (uint8_t b : stream) {
        Write(3, b);
        fed += b == 0xF7 ? 2 : 1;
    }
    for (; fed < RawTrackSize; ++fed) Write(3, 0x4E);
    EXPECT_FALSE(FloppyController.WriteTrackActive);
    EXPECT_EQ(Status(), 0x00);
    // The CRC covers all three A1 bytes, starting from 0xFFFF, as well as the mark and the ID.
    const uint16_t crc = disk_test::Crc(0xFFFF, {0xA1, 0xA1, 0xA1, 0xFE, 5, 0, 3, 1});
    const std::vector<uint8_t> expected = {
        0xA1, 0xA1, 0xA1, 0xFE, 5, 0, 3, 1, static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc), 0xC2};
    const std::string bytes = ReadFile(path);
    const size_t at = DiskHeaderSize + 5 * RawTrackSize;
    // The translated bytes start behind the twelve zeros: 0xF5 has become 0xA1, 0xF7 the CRC with
    // its high byte first, and 0xF6 has become 0xC2.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + at + 12, bytes.begin() + at + 12 + 11), expected);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + RawTrackSize - 1]), 0x4E);
    // Formatting a track that is already there must not make the image longer.
    EXPECT_EQ(bytes.size(), DiskHeaderSize + 6 * RawTrackSize);
}

TEST_F(FloppyTest, WriteTrackEndsAfter6400BytesEvenInACrc) {
    Insert(0, Tracks(1));
    FloppyControllerReset();
    Write(0, 0xF0);
    // One byte short of a full track, so the next one is the last that fits.
    for (size_t i = 0; i < RawTrackSize - 1; ++i) Write(3, 0x4E);
    Write(3, 0xF7); // room for its high byte only
    EXPECT_FALSE(FloppyController.WriteTrackActive);
    EXPECT_EQ(Status(), 0x00);
    // If the index wrapped or the command were still active, this byte would land at the start of
    // the track.
    Write(3, 0x11); // nothing more goes into the track
    EXPECT_EQ(TrackBuffer[0], 0x4E);
}

// A new image, formatted side 0 then side 1 through the write-track path, reads back every
// sector it was given.
TEST_F(FloppyTest, NewImageFormattedByWriteTrackReadsBack) {
    // NewDiskImage() takes no path and creates its file in the working directory, so the test
    // moves into its own temporary one first.
    media_test::WorkingDir cwd(dir.path());
    ASSERT_TRUE(NewDiskImage(0));
    FloppyControllerReset();
    const int tracks = 3;
    for (uint8_t side = 0; side < 2; ++side) {
        MicrodiscWrite(0x0314, static_cast<uint8_t>(side << 4));
        for (uint8_t t = 0; t < tracks; ++t) {
            Seek(t);
            Write(0, 0xF0);
            // The fill differs by track and side, so a track written to the wrong place does not
            // pass for the right one.
            const std::vector<uint8_t> stream = FormatStream(t, side, 17, static_cast<uint8_t>(t * 7 + side));
            size_t fed = 0;
            for (uint8_t b : stream) {
                Write(3, b);
                fed += b == 0xF7 ? 2 : 1;
            }
            for (; fed < RawTrackSize; ++fed) Write(3, 0x4E);
            ASSERT_EQ(Status(), 0x00);
        }
    }
    // The image has taken its geometry from what was formatted.
    EXPECT_EQ(DriveSlots[0].Sides, 2u);
    EXPECT_EQ(DriveSlots[0].Tracks, 3u);
    // Read back from the reopened file, so nothing comes from the buffer.
    ASSERT_TRUE(OpenDiskImage("________.dsk", 0));
    for (uint8_t side = 0; side < 2; ++side) {
        MicrodiscWrite(0x0314, static_cast<uint8_t>(side << 4));
        for (uint8_t t = 0; t < tracks; ++t) {
            Seek(t);
            for (uint8_t n = 1; n <= 17; ++n) {
                std::vector<uint8_t> want(256);
                // The same formula as in FormatStream, with t * 7 + side as the fill. Track 2,
                // side 1, sector 17 starts with 14 + 1 + 17 = 32.
                for (int i = 0; i < 256; ++i) want[i] = static_cast<uint8_t>((t * 7 + side + n + i) % 0xF5);
                const std::vector<uint8_t> got = ReadSector(n);
                ASSERT_EQ(got.size(), want.size());
                ASSERT_EQ(got, want) << int(side) << "/" << int(t) << "/" << int(n);
            }
        }
    }
    // The data field's CRC is the one of the marks and the data.
    MicrodiscWrite(0x0314, 0);
    // The side is back at 0, so this loads track 0 of side 0, where the fill is 0 and sector 1
    // starts with the byte 1.
    Seek(0);
    Write(2, 1);
    Write(0, 0x80);
    ReadWhileDrq();
    std::vector<uint8_t> field = {0xA1, 0xA1, 0xA1, 0xFB};
    for (int i = 0; i < 256; ++i) field.push_back(static_cast<uint8_t>((1 + i) % 0xF5));
    const uint16_t crc = disk_test::Crc(0xFFFF, field);
    // After a complete read the buffer index points at the first CRC byte.
    EXPECT_EQ(TrackBuffer[FloppyController.BufferIndex], crc >> 8);
    EXPECT_EQ(TrackBuffer[FloppyController.BufferIndex + 1], crc & 0xFF);
}

TEST_F(FloppyTest, WriteSectorChangesOnlyItsTrackInTheImage) {
    const std::string path = Insert(0, Tracks(4));
    // Taken before the write, so the comparison below finds each byte of the file that changed.
    const std::string before = ReadFile(path);
    FloppyControllerReset();
    Seek(2);
    Write(2, 5);
    Write(0, 0xA0);
    std::vector<uint8_t> data(256);
    for (int i = 0; i < 256; ++i) data[i] = static_cast<uint8_t>(255 - i);
    WriteBytes(data);
    EXPECT_EQ(Status(), 0x00);
    EXPECT_FALSE(Drq());
    EXPECT_EQ(ReadSector(5), data);
    const std::string after = ReadFile(path);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) {
            // The image has one side, so track 2 takes up the 6400 bytes that start 12800 bytes
            // behind the header.
            ASSERT_GE(i, DiskHeaderSize + 2 * RawTrackSize) << i;
            ASSERT_LT(i, DiskHeaderSize + 3 * RawTrackSize) << i;
        }
    // The data field's CRC follows the data.
    std::vector<uint8_t> field = {0xA1, 0xA1, 0xA1, 0xFB};
    field.insert(field.end(), data.begin(), data.end());
    const uint16_t crc = disk_test::Crc(0xFFFF, field);
    // The standard track has placeholder CRC bytes here, so a match means that the write command
    // put the real ones in.
    EXPECT_EQ(TrackBuffer[FloppyController.BufferIndex], crc >> 8);
    EXPECT_EQ(TrackBuffer[FloppyController.BufferIndex + 1], crc & 0xFF);
}

TEST_F(FloppyTest, MultipleSectorWritePausesBetweenSectors) {
    Insert(0, Tracks(1));
    FloppyControllerReset();
    Write(2, 1);
    // 0xB0 is the write sector command 0xA0 with the multiple-sector bit 0x10.
    Write(0, 0xB0);
    WriteBytes(std::vector<uint8_t>(256, 0x5A));
    // The first status read after a full sector shows the pause: busy, no DRQ, and the sector
    // register still at 1. The next one shows DRQ again with sector 2 selected. A program that
    // polls can see the gap between the two.
    EXPECT_EQ(Status(), 0x81);
    EXPECT_EQ(Read(2), 1);
    EXPECT_EQ(Status(), 0x83);
    EXPECT_EQ(Read(2), 2);
    WriteBytes(std::vector<uint8_t>(256, 0xA5));
    // A multiple-sector command would go on with sector 3, so a forced interrupt ends it before
    // the read back.
    Write(0, 0xD0);
    EXPECT_EQ(ReadSector(1), std::vector<uint8_t>(256, 0x5A));
    EXPECT_EQ(ReadSector(2), std::vector<uint8_t>(256, 0xA5));
}

// With its interrupt enabled the Microdisc shows the end of a transfer 28 cycles late.
TEST_F(FloppyTest, EndOfTransferIntrqIsDelayedWhenInterruptsAreEnabled) {
    // Bit 0 of the control register enables the interrupt. Both values end with INTRQ shown; what
    // differs is whether it waits for the media event and whether it reaches the line.
    for (const uint8_t control : {0x00, 0x01}) {
        SCOPED_TRACE(static_cast<int>(control));
        Insert(0, Tracks(1));
        FloppyControllerReset();
        MicrodiscWrite(0x0314, control);
        Write(2, 4);
        Write(0, 0x80);
        ASSERT_EQ(ReadWhileDrq().size(), 256u);
        if (control & 1) {
            EXPECT_FALSE(IntrqShown());
            EXPECT_FALSE(Line());
            EXPECT_EQ(SchedulerState.MediaCountdown, FloppyInterruptDelay);
            // Stands in for the scheduler reaching the end of the countdown.
            MediaEventExpired();
            EXPECT_TRUE(Line());
        } else {
            EXPECT_FALSE(FloppyController.EventPending);
            EXPECT_FALSE(Line());
        }
        EXPECT_TRUE(IntrqShown());
        Read(0); // a status read clears INTRQ and the line
        EXPECT_FALSE(IntrqShown());
        EXPECT_FALSE(Line());
    }
}

TEST_F(FloppyTest, ControlRegisterChoosesMappingDriveSideAndInterrupt) {
    // Bit 0 enables the interrupt, bit 1 maps the BASIC ROM, bit 4 is the side, bits 5 and 6 are
    // the drive and bit 7 switches the EPROM off. So 0x31 is drive 1, side 1, and 0x61 is drive 3,
    // side 0. Bit 1 wins over bit 7: 0x02 and 0x86 both give the ROM. A read offset of 0 is RAM.
    struct Case {
        uint8_t control;
        uint32_t readOffset;
        uint32_t threshold;
        uint32_t drive;
        uint32_t side;
        bool line; // with INTRQ on
    } cases[] = {
        {0x04, EpromOffset, 0xE000, 0, 0, false}, {0x84, 0, 0xC000, 0, 0, false},
        {0x86, RomOffset, 0xC000, 0, 0, false},   {0x02, RomOffset, 0xC000, 0, 0, false},
        {0x31, EpromOffset, 0xE000, 1, 1, true},  {0x61, EpromOffset, 0xE000, 3, 0, true},
    };
    Insert(1, Tracks(1), Tracks(1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.control));
        FloppyControllerReset();
        Write(0, 0xD0); // INTRQ on
        // INTRQ is already on when the control register is written, so setting the enable bit has
        // to raise the line at once.
        MicrodiscWrite(0x0314, c.control);
        EXPECT_EQ(UpperReadOffset, c.readOffset);
        EXPECT_EQ(RomThreshold, c.threshold);
        EXPECT_EQ(FloppyController.Drive, c.drive);
        EXPECT_EQ(FloppyController.Side, c.side);
        EXPECT_EQ(CurrentDrive, static_cast<int>(c.drive));
        EXPECT_EQ(Line(), c.line);
    }
    // Drive 1, side 1: the side-1 track of drive 1 is under the head.
    MicrodiscWrite(0x0314, 0x31);
    EXPECT_EQ(std::memcmp(TrackBuffer, StandardTrack(0, 1).data(), RawTrackSize), 0);
}

TEST_F(FloppyTest, TelestratControlRegisterMapsNothing) {
    Configure(Kind::Telestrat);
    MapTelestratBank(7);
    // On the Telestrat the upper memory follows the bank chosen by MapTelestratBank(). The same
    // control values that remap a Microdisc must leave this offset as it is.
    const uint32_t offset = UpperReadOffset;
    for (const uint8_t control : {0x04, 0x84, 0x86}) {
        MicrodiscWrite(0x0314, control);
        EXPECT_EQ(UpperReadOffset, offset);
    }
}

TEST_F(FloppyTest, StepCommandsMoveTheTrackRegisterAndReportTheDrive) {
    // One row per board, drive state and command sequence. The status bits are 0x04 for track 0,
    // 0x40 for a read-only or missing image and 0x20 for a drive that is off or, on the Jasmin, a
    // head not loaded by command bit 0x08. The Telestrat with its drive off stays busy, 0x01,
    // though its track register has already moved.
    struct Case {
        const char* name;
        Kind kind;
        int image; // 0 none, 1 writable, 2 read-only
        bool enabled;
        uint8_t startTrack;
        // The update bit 0x10 of the step commands makes no difference here: 0x40 and 0x50 both
        // step in. 0x20 and 0x30 repeat the last direction, so after 0x60 from track 4 the
        // register goes 3, 2, 1.
        std::vector<uint8_t> commands;
        uint8_t track;
        uint8_t status;
        bool intrq;
    } cases[] = {
        {"restore", Kind::Microdisc, 1, true, 9, {0x00}, 0, 0x04, true},
        {"seek", Kind::Microdisc, 1, true, 0, {0x10}, 3, 0x00, true},
        {"step in twice", Kind::Microdisc, 1, true, 4, {0x40, 0x50}, 6, 0x00, true},
        {"step keeps the way", Kind::Microdisc, 1, true, 4, {0x60, 0x20, 0x30}, 1, 0x00, true},
        {"step out below 0 wraps", Kind::Microdisc, 1, true, 0, {0x60}, 255, 0x00, true},
        {"read-only image", Kind::Microdisc, 2, true, 9, {0x00}, 0, 0x44, true},
        {"no image", Kind::Microdisc, 0, true, 1, {0x10}, 3, 0x40, true},
        {"drive off", Kind::Microdisc, 1, false, 1, {0x10}, 3, 0x20, true},
        {"Jasmin head unloaded", Kind::Jasmin, 1, true, 9, {0x00}, 0, 0x24, false},
        {"Jasmin head loaded", Kind::Jasmin, 1, true, 9, {0x08}, 0, 0x04, false},
        {"Jasmin drive off", Kind::Jasmin, 1, false, 1, {0x10}, 3, 0x20, false},
        {"Telestrat drive off stalls", Kind::Telestrat, 1, false, 1, {0x10}, 3, 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configure(c.kind);
        Settings.Drive[0] = c.enabled;
        // Configure() wired the machine with both drives on, so it is wired again with the drive
        // flag of this row.
        WireMachine();
        if (c.image) Insert(0, Tracks(10));
        if (c.image == 2) ProtectDiskImage(0);
        FloppyControllerReset();
        Write(1, c.startTrack);
        // The target for the seek rows; restore and the steps do not use it.
        Write(3, 3);
        for (uint8_t command : c.commands) Write(0, command);
        EXPECT_EQ(Read(1), c.track);
        if (c.kind != Kind::Jasmin) {
            // Comes before the status check, because reading the status would clear INTRQ.
            EXPECT_EQ(IntrqShown(), c.intrq);
        }
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(FloppyController.Stalled, c.kind == Kind::Telestrat);
        // Leaves out the row that wraps to track 255, which the ten-track image does not have, and
        // the rows without a usable disk.
        if (c.image && c.enabled && c.track < 10) {
            EXPECT_EQ(std::memcmp(TrackBuffer, StandardTrack(c.track, 0).data(), RawTrackSize), 0);
        }
    }
}

TEST_F(FloppyTest, SectorCommandOnAnEmptyDriveWaitsForADisk) {
    FloppyControllerReset();
    Write(2, 2);
    Write(0, 0x80);
    // The command stays busy and gives no error, so the program simply waits. The resume below
    // picks up this same command, with sector 2 still selected, and no new command is written.
    EXPECT_EQ(Status(), 0x01);
    EXPECT_TRUE(FloppyController.Stalled);
    EXPECT_FALSE(Drq());
    Insert(0, Tracks(1));
    FloppyControllerResume(); // the menu closes
    EXPECT_FALSE(FloppyController.Stalled);
    EXPECT_EQ(ReadWhileDrq(), SectorData({0, 0, 2, 1, 2}));
    EXPECT_EQ(Status(), 0x00);
    // A forced interrupt gives a waiting command up.
    CloseDiskImage(0);
    Write(0, 0x80);
    Write(0, 0xD0);
    EXPECT_TRUE(IntrqShown());
    EXPECT_EQ(Status(), 0x00);
    EXPECT_FALSE(FloppyController.Stalled);
}

// A disk in the slot of a drive the settings leave out (given on the command line with
// DriveA=no) is never read or written: its track is empty wherever the head goes, sector
// commands wait as on an empty drive, and a snapshot's restore finds the same empty track
// (it used to read the track under the head from the disk, which the running machine never had).
TEST_F(FloppyTest, ADriveLeftOutReadsAndWritesNothingOfItsDisk) {
    // The track buffer is filled with zeros when the drive gives nothing, so one nonzero byte
    // means that the disk was read.
    const auto empty = [] {
        return std::all_of(TrackBuffer, TrackBuffer + RawTrackSize, [](uint8_t b) { return b == 0; });
    };
    for (const Kind kind : {Kind::Microdisc, Kind::Jasmin}) {
        SCOPED_TRACE(kind == Kind::Jasmin ? "Jasmin" : "Microdisc");
        Configure(kind);
        Settings.Drive[0] = false;
        WireMachine();
        const std::string path = Insert(0, Tracks(4));
        const std::string before = ReadFile(path);
        FloppyControllerReset();
        EXPECT_TRUE(empty()) << "the reset read track 0";
        Seek(2);
        EXPECT_EQ(Status(), 0x20);
        EXPECT_TRUE(empty());
        Write(0, 0xF0); // write track: refused after its 6400 bytes
        for (size_t i = 0; i < RawTrackSize; ++i) Write(3, 0x4E);
        EXPECT_EQ(Status(), 0x40);
        EXPECT_EQ(ReadFile(path), before);
        Write(2, 1);
        Write(0, 0x80);
        EXPECT_EQ(Status(), 0x01);
        EXPECT_TRUE(FloppyController.Stalled);
        uint8_t saved[FloppySnapshotSize];
        // Saved while the sector command is still waiting with the head on track 2, the track a
        // restore would wrongly load.
        FloppyControllerSaveState(saved);
        FloppyControllerRestoreState(saved);
        EXPECT_TRUE(empty()) << "the restore read track 2";
    }
}

TEST_F(FloppyTest, ResumeShowsTheDiskNowInTheDrive) {
    Insert(0, Tracks(1));
    FloppyControllerReset();
    // The new name keeps the first disk's file apart from this one. Without the resume the buffer
    // would still hold the old track, where sector 9 exists.
    Insert(0, {StandardTrack(0, 0, 5)}, {}, "other");
    FloppyControllerResume();
    Write(2, 9);
    Write(0, 0x80);
    Read(3);
    EXPECT_EQ(Status(), 0x10); // the new disk has five sectors
}

TEST_F(FloppyTest, ReadOnlyImageIsNeverWritten) {
    const std::string path = Insert(0, Tracks(2));
    ProtectDiskImage(0);
    const std::string before = ReadFile(path);
    FloppyControllerReset();
    Write(2, 1);
    Write(0, 0xA0);
    // The write is refused at the first data byte, not when the command is given.
    Write(3, 0x99);
    EXPECT_TRUE(IntrqShown());
    EXPECT_EQ(Status(), 0x40);
    // Write track: refused after its 6400 bytes, and the track still reads as before.
    Write(0, 0xF0);
    for (size_t i = 0; i < RawTrackSize; ++i) Write(3, 0x00);
    EXPECT_EQ(Status(), 0x40);
    // The zeros sent by the write track must not stay in the buffer either, or this sector would
    // be gone.
    EXPECT_EQ(ReadSector(3), SectorData({0, 0, 3, 1, 3}));
    EXPECT_EQ(ReadFile(path), before);
}

// A write the host refuses is a write fault, and the changed track is not lost: it is what
// the drive shows, and it reaches the file once the host takes it.
TEST_F(FloppyTest, HostWriteFailureIsAWriteFaultAndKeepsTheTrack) {
    const std::string path = Insert(0, Tracks(4));
    FloppyControllerReset();
    // The image turns read-only behind the drive's back.
    FILE* writable = DriveSlots[0].File;
    // The slot still counts as writable, so the controller tries to write and it is the host that
    // refuses. The original handle is kept, because the slot needs it back before the flush.
    DriveSlots[0].File = std::fopen(path.c_str(), "rb");
    Seek(1);
    Write(2, 2);
    Write(0, 0xA0);
    WriteBytes(std::vector<uint8_t>(256, 0x77));
    EXPECT_EQ(Status(), 0x20);
    EXPECT_TRUE(TrackChanged);
    // Leaves the track and comes back, which reloads the buffer. The new data has to come from the
    // kept copy, since the file still has the old contents.
    Seek(3);
    Seek(1);
    EXPECT_EQ(ReadSector(2), std::vector<uint8_t>(256, 0x77));
    EXPECT_EQ(ReadFile(path), disk_test::ImageBytes(Tracks(4)));

    // A formatted track the host refuses is a write fault too.
    Seek(3);
    Write(0, 0xF0);
    for (size_t i = 0; i < RawTrackSize; ++i) Write(3, 0x4E);
    EXPECT_EQ(Status(), 0x20);

    // The read-only handle belongs to the test and is closed here; the original goes back into the
    // slot, so the flush can write the kept tracks.
    std::fclose(DriveSlots[0].File);
    DriveSlots[0].File = writable;
    EXPECT_TRUE(FlushDiskImages());
    const std::string bytes = ReadFile(path);
    // Sector 2 of track 1: one track of 6400, the lead-in of 80, one sector of 358 and the 60
    // bytes in front of the data, which is 6898 bytes behind the header.
    const size_t sector2 = DiskHeaderSize + RawTrackSize + 80 + 358 + 60;
    EXPECT_EQ(bytes.substr(sector2, 256), std::string(256, '\x77'));
    EXPECT_EQ(bytes.substr(DiskHeaderSize + 3 * RawTrackSize, RawTrackSize),
              std::string(RawTrackSize, '\x4E'));
}

// Refused writes are kept for sixteen tracks; beyond that a write is refused before it
// changes anything.
TEST_F(FloppyTest, WritesAreRefusedOnceNoMoreRefusedTracksCanBeKept) {
    const std::string path = Insert(0, Tracks(20));
    FloppyControllerReset();
    FILE* writable = DriveSlots[0].File;
    DriveSlots[0].File = std::fopen(path.c_str(), "rb");
    // Sixteen different tracks with a refused write each, which uses up the room for kept tracks.
    for (uint8_t t = 0; t < 16; ++t) {
        Seek(t);
        Write(2, 1);
        Write(0, 0xA0);
        WriteBytes(std::vector<uint8_t>(256, t));
        ASSERT_EQ(Status(), 0x20);
    }
    Seek(16);
    Write(2, 1);
    Write(0, 0xA0);
    // The seventeenth track is refused at its first byte. The status is the same write fault as
    // before, but this time the transfer ends and the sector keeps its old data.
    Write(3, 0xEE);
    EXPECT_EQ(Status(), 0x20);
    EXPECT_FALSE(FloppyController.TransferActive);
    // 16 * 16 + 1 = 257 does not fit a byte, so the fill of this sector is 1.
    EXPECT_EQ(ReadSector(1), SectorData({16, 0, 1, 1, static_cast<uint8_t>(16 * 16 + 1)}));
    std::fclose(DriveSlots[0].File);
    DriveSlots[0].File = writable;
    EXPECT_TRUE(FlushDiskImages());
    // Reopened so that the sectors come from the file and not from the kept copies.
    ASSERT_TRUE(OpenDiskImage(path.c_str(), 0));
    for (uint8_t t = 0; t < 16; ++t) {
        Seek(t);
        ASSERT_EQ(ReadSector(1), std::vector<uint8_t>(256, t)) << int(t);
    }
}

TEST_F(FloppyTest, JasminDataRequestIsItsInterrupt28CyclesLater) {
    Configure(Kind::Jasmin);
    Insert(0, Tracks(3), Tracks(3, 1));
    FloppyControllerReset();
    // The side has its own latch on the Jasmin, where the Microdisc uses a bit of its control
    // register.
    JasminWrite(0x03F8, 1); // side 1
    Write(3, 2);
    Write(0, 0x18); // seek, head loaded
    EXPECT_EQ(Status(), 0x00);
    Write(2, 4);
    Write(0, 0x80);
    std::vector<uint8_t> got;
    // One round per byte: the event is pending with the line off, its expiry raises the line, and
    // reading the data register drops the line and sets up the next event. After the last byte no
    // event follows, which ends the loop; the guard catches one that keeps coming.
    for (int guard = 0; guard < 1000 && FloppyController.EventPending; ++guard) {
        EXPECT_FALSE(Line());
        EXPECT_EQ(SchedulerState.MediaCountdown, FloppyInterruptDelay);
        MediaEventExpired();
        EXPECT_TRUE(Line());
        got.push_back(Read(3));
        EXPECT_FALSE(Line());
    }
    // The fill of side 1, track 2, sector 4 is 32 + 4 + 128 = 164.
    EXPECT_EQ(got, SectorData({2, 1, 4, 1, 2 * 16 + 4 + 128}));
    EXPECT_EQ(Status(), 0x00);
    EXPECT_FALSE(FloppyController.EventPending);
}

// A program that polls takes each byte before its interrupt: none comes afterwards.
TEST_F(FloppyTest, JasminBytesTakenBeforeTheirInterruptRaiseNone) {
    Configure(Kind::Jasmin);
    Insert(0, Tracks(1));
    FloppyControllerReset();
    Write(2, 1);
    Write(0, 0x80);
    for (int i = 0; i < 256; ++i) Read(3);
    EXPECT_EQ(Status(), 0x00);
    // Fires the media event although the bytes are gone; an event left over from the transfer
    // would raise the line here.
    MediaEventExpired();
    EXPECT_FALSE(Line());
}

TEST_F(FloppyTest, JasminMultipleSectorReadPausesBetweenSectors) {
    Configure(Kind::Jasmin);
    Insert(0, Tracks(1));
    FloppyControllerReset();
    // Sector 16 is the last but one of a standard track, so the command crosses one sector
    // boundary and the data of 17 follows.
    Write(2, 16);
    Write(0, 0x90);
    std::vector<uint8_t> got;
    for (int i = 0; i < 256; ++i) got.push_back(Read(3));
    // The first status read shows the pause without DRQ and the second one ends it. The pause
    // belongs to the WD17xx core, so the Jasmin shows the same pair as the Microdisc.
    EXPECT_EQ(Status(), 0x81);
    EXPECT_EQ(Status(), 0x83);
    for (int i = 0; i < 256; ++i) got.push_back(Read(3));
    std::vector<uint8_t> want = SectorData({0, 0, 16, 1, 16});
    const std::vector<uint8_t> next = SectorData({0, 0, 17, 1, 17});
    want.insert(want.end(), next.begin(), next.end());
    EXPECT_EQ(got, want);
}

TEST_F(FloppyTest, JasminLatchesSelectDriveSideAndMapping) {
    Configure(Kind::Jasmin);
    Insert(1, Tracks(1), Tracks(1, 1));
    EXPECT_EQ(UpperReadOffset, EpromOffset); // the reset maps the EPROM
    // Only the lowest bit of this latch is kept, so 0xFF reads back as 0x01. Set, it puts RAM in
    // the upper area; cleared, the EPROM is back.
    JasminWrite(0x03FA, 0xFF);
    EXPECT_EQ(JasminRead(0x03FA), 0x01);
    EXPECT_EQ(UpperReadOffset, 0u);
    JasminWrite(0x03FA, 0);
    EXPECT_EQ(UpperReadOffset, EpromOffset);
    // Writing 0 to this latch maps the BASIC ROM, even though the latch before it has just asked
    // for the EPROM.
    JasminWrite(0x03FB, 0);
    EXPECT_EQ(UpperReadOffset, RomOffset);
    EXPECT_EQ(RomThreshold, 0xC000u);
    // The drive latch reads back the whole byte that was written, while the controller takes drive
    // 1 from it.
    JasminWrite(0x03FD, 0x5A);
    JasminWrite(0x03F8, 0x01);
    EXPECT_EQ(JasminRead(0x03FD), 0x5A);
    EXPECT_EQ(FloppyController.Drive, 1u);
    EXPECT_EQ(FloppyController.Side, 1u);
    EXPECT_EQ(std::memcmp(TrackBuffer, StandardTrack(0, 1).data(), RawTrackSize), 0);
    JasminWrite(0x03F9, 0x42);
    EXPECT_EQ(JasminRead(0x03F9), 0x42);
}

TEST_F(FloppyTest, JasminReadTrackEndsWithADelayedInterrupt) {
    Configure(Kind::Jasmin);
    Insert(0, Tracks(1));
    FloppyControllerReset();
    Write(0, 0xE4);
    // The bytes are polled without firing their events. Unlike a sector read, which leaves nothing
    // pending, a read track has an interrupt of its own at the end, and the status read does not
    // cancel it.
    for (size_t i = 0; i < RawTrackSize; ++i) Read(3);
    EXPECT_EQ(Status(), 0x00);
    EXPECT_FALSE(Line());
    EXPECT_TRUE(FloppyController.EventPending);
    MediaEventExpired();
    EXPECT_TRUE(Line());
}

// Only the drive, side, byte count and buffer index travel; a transfer does not survive.
TEST_F(FloppyTest, SnapshotPartRestoresDriveSideAndControlRegister) {
    Insert(1, Tracks(2), Tracks(2, 1));
    FloppyControllerReset();
    MicrodiscWrite(0x0314, 0x32); // drive 1, side 1, BASIC ROM
    Write(2, 3);
    Write(0, 0x80);
    // One byte is taken, so the snapshot is made in the middle of a transfer.
    Read(3);
    uint8_t saved[FloppySnapshotSize];
    FloppyControllerSaveState(saved);
    // The snapshot starts with the address of the register block, low byte first; the drive is at
    // offset 4 and the side at offset 8.
    EXPECT_EQ(saved[0] | saved[1] << 8, 0x0310);
    EXPECT_EQ(saved[4], 1);
    EXPECT_EQ(saved[8], 1);

    // The mapping, the controller record and the track buffer are wiped, so that what is checked
    // next has to come from the restore. MemoryImage stays as it is.
    MapUpperRam();
    FloppyController = FloppyControllerRecord{};
    std::memset(TrackBuffer, 0, RawTrackSize);
    FloppyControllerRestoreState(saved);
    EXPECT_EQ(FloppyController.Drive, 1u);
    EXPECT_EQ(FloppyController.Side, 1u);
    EXPECT_FALSE(FloppyController.TransferActive);
    EXPECT_EQ(UpperReadOffset, RomOffset);
    EXPECT_EQ(std::memcmp(TrackBuffer, StandardTrack(0, 1).data(), RawTrackSize), 0);
    EXPECT_EQ(Read(3), MemoryImage[0x0313]); // the data register, the transfer gone

    // Values no controller holds are brought into range.
    const uint8_t wild[FloppySnapshotSize] = {0xF4, 0x03, 0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 7,    0,
                                              0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The values are little-endian: the Jasmin block 0x03F4, drive 0xFFFFFFFF and side 7, with the
    // rest at its maximum. The restored drive, side and index are used to pick a slot, a track and
    // a buffer byte, so they must be in range before they are used.
    FloppyControllerRestoreState(wild);
    EXPECT_LT(FloppyController.Drive, 4u);
    EXPECT_LT(FloppyController.Side, 2u);
    EXPECT_LT(FloppyController.BufferIndex, RawTrackSize);
}

} // namespace
