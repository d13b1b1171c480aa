// Files are told apart by their content: the real tapes, disks and ROMs of the media folder,
// and small made-up files for the borders between the kinds.
#include "program/media_recognition.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "board/snapshot.h"
#include "media/disk_image.h"
#include "media_test_support.h"

using media_test::TempDir;
using media_test::WriteFile;

namespace {

MediaKind Recognise(const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t after =
        bytes.size() > SnapshotFileSize ? std::min<size_t>(bytes.size() - SnapshotFileSize, 4) : 0;
    return RecogniseMedia(data, std::min(bytes.size(), RecognitionHeadSize), bytes.size(),
                          after ? data + SnapshotFileSize : nullptr, after);
}

// The levels a tape signal of these bytes would have: each bit one short cycle (1) or one long
// one (0), a few levels of drift here and there as a real recording has.
std::string LevelRecording(size_t bytes) {
    std::vector<int> levels(400, 1);
    int level = 0;
    std::mt19937 random(7);
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t value = i < 300 ? 0x16 : static_cast<uint8_t>(random());
        for (int bit = 0; bit < 8; ++bit) {
            const int half = (value >> bit) & 1 ? 1 : 2 + (random() % 16 == 0);
            for (int h = 0; h < 2; ++h, level ^= 1)
                for (int n = 0; n < half; ++n) levels.push_back(level);
        }
    }
    std::string out;
    for (size_t i = 0; i + 8 <= levels.size(); i += 8) {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | levels[i + k]);
        out += static_cast<char>(b);
    }
    return out;
}

std::string Rom(size_t size, uint16_t reset) {
    std::string rom(size, '\0');
    rom[size - 4] = static_cast<char>(reset & 0xFF);
    rom[size - 3] = static_cast<char>(reset >> 8);
    return rom;
}

