// oricmedia as its user runs it: its listings of the visible tapes and disks hold what the
// compatibility test knows of them, what it extracts is their bytes, its conversions come back
// to the same tape or disk, it adds a program to a tape, and a damaged input (cut short, a
// looping directory, a bad CRC) gets one line and a non-zero exit, never an output over an input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "known_media.h"
#include "media/mfm_track.h"
#include "media_test_support.h"

using known_media::SedoricDisk;
using known_media::TapeBlock;
using known_media::TapeBlocks;
using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun Oricmedia(const std::string& dir, const std::vector<std::string>& args) {
    TempDir streams;
    std::string command = "cd '" + dir + "' && " ORICMEDIA_BINARY;
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >" + streams / "out" + " 2>" + streams / "err";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(streams / "out"),
            ReadFile(streams / "err")};
}

std::string Hex(uint32_t v) {
    char t[8];
    std::snprintf(t, sizeof t, "0x%04X", v);
    return t;
}

class OricmediaTool : public testing::Test {
  protected:
    void SetUp() override {
        media = media_test::MediaDir();
        if (media.empty()) {
            if (media_test::MediaRequired()) FAIL() << "real media missing";
            GTEST_SKIP() << "real media not found (set ORIC_MEDIA)";
        }
    }
    std::string media;
    TempDir dir;
};

TEST_F(OricmediaTool, TapesListAndExtractTheirPrograms) {
    int tapes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media + "/tapes")) {
        if (entry.path().extension() != ".tap") continue;
        SCOPED_TRACE(entry.path().string());
        const std::vector<TapeBlock> blocks = TapeBlocks(ReadFile(entry.path()));
        const ToolRun list = Oricmedia(dir.path(), {"list", entry.path()});
        const bool truncated = entry.path().filename() == "damsel_hires_truncated.tap";
        EXPECT_EQ(list.status, truncated ? 2 : 0) << list.err;
        EXPECT_NE(
            list.out.find(std::to_string(blocks.size()) + (blocks.size() == 1 ? " program" : " programs")),
            std::string::npos)
            << list.out;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const TapeBlock& b = blocks[i];
            EXPECT_NE(list.out.find(Hex(b.start) + "-"), std::string::npos) << list.out;
            if (truncated) continue;
            const ToolRun extract =
                Oricmedia(dir.path(), {"extract", entry.path(), std::to_string(i + 1), "part.bin"});
            EXPECT_EQ(extract.status, 0) << extract.err;
            EXPECT_TRUE(ReadFile(dir / "part.bin") == b.data) << "program " << i + 1;
        }
        ++tapes;
    }
    EXPECT_EQ(tapes, 10);
}

