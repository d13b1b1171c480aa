// HFE and old ORICDISK images: converted from and to MFM_DISK without loss, damaged files
// refused with their reason, mounted in a drive whose writes go back into the file in its own
// format (in place, or laid out anew when the disk grows), a change the old format cannot hold
// moving the disk to a new MFM_DISK image beside it with one line saying so; and made by the test
// from the visible disks, they boot Sedoric and FT-DOS as the MFM_DISK images do.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "media/disk_image.h"
#include "media/hfe_image.h"
#include "media/mfm_track.h"
#include "media/oric_disk.h"
#include "quorvane_run.h"

using media_test::CaptureStdout;
using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string String(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Every sector of an MFM_DISK image by side, track and number (whatever their order on the
// track), with its bytes.
std::map<std::string, std::string> AllSectors(const std::vector<uint8_t>& image) {
    const uint32_t sides = GetLe32(image.data() + 8), tracks = GetLe32(image.data() + 12);
    std::map<std::string, std::string> out;
    for (uint32_t s = 0; s < sides; ++s)
        for (uint32_t t = 0; t < tracks; ++t) {
            const uint8_t* raw = image.data() + TrackOffset(tracks, static_cast<int>(s), static_cast<int>(t));
            for (const MfmSector& sector : MfmSectors(raw, MfmTrackBytes))
                if (sector.DataOffset)
                    out[std::to_string(s) + "/" + std::to_string(t) + "/" + std::to_string(sector.Number)] =
                        std::string(reinterpret_cast<const char*>(raw + sector.DataOffset), sector.Size);
        }
    return out;
}

std::string Tracks(const std::vector<uint8_t>& image) {
    return String(image).substr(DiskHeaderSize);
}

TEST(DiskFormats, VisibleDisksRoundTrip) {
    REQUIRE_MEDIA_DIR(media);
    int disks = 0, old = 0;
    for (const auto& entry : std::filesystem::directory_iterator(media + "/disks")) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<uint8_t> mfm = Bytes(ReadFile(entry.path()));
        for (const int version : {1, 3}) {
            const std::vector<uint8_t> hfe = MfmDiskToHfe(mfm.data(), mfm.size(), version);
            ASSERT_FALSE(hfe.empty());
            EXPECT_EQ(String(hfe).substr(0, 8), version == 1 ? "HXCPICFE" : "HXCHFEV3");
            std::vector<uint8_t> back;
            std::string problem;
            ASSERT_TRUE(HfeToMfmDisk(hfe.data(), hfe.size(), back, problem)) << problem;
            EXPECT_TRUE(Tracks(back) == Tracks(mfm)) << "HFE version " << version;
        }
        // The old format keeps sectors only: those come back, on tracks formatted anew.
        std::vector<uint8_t> oric, back;
        std::string problem;
        if (MfmDiskToOricDisk(mfm.data(), mfm.size(), 17, oric, problem)) {
            ASSERT_TRUE(OricDiskToMfmDisk(oric.data(), oric.size(), back, problem)) << problem;
            EXPECT_EQ(back.size(), mfm.size());
            EXPECT_TRUE(AllSectors(back) == AllSectors(mfm));
            ++old;
        } else {
            // The demo disk's first track is not 17 standard sectors.
            EXPECT_EQ(entry.path().filename(), "asm2k2.dsk") << problem;
            EXPECT_EQ(problem, "track 0 of side 0 holds other than 17 standard sectors");
        }
        ++disks;
    }
    EXPECT_EQ(disks, 6);
    EXPECT_EQ(old, 5);
}

std::vector<uint8_t> SmallImage(uint32_t sides, uint32_t tracks) {
    std::vector<uint8_t> oric(OricDiskHeaderSize, 0);
    std::memcpy(oric.data(), "ORICDISK", 8);
    PutLe32(oric.data() + 8, sides);
    PutLe32(oric.data() + 12, tracks);
    PutLe32(oric.data() + 16, 17);
    for (uint32_t i = 0; i < sides * tracks * 17 * 256; ++i)
        oric.push_back(static_cast<uint8_t>(i * 7 / 256));
    return oric;
}

TEST(DiskFormats, DamagedImagesAreRefusedWithTheirReason) {
    const std::vector<uint8_t> oric = SmallImage(1, 3);
    std::vector<uint8_t> mfm, hfe;
    std::string problem;
    ASSERT_TRUE(OricDiskToMfmDisk(oric.data(), oric.size(), mfm, problem));
    hfe = MfmDiskToHfe(mfm.data(), mfm.size());
    const auto changed = [](std::vector<uint8_t> b, size_t at, std::initializer_list<uint8_t> values) {
        for (const uint8_t v : values) b[at++] = v;
        return b;
    };
    const auto cut = [](std::vector<uint8_t> b, size_t size) {
        b.resize(size);
        return b;
    };
    const struct {
        const char* what;
        bool hfeFile;
        std::vector<uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {"an old image cut short", false, cut(oric, oric.size() - 300), "holds 49 of its 51 sectors"},
        {"an old image of 0 sides", false, changed(oric, 8, {0}),
         "claims 0 sides of 3 tracks of 17 sectors, which no disk has"},
        {"an old image of 30 sectors a track", false, changed(oric, 16, {30}),
         "claims 1 side of 3 tracks of 30 sectors, which no disk has"},
        {"an old header cut short", false, cut(oric, 100), "is not an ORICDISK image"},
        {"an HFE cut in its last track", true, cut(hfe, hfe.size() - 100),
         "has track 2 past the end of the file"},
        {"an HFE of 3 sides", true, changed(hfe, 10, {3}), "claims 3 tracks and 3 sides"},
        {"an HFE of FM tracks", true, changed(hfe, 11, {0x02}),
         "holds FM tracks; the Oric's controllers read MFM"},
        {"an HFE whose track table lies outside", true, changed(hfe, 18, {0x00, 0x40}),
         "has its track table past the end of the file"},
        {"an HFE track placed inside the header", true, changed(hfe, 512, {0x00, 0x00}),
         "has track 0 inside its header"},
        {"an HFE whose track table is inside its header", true, changed(hfe, 18, {0x00, 0x00}),
         "has its track table inside its header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        std::string why;
        const bool read = c.hfeFile ? HfeToMfmDisk(c.bytes.data(), c.bytes.size(), out, why)
                                    : OricDiskToMfmDisk(c.bytes.data(), c.bytes.size(), out, why);
        EXPECT_FALSE(read);
        EXPECT_EQ(why, c.problem);
    }
}

class DriveFormats : public testing::Test {
  protected:
    void SetUp() override {
        for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
    }
    void TearDown() override { SetUp(); }

    // A changed sector 3 of track 1: its data filled with a byte, its CRC made good again.
    static void ChangeSector(uint8_t fill) {
        for (const MfmSector& s : MfmSectors(TrackBuffer, RawTrackSize)) {
            if (s.Number != 3) continue;
            std::memset(TrackBuffer + s.DataOffset, fill, 256);
            const uint8_t head[4] = {0xA1, 0xA1, 0xA1, 0xFB};
            const uint16_t crc = MfmCrc(TrackBuffer + s.DataOffset, 256, MfmCrc(head, 4));
            TrackBuffer[s.DataOffset + 256] = static_cast<uint8_t>(crc >> 8);
            TrackBuffer[s.DataOffset + 257] = static_cast<uint8_t>(crc);
        }
    }

    TempDir dir;
    media_test::WorkingDir cwd{dir.path()};
};

TEST_F(DriveFormats, WritesGoBackIntoAnOldImage) {
    WriteFile(dir / "old.dsk", String(SmallImage(1, 3)));
    ASSERT_TRUE(OpenDiskImage("old.dsk", 0));
    EXPECT_EQ(DriveDiskFormat(0), DiskFormat::OricDisk);
    EXPECT_EQ(DriveSlots[0].Sides, 1u);
    EXPECT_EQ(DriveSlots[0].Tracks, 3u);
    ReadTrack(0, 0, 1);
    ChangeSector(0x5A);
    EXPECT_TRUE(WriteBackTrack());
    // Sector 3 of track 1, in place; nothing else changed.
    std::vector<uint8_t> expected = SmallImage(1, 3);
    const OricDiskGeometry g{1, 3, 17};
    std::memset(expected.data() + OricDiskSectorOffset(g, 0, 1, 3), 0x5A, 256);
    EXPECT_TRUE(ReadFile(dir / "old.dsk") == String(expected));

    // Formatting a fourth track, then side 1, grows the file, laid out anew each time.
    std::vector<uint8_t> data(17 * 256, 0xE5);
    uint8_t track[MfmTrackBytes];
    for (const auto& [side, number] : {std::pair{0, 3}, std::pair{1, 0}}) {
        BuildMfmTrack(track, static_cast<uint8_t>(number), static_cast<uint8_t>(side), 17, data.data());
        std::memcpy(TrackBuffer, track, RawTrackSize);
        EXPECT_EQ(WriteFormattedTrack(0, side, number), FormatWritten);
    }
    const std::vector<uint8_t> grown = Bytes(ReadFile(dir / "old.dsk"));
    OricDiskGeometry h;
    std::string problem;
    ASSERT_TRUE(ReadOricDiskGeometry(grown.data(), grown.size(), h, problem)) << problem;
    EXPECT_EQ(h.Sides, 2u);
    EXPECT_EQ(h.Tracks, 4u);
    EXPECT_EQ(grown[OricDiskSectorOffset(h, 0, 3, 17)], 0xE5);
    EXPECT_EQ(grown[OricDiskSectorOffset(h, 1, 0, 1)], 0xE5);
    EXPECT_EQ(grown[OricDiskSectorOffset(h, 0, 1, 3)], 0x5A);
    EXPECT_FALSE(std::filesystem::exists(dir / "old-mfm.dsk"));
}

// A track the old format cannot hold (here a sector of 512 bytes): the disk goes on in a new
// MFM_DISK image beside it, said once; the old file keeps the disk as it was.
TEST_F(DriveFormats, AnOldImageMovesBesideWhenItCannotHoldTheDisk) {
    const std::vector<uint8_t> before = SmallImage(1, 3);
    WriteFile(dir / "game.dsk", String(before));
    ASSERT_TRUE(OpenDiskImage("game.dsk", 0));
    ReadTrack(0, 0, 2);
    for (const MfmSector& s : MfmSectors(TrackBuffer, RawTrackSize))
        if (s.Number == 1) TrackBuffer[s.IdOffset + 3] = 2; // the size code of its ID
    const std::string said = CaptureStdout([] { EXPECT_TRUE(WriteBackTrack()); });
    EXPECT_EQ(said, "game.dsk: an ORICDISK image holds only standard sectors; the disk's changes go to "
                    "game-mfm.dsk, an MFM_DISK image, from now on\n");
    EXPECT_STREQ(DriveSlots[0].Name, "game-mfm.dsk");
    EXPECT_EQ(DriveDiskFormat(0), DiskFormat::MfmDisk);
    EXPECT_TRUE(ReadFile(dir / "game.dsk") == String(before));
    ChangeSector(0x11);
    EXPECT_TRUE(WriteBackTrack());
    CloseDiskImage(0);
    const std::vector<uint8_t> moved = Bytes(ReadFile(dir / "game-mfm.dsk"));
    ASSERT_EQ(String(moved).substr(0, 8), "MFM_DISK");
    const uint8_t* raw = moved.data() + TrackOffset(3, 0, 2);
    for (const MfmSector& s : MfmSectors(raw, MfmTrackBytes)) {
        if (s.Number == 1) {
            EXPECT_EQ(s.SizeCode, 2);
        } else if (s.Number == 3) {
            EXPECT_EQ(raw[s.DataOffset], 0x11);
        }
    }
}

TEST_F(DriveFormats, WritesGoBackIntoAnHfeImage) {
    std::vector<uint8_t> mfm;
    std::string problem;
    const std::vector<uint8_t> oric = SmallImage(2, 3);
    ASSERT_TRUE(OricDiskToMfmDisk(oric.data(), oric.size(), mfm, problem));
    for (const int version : {1, 3}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> hfe = MfmDiskToHfe(mfm.data(), mfm.size(), version);
        WriteFile(dir / "disk.hfe", String(hfe));
        ASSERT_TRUE(OpenDiskImage("disk.hfe", 1));
        EXPECT_EQ(DriveDiskFormat(1), DiskFormat::Hfe);
        ReadTrack(1, 1, 2);
        ChangeSector(0xA5);
        const std::string changedTrack(reinterpret_cast<const char*>(TrackBuffer), RawTrackSize);
        EXPECT_TRUE(WriteBackTrack());
        // In place: the file is as long as before, and reads back with the change.
        const std::vector<uint8_t> after = Bytes(ReadFile(dir / "disk.hfe"));
        EXPECT_EQ(after.size(), hfe.size());
        std::vector<uint8_t> back;
        ASSERT_TRUE(HfeToMfmDisk(after.data(), after.size(), back, problem)) << problem;
        EXPECT_EQ(String(back).substr(TrackOffset(3, 1, 2), RawTrackSize), changedTrack);
        EXPECT_EQ(String(back).substr(TrackOffset(3, 0, 0), RawTrackSize),
                  String(mfm).substr(TrackOffset(3, 0, 0), RawTrackSize));
        // A new track grows it, laid out anew in its own version.
        ReadTrack(1, 0, 3);
        EXPECT_EQ(WriteFormattedTrack(1, 0, 3), FormatWritten);
        CloseDiskImage(1);
        const std::vector<uint8_t> grown = Bytes(ReadFile(dir / "disk.hfe"));
        EXPECT_EQ(String(grown).substr(0, 8), version == 1 ? "HXCPICFE" : "HXCHFEV3");
        HfeLayout layout;
        ASSERT_TRUE(ReadHfeLayout(grown.data(), grown.size(), layout, problem)) << problem;
        EXPECT_EQ(layout.Tracks, 4);
    }
    // Protecting the disk protects the user's file, not the drive's copy of it; unprotecting
    // gives the write bits back, and the writes go there again.
    WriteFile(dir / "own.hfe", String(MfmDiskToHfe(mfm.data(), mfm.size())));
    const auto writable = [&] {
        using std::filesystem::perms;
        return (std::filesystem::status(dir / "own.hfe").permissions() & perms::owner_write) != perms::none;
    };
    ASSERT_TRUE(OpenDiskImage("own.hfe", 1));
    ProtectDiskImage(1);
    EXPECT_TRUE(DriveSlots[1].ReadOnly);
    EXPECT_FALSE(writable());
    UnprotectDiskImage(1);
    EXPECT_FALSE(DriveSlots[1].ReadOnly);
    EXPECT_TRUE(writable());
    ReadTrack(1, 0, 1);
    ChangeSector(0x5A);
    const std::string written(reinterpret_cast<const char*>(TrackBuffer), RawTrackSize);
    EXPECT_TRUE(WriteBackTrack());
    CloseDiskImage(1);
    const std::vector<uint8_t> own = Bytes(ReadFile(dir / "own.hfe"));
    std::vector<uint8_t> ownBack;
    ASSERT_TRUE(HfeToMfmDisk(own.data(), own.size(), ownBack, problem)) << problem;
    EXPECT_EQ(String(ownBack).substr(TrackOffset(3, 0, 1), RawTrackSize), written);

    // An emulator's image that forbids writing is a protected disk.
    std::vector<uint8_t> locked = MfmDiskToHfe(mfm.data(), mfm.size());
    locked[20] = 0x00;
    WriteFile(dir / "locked.hfe", String(locked));
    ASSERT_TRUE(OpenDiskImage("locked.hfe", 0));
    EXPECT_TRUE(DriveSlots[0].ReadOnly);
}

TEST_F(DriveFormats, ADamagedImageIsNamedWithItsReason) {
    std::vector<uint8_t> oric = SmallImage(1, 3);
    oric.resize(oric.size() - 256);
    WriteFile(dir / "short.dsk", String(oric));
    EXPECT_EQ(CaptureStdout([] { EXPECT_FALSE(OpenDiskImage("short.dsk", 0)); }),
              "short.dsk is an ORICDISK image that holds 50 of its 51 sectors\n");
}

// The visible system disks, as HFE and old images made here, boot as their MFM_DISK images do:
// the same screen after the same keys, and from the HFE (the very same tracks) the same RAM.
TEST(DiskFormatsRun, SystemDisksBootFromEveryFormat) {
    REQUIRE_MEDIA_DIR(media);
    struct Case {
        const char* disk;
        const char* option;
        const char* events;
        int frame;
    } cases[] = {
        {"sedoric40_system.dsk", "-d", "150 type DIR\\n\n", 350},
        {"ftdos32_jasmin_system.dsk", "-j", "200 tap F6\n900 type !CAT 0\\n\n", 1200},
    };
    const std::string roms = media + "/roms/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk);
        const std::vector<uint8_t> mfm = Bytes(ReadFile(media + "/disks/" + c.disk));
        std::vector<uint8_t> oric;
        std::string problem;
        ASSERT_TRUE(MfmDiskToOricDisk(mfm.data(), mfm.size(), 17, oric, problem)) << problem;
        std::string dumps[3];
        const std::vector<uint8_t> files[3] = {mfm, MfmDiskToHfe(mfm.data(), mfm.size()), oric};
        for (int f = 0; f < 3; ++f) {
            TempDir dir;
            WriteFile(dir / "quorvane.ini", "AtmosRom=" + roms + "basic11b.rom\nMicrodiscEprom=" + roms +
                                                "microdis.rom\nJasminEprom=" + roms +
                                                "jasmin.rom\nDriveA=yes\n");
            WriteFile(dir / "disk", String(files[f]));
            WriteFile(dir / "e", std::string(c.events) + std::to_string(c.frame) + " dump\n");
            const auto run = quorvane_test::RunQuorvane(
                dir.path(), {c.option, "disk", "--headless", "--warp", "--events", "e"});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            dumps[f] = ReadFile(dir / "Dump").substr(0, 0x10000);
            ASSERT_EQ(dumps[f].size(), 0x10000u);
        }
        const auto screen = quorvane_test::Joined(quorvane_test::TextScreen(dumps[0]));
        EXPECT_NE(screen.find(c.option[1] == 'd' ? "SEDORIC V4.0" : "1063  SECTORS FREE"), std::string::npos)
            << screen;
        EXPECT_TRUE(dumps[1] == dumps[0]) << "the HFE image's run";
        EXPECT_EQ(quorvane_test::Joined(quorvane_test::TextScreen(dumps[2])), screen)
            << "the old image's run";
    }
}

} // namespace