TEST(MediaRecognition, MadeUpFilesOnEachSideOfTheBorders) {
    std::mt19937 random(1);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string sync3 = "\x16\x16\x16\x24";
    struct Case {
        const char* name;
        std::string bytes;
        MediaKind kind;
    };
    const Case cases[] = {
        {"three syncs and the end mark", sync3 + "\x00\x00\x80", MediaKind::Tape},
        {"four syncs", "\x16" + sync3 + "\x00", MediaKind::Tape},
        {"a little noise first", "\x55\xAA" + sync3 + "\x00", MediaKind::Tape},
        {"two syncs only", std::string("\x16\x16\x24\x00", 4), MediaKind::Unknown},
        {"syncs without the end mark", std::string("\x16\x16\x16\x16\x00", 5), MediaKind::Unknown},
        {"syncs to the end of the file", "\x16\x16\x16\x16", MediaKind::Unknown},
        {"disk signature", std::string("MFM_DISK\x01\x00\x00\x00", 12), MediaKind::Disk},
        {"disk signature cut", "MFM_DIS", MediaKind::Unknown},
        {"an HFE image", "HXCPICFE" + std::string(504, '\xFF'), MediaKind::Disk},
        {"an HFE image of version 3", "HXCHFEV3" + std::string(504, '\xFF'), MediaKind::Disk},
        {"an old ORICDISK image", std::string("ORICDISK\x01\x00\x00\x00", 12), MediaKind::Disk},
        {"a WAV", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), MediaKind::Recording},
        {"a RIFF that is no WAV", std::string("RIFF\x24\x00\x00\x00", 8) + "AVI LIST", MediaKind::Unknown},
        {"an AIFF", std::string("FORM\x00\x00\x10\x00", 8) + "AIFFCOMM", MediaKind::Recording},
        {"a FLAC", "fLaC\x00\x00\x00\x22", MediaKind::Recording},
        {"a CSW", std::string("Compressed Square Wave\x1A\x02\x00", 25), MediaKind::Recording},
        {"a CSW's signature cut", "Compressed Square Wave", MediaKind::Unknown},
        {"a snapshot's size", std::string(SnapshotFileSize, '\0'), MediaKind::Snapshot},
        {"a byte short of a snapshot", std::string(SnapshotFileSize - 1, '\0'), MediaKind::Unknown},
        {"a snapshot with its trailer", std::string(SnapshotFileSize, '\0') + "QVTR\x01END ",
         MediaKind::Snapshot},
        {"a snapshot's size and more, no trailer", std::string(SnapshotFileSize, '\0') + "XXXX\x01",
         MediaKind::Unknown},
        {"16 KiB ROM", Rom(0x4000, 0xF88F), MediaKind::Firmware},
        {"8 KiB EPROM", Rom(0x2000, 0xEB7E), MediaKind::Firmware},
        {"2 KiB EPROM", Rom(0x800, 0xFD00), MediaKind::Firmware},
        {"16 KiB whose vector points below it", Rom(0x4000, 0x8000), MediaKind::Unknown},
        {"level recording", LevelRecording(3000), MediaKind::LevelTape},
        {"level recording too short to tell", LevelRecording(100), MediaKind::Unknown},
        {"random bytes", noise, MediaKind::Unknown},
        {"text", "10 PRINT \"HELLO\"\n20 GOTO 10\n", MediaKind::Unknown},
        {"empty", "", MediaKind::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(Recognise(c.bytes), c.kind) << c.name;
}

TEST(MediaRecognition, TheRealMedia) {
    REQUIRE_MEDIA_FILE(rom, "roms/basic11b.rom");
    const std::string media = media_test::MediaDir();
    struct Case {
        const char* file;
        MediaKind kind;
    };
    const Case cases[] = {
        {"tapes/encounter_adventure_basic.tap", MediaKind::Tape},
        {"tapes/hnefatafl.tap", MediaKind::Tape},
        {"tapes/swiv.tap", MediaKind::Tape},
        {"tapes/edge/scene3_sync4.tap", MediaKind::Tape},
        {"tapes/edge/wm_zero_length.tap", MediaKind::Tape},
        {"disks/sedoric40_system.dsk", MediaKind::Disk},
        {"disks/ftdos32_jasmin_system.dsk", MediaKind::Disk},
        {"roms/basic10.rom", MediaKind::Firmware},
        {"roms/microdis.rom", MediaKind::Firmware},
        {"roms/jasmin.rom", MediaKind::Firmware},
        {"README.md", MediaKind::Unknown},
    };
    for (const Case& c : cases) {
        MediaKind kind{};
        std::string error;
        ASSERT_TRUE(RecogniseMediaFile((media + "/" + c.file).c_str(), kind, error)) << error;
        EXPECT_EQ(kind, c.kind) << c.file;
    }
}

// The trailer's mark lies past the start the recognition reads first, and outweighs RAM that
// happens to begin like a tape's sync bytes.
TEST(MediaRecognition, ASnapshotFileWithItsTrailer) {
    TempDir dir;
    WriteFile(dir / "game.sav", std::string(SnapshotFileSize, '\x16') + "QVTR\x01END ");
    MediaKind kind{};
    std::string error;
    ASSERT_TRUE(RecogniseMediaFile((dir / "game.sav").c_str(), kind, error)) << error;
    EXPECT_EQ(kind, MediaKind::Snapshot);
}

TEST(MediaRecognition, UnreadableFilesSayWhy) {
    TempDir dir;
    MediaKind kind{};
    std::string error;
    EXPECT_FALSE(RecogniseMediaFile((dir / "missing.tap").c_str(), kind, error));
    EXPECT_EQ(error, dir / "missing.tap" + " not found");
    EXPECT_FALSE(RecogniseMediaFile(dir.path().c_str(), kind, error));
    EXPECT_EQ(error, dir.path() + " is not a regular file");
    // A FIFO is refused at once rather than waited on.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(RecogniseMediaFile((dir / "fifo").c_str(), kind, error));
    EXPECT_EQ(error, dir / "fifo" + " is not a regular file");
}

TEST(MediaRecognition, TheControllerABootSectorIsMadeFor) {
    REQUIRE_MEDIA_FILE(sedoric, "disks/sedoric40_system.dsk");
    const std::string media = media_test::MediaDir();
    struct Case {
        const char* file;
        DiskSystem system;
    };
    const Case cases[] = {
        {"disks/sedoric40_system.dsk", DiskSystem::Microdisc},
        {"disks/ftdos32_jasmin_system.dsk", DiskSystem::Jasmin},
        {"disks/1337_game.dsk", DiskSystem::Microdisc},
        {"disks/hnefatafl_lite.dsk", DiskSystem::Microdisc},
        {"disks/linefeed.dsk", DiskSystem::Microdisc},
        {"disks/asm2k2.dsk", DiskSystem::Microdisc},
        {"missing.dsk", DiskSystem::Microdisc},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecogniseDiskFile((media + "/" + c.file).c_str()), c.system) << c.file;
}

// A raw track holding one sector 1 with the given code.
std::vector<uint8_t> TrackWithBootSector(const std::vector<uint8_t>& code, uint8_t sector = 1) {
    std::vector<uint8_t> track(RawTrackSize, 0x4E);
    size_t at = 100;
    for (uint8_t b : {0x00, 0x00, 0x00, 0x00, 0xA1, 0xA1, 0xA1, 0xFE, 0x00, 0x00}) track[at++] = b;
    track[at++] = sector;
    track[at++] = 1; // 256 bytes
    at += 2 + 22;    // CRC and gap
    for (uint8_t b : {0xA1, 0xA1, 0xA1, 0xFB}) track[at++] = b;
    std::copy(code.begin(), code.end(), track.begin() + static_cast<std::ptrdiff_t>(at));
    return track;
}

TEST(MediaRecognition, JasminBootSectorsByTheRegistersTheyDrive) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        uint8_t sector;
        DiskSystem system;
    };
    const Case cases[] = {
        {"store to the Jasmin overlay register", {0x78, 0xA9, 0x01, 0x8D, 0xFA, 0x03}, 1, DiskSystem::Jasmin},
        {"read of the Jasmin status", {0xAD, 0xF4, 0x03}, 1, DiskSystem::Jasmin},
        {"Microdisc registers too", {0x8D, 0xFA, 0x03, 0x8D, 0x14, 0x03}, 1, DiskSystem::Microdisc},
        {"data only", {0x01, 0x00, 0x20, 0x20}, 1, DiskSystem::Microdisc},
        {"Jasmin code in sector 2", {0x8D, 0xFA, 0x03}, 2, DiskSystem::Microdisc},
    };
    for (const Case& c : cases) {
        const auto track = TrackWithBootSector(c.code, c.sector);
        EXPECT_EQ(RecogniseDiskSystem(track.data(), track.size()), c.system) << c.name;
    }
    // A sector that runs past the end of the track is no boot sector.
    auto track = TrackWithBootSector({0x8D, 0xFA, 0x03});
    EXPECT_EQ(RecogniseDiskSystem(track.data(), 200), DiskSystem::Microdisc);
}

} // namespace