TEST_F(OricmediaTool, DisksListAndExtractTheirFiles) {
    const struct {
        const char* disk;
        std::vector<const char*> listed; // lines the listing holds
        const char* file;                // a file whose bytes the disk's own test knows
    } cases[] = {
        {"sedoric40_system.dsk", {"Sedoric disk", "0 files, 2592 free sectors (D/80/17)"}, nullptr},
        {"ftdos32_jasmin_system.dsk", {"FT-DOS disk", "REPERTOR.BAS", "1063 free sectors"}, nullptr},
        {"1337_game.dsk", {"INTRO.COM", "auto-run"}, "INTRO.COM"},
        {"hnefatafl_lite.dsk", {"HNEFLITE.COM"}, "HNEFLITE.COM"},
        {"linefeed.dsk", {"LOGO.BIN", "TEST.COM"}, "LOGO.BIN"},
        {"asm2k2.dsk", {"MENU.COM", "has a bad CRC"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        const std::string disk = media + "/disks/" + c.disk;
        const ToolRun list = Oricmedia(dir.path(), {"list", disk});
        EXPECT_EQ(list.status, 0) << list.err;
        for (const char* line : c.listed) EXPECT_NE(list.out.find(line), std::string::npos) << list.out;
        if (!c.file) continue;
        TapeBlock known;
        ASSERT_TRUE(SedoricDisk(ReadFile(disk)).Find(c.file, known));
        EXPECT_NE(list.out.find(Hex(known.start) + "-" + Hex(known.start + known.data.size() - 1)),
                  std::string::npos)
            << list.out;
        const ToolRun extract = Oricmedia(dir.path(), {"extract", disk, c.file, "file.bin"});
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_TRUE(ReadFile(dir / "file.bin") == known.data);
        // As a one-program tape it loads where the disk's file does.
        ASSERT_EQ(Oricmedia(dir.path(), {"extract", disk, c.file, "file.tap"}).status, 0);
        const std::vector<TapeBlock> asTape = TapeBlocks(ReadFile(dir / "file.tap"));
        ASSERT_EQ(asTape.size(), 1u);
        EXPECT_EQ(asTape[0].start, known.start);
        EXPECT_TRUE(asTape[0].data == known.data);
    }
    // An FT-DOS file: REPERTOR.BAS, BASIC at 0x0500 of 6052 bytes, its lines linked from 0x0501.
    const ToolRun extract = Oricmedia(
        dir.path(), {"extract", media + "/disks/ftdos32_jasmin_system.dsk", "repertor.bas", "r.bin"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    const std::string r = ReadFile(dir / "r.bin");
    ASSERT_EQ(r.size(), 6052u);
    EXPECT_NE(r.find("PATIENCE, NOUS TRAVAILLONS POUR VOUS"), std::string::npos);
}

// .tap to WAV and CSW and back: the same tape. Disks through HFE and back: the same image.
TEST_F(OricmediaTool, ConversionsComeBack) {
    for (const char* tape : {"linebench.tap", "hnefatafl.tap"}) {
        SCOPED_TRACE(tape);
        const std::string original = ReadFile(media + "/tapes/" + tape);
        for (const char* via : {"tape.wav", "tape.csw"}) {
            const ToolRun to = Oricmedia(dir.path(), {"convert", media + "/tapes/" + tape, via});
            ASSERT_EQ(to.status, 0) << to.err;
            const ToolRun back = Oricmedia(dir.path(), {"convert", via, "back.tap"});
            ASSERT_EQ(back.status, 0) << back.err;
            // The same programs; the bytes too where the tape had three sync bytes before each
            // (hnefatafl's first has four: a tape holds no count of them, the ROM writes 259).
            const std::string result = ReadFile(dir / "back.tap");
            const std::vector<TapeBlock> a = TapeBlocks(result), b = TapeBlocks(original);
            ASSERT_EQ(a.size(), b.size()) << via;
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_TRUE(a[i].start == b[i].start && a[i].data == b[i].data);
            const std::string expected = std::string(tape) == "hnefatafl.tap" ? original.substr(1) : original;
            EXPECT_TRUE(result == expected) << via;
        }
    }
    // At 300 baud too, and a list of the recording names the programs and where they lie.
    ASSERT_EQ(
        Oricmedia(dir.path(), {"convert", media + "/tapes/edge/ancient_fnt_type01.tap", "slow.wav", "--slow"})
            .status,
        0);
    const ToolRun slow = Oricmedia(dir.path(), {"list", "slow.wav"});
    EXPECT_EQ(slow.status, 0) << slow.err;
    EXPECT_NE(slow.out.find("300 baud"), std::string::npos) << slow.out;
    EXPECT_NE(slow.out.find("ANCIENT.FNT"), std::string::npos) << slow.out;

    const std::string disk = media + "/disks/1337_game.dsk";
    ASSERT_EQ(Oricmedia(dir.path(), {"convert", disk, "game.hfe"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "game.hfe").substr(0, 8), "HXCPICFE");
    ASSERT_EQ(Oricmedia(dir.path(), {"convert", "game.hfe", "game.dsk"}).status, 0);
    EXPECT_TRUE(ReadFile(dir / "game.dsk").substr(256) == ReadFile(disk).substr(256));
    EXPECT_EQ(Oricmedia(dir.path(), {"list", "game.hfe"}).out.find("an HFE image"),
              std::string("game.hfe: ").size());
}

TEST_F(OricmediaTool, AddsAProgramToATape) {
    WriteFile(dir / "data.bin", "hello, tape");
    const ToolRun add = Oricmedia(dir.path(), {"add", media + "/tapes/linebench.tap", "data.bin", "more.tap",
                                               "--start", "9000", "--auto"});
    ASSERT_EQ(add.status, 0) << add.err;
    const std::vector<TapeBlock> blocks = TapeBlocks(ReadFile(dir / "more.tap"));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].start, 0x9000);
    EXPECT_EQ(blocks[1].data, "hello, tape");
    EXPECT_NE(
        Oricmedia(dir.path(), {"list", "more.tap"}).out.find("DATA             code      0x9000-0x900A"),
        std::string::npos);
    // From no tape at all, as BASIC.
    ASSERT_EQ(Oricmedia(dir.path(),
                        {"add", "-", "data.bin", "new.tap", "--start", "0x0501", "--basic", "--name", "X"})
                  .status,
              0);
    EXPECT_EQ(ReadFile(dir / "new.tap").substr(0, 13),
              std::string("\x16\x16\x16\x24\0\0\0\0\x05\x0B\x05\x01\0", 13));
}

std::string Sedoric(const std::string& media) {
    return ReadFile(media + "/disks/1337_game.dsk");
}

// The directory sector of a Sedoric image (track 20 sector 4), changed by change; with its CRC
// made good again unless asked not to.
std::string WithDirectory(std::string image, void (*change)(uint8_t*), bool fixCrc) {
    uint8_t* raw = reinterpret_cast<uint8_t*>(image.data()) + 256 + 6400 * 20;
    for (const MfmSector& s : MfmSectors(raw, 6400)) {
        if (s.Number != 4) continue;
        change(raw + s.DataOffset);
        if (!fixCrc) break;
        const uint8_t head[4] = {0xA1, 0xA1, 0xA1, 0xFB};
        const uint16_t crc = MfmCrc(raw + s.DataOffset, 256, MfmCrc(head, 4));
        raw[s.DataOffset + 256] = static_cast<uint8_t>(crc >> 8);
        raw[s.DataOffset + 257] = static_cast<uint8_t>(crc);
    }
    return image;
}

TEST_F(OricmediaTool, DamagedInputsGetOneLineAndAnExitStatus) {
    const std::string tap = ReadFile(media + "/tapes/linebench.tap");
    WriteFile(dir / "cut.tap", tap.substr(0, 12));
    WriteFile(dir / "short.dsk", Sedoric(media).substr(0, 256 + 6400 * 18));
    WriteFile(dir / "loop.dsk", WithDirectory(
                                    Sedoric(media), [](uint8_t* d) { d[0] = 20, d[1] = 4; }, true));
    WriteFile(dir / "crc.dsk", WithDirectory(
                                   Sedoric(media), [](uint8_t* d) { d[20] ^= 1; }, false));
    WriteFile(dir / "noise.bin", std::string(5000, '\x5A'));
    WriteFile(dir / "cut.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* line;
    } cases[] = {
        {{"list", "cut.tap"}, 2, "cut.tap: program 1: its header is cut short\n"},
        {{"list", "short.dsk"},
         2,
         "short.dsk: track 20 sector 2 is not on the disk (is the image cut short?)\n"},
        {{"list", "loop.dsk"}, 2, "loop.dsk: the directory loops back to track 20 sector 4\n"},
        {{"list", "crc.dsk"}, 2, "crc.dsk: the directory's track 20 sector 4 has a bad CRC\n"},
        {{"extract", "crc.dsk", "INTRO.COM", "x.bin"},
         2,
         "crc.dsk: the directory's track 20 sector 4 has a bad CRC\n"},
        {{"list", "noise.bin"}, 2, "noise.bin: is not a tape, a recording of one or a disk image\n"},
        {{"list", "cut.wav"}, 2, "cut.wav: is not a sound file libsndfile reads\n"},
        {{"list", "nothing.tap"}, 2, "nothing.tap: not found\n"},
        {{"convert", "cut.tap", "x.wav"}, 2, "cut.tap: program 1: its header is cut short\n"},
        {{"convert", "crc.dsk", "crc.dsk"}, 3, "crc.dsk: is the input; give another name\n"},
        {{"convert", "crc.dsk", "x.wav"}, 2, "crc.dsk: is a disk image; it converts to .dsk or .hfe\n"},
        {{"extract", media + "/tapes/linebench.tap", "7", "x.bin"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const std::string before = ReadFile(dir / c.args[1]);
        const ToolRun r = Oricmedia(dir.path(), c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.line) {
            EXPECT_EQ(r.err, c.line);
        }
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(ReadFile(dir / c.args[1]) == before) << "an input changed";
        EXPECT_FALSE(std::filesystem::exists(dir / "x.bin") || std::filesystem::exists(dir / "x.wav"));
    }
    // A bad command line gets the usage.
    const ToolRun usage = Oricmedia(dir.path(), {"frobnicate"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(usage.err.find("usage: oricmedia COMMAND"), std::string::npos);
}

} // namespace
