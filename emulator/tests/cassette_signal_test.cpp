// The cassette signal: the .tap layout as the ROM's loader reads it, the ROM's own encoding of
// a .tap (checked level for level against what the real Atmos ROM's CSAVE records in signal
// mode), level recordings, and the decoder that turns a signal back into the tape's programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "media/cassette_signal.h"
#include "media/tap_format.h"
#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string Program(const std::string& name, uint16_t start, const std::string& data, uint8_t type = 0x80,
                    bool autoRun = false) {
    const std::vector<uint8_t> b = TapProgramBytes(
        name, type, autoRun, start, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return std::string(b.begin(), b.end());
}

// The levels of a level recording, one a bit, the first in each byte's top bit.
std::vector<uint8_t> LevelsOf(const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> levels;
    for (size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit) levels.push_back((bytes[i] >> bit) & 1);
    return levels;
}

TapContents Read(const std::string& tap) {
    return ReadTap(reinterpret_cast<const uint8_t*>(tap.data()), tap.size());
}

TEST(TapFormat, ReadsProgramsAsTheLoaderDoes) {
    const std::string one = Program("ONE", 0x0500, "abc", 0x00, true);
    const std::string two = Program("TWO", 0x9000, std::string("\x16\x16\x16\x24", 4));
    struct Case {
        const char* what;
        std::string tap;
        size_t programs;
        const char* problem; // the start of the problem line, "" for none
        bool damaged;
    };
    const Case cases[] = {
        {"two programs, the second's data looking like a sync run", one + two, 2, "", false},
        {"noise before and between them", "xyz\x16\x16" + one + "\x16\x16junk" + two, 2, "", false},
        {"four sync bytes", "\x16" + one, 1, "", false},
        {"data cut short", one.substr(0, one.size() - 1), 1, "program 1 (ONE) ends 1 byte early", false},
        {"header cut short", one.substr(0, 8), 0, "program 1: its header is cut short", true},
        {"name without its end", one.substr(0, 15), 0, "program 1: its name has no end", true},
        // The decoder of a signal gives up on a name at the same length.
        {"a name of 255 bytes", Program(std::string(255, 'N'), 0x0500, "abc"), 1, "", false},
        {"a name of 256 bytes", Program(std::string(256, 'N'), 0x0500, "abc"), 0, "program 1: its name has no end",
         true},
        {"no sync bytes at all", "hello", 0, "no program", true},
        {"two sync bytes only", std::string("\x16\x16\x24", 3) + one.substr(4), 0, "no program", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TapContents t = Read(c.tap);
        EXPECT_EQ(t.Programs.size(), c.programs);
        EXPECT_EQ(t.Problem.substr(0, std::string(c.problem).size()), c.problem) << t.Problem;
        EXPECT_EQ(t.Damaged, c.damaged);
    }
    const TapContents t = Read(one + two);
    EXPECT_EQ(t.Programs[0].Name, "ONE");
    EXPECT_EQ(t.Programs[0].Start(), 0x0500);
    EXPECT_EQ(t.Programs[0].End(), 0x0502);
    EXPECT_TRUE(t.Programs[0].AutoRun());
    EXPECT_EQ(TapTypeName(t.Programs[0].Header[TapHeaderType]), "BASIC");
    EXPECT_EQ(TapTypeName(t.Programs[1].Header[TapHeaderType]), "code");
    EXPECT_EQ(t.Programs[1].Data, Bytes(std::string("\x16\x16\x16\x24", 4)));
    EXPECT_EQ(t.Programs[1].Offset, one.size());
}

// Every program as a .tap holds it after the decoder: three sync bytes and the claimed data,
// what the file lacks as 0xFF.
std::string Canonical(const TapContents& t) {
    std::string out;
    for (const TapProgram& p : t.Programs) {
        out += std::string("\x16\x16\x16\x24", 4);
        out.append(reinterpret_cast<const char*>(p.Header), TapHeaderSize);
        out += p.Name + '\0';
        std::string data(p.Data.begin(), p.Data.end());
        data.resize(std::max<size_t>(p.Claimed(), p.End() + 1 == p.Start() ? 1 : 0), '\xFF');
        out += data;
    }
    return out;
}

std::string Decoded(const CassetteSignal& signal) {
    const std::vector<uint8_t> tap = DecodeCassette(signal).Tap();
    return std::string(tap.begin(), tap.end());
}

TEST(CassetteSignal, LevelRecordingsRoundTrip) {
    const std::string levels = "\xAB\x6A\xD6\xDB\x00\x00\xFF\xFF\x55\x01";
    const CassetteSignal s = SignalFromLevels(reinterpret_cast<const uint8_t*>(levels.data()), levels.size());
    EXPECT_EQ(s.FirstLevel, 1);
    EXPECT_EQ(s.End, levels.size() * 8 * LevelCycles);
    EXPECT_EQ(s.Edges.front(), LevelCycles); // 1 then 0
    EXPECT_EQ(s.LevelAt(0), 1);
    EXPECT_EQ(s.LevelAt(LevelCycles), 0);
    const std::vector<uint8_t> back = LevelsFromSignal(s);
    EXPECT_EQ(std::string(back.begin(), back.end()), levels);
}

// Each visible tape, encoded as the ROM writes it at either speed and decoded again, gives its
// programs back byte for byte.
TEST(CassetteSignal, EveryMediaTapeDecodesFromItsEncoding) {
    REQUIRE_MEDIA_DIR(media);
    int tapes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media + "/tapes")) {
        if (entry.path().extension() != ".tap") continue;
        SCOPED_TRACE(entry.path().string());
        const std::string tap = ReadFile(entry.path());
        const TapContents t = Read(tap);
        ASSERT_FALSE(t.Damaged) << t.Problem;
        for (const TapeSpeed speed : {TapeSpeed::Fast, TapeSpeed::Slow}) {
            const std::vector<uint8_t> levels = EncodeTapLevels(t.Programs, speed);
            const CassetteSignal s = SignalFromLevels(levels.data(), levels.size());
            const DecodedTape d = DecodeCassette(s);
            EXPECT_EQ(Decoded(s), Canonical(t)) << (speed == TapeSpeed::Fast ? "fast" : "slow");
            EXPECT_TRUE(d.Standard()) << d.UnexplainedCycles;
            for (const DecodedProgram& p : d.Programs) EXPECT_EQ(p.Speed, speed);
        }
        ++tapes;
    }
    EXPECT_GE(tapes, 10);
}

TEST(CassetteSignal, DecodesEitherPolarityAndADriftingSpeed) {
    const std::string tap = Program("SPEED", 0x0600, std::string(300, '\x5A') + std::string(200, '\xFF'));
    const TapContents t = Read(tap);
    const std::vector<uint8_t> levels = EncodeTapLevels(t.Programs, TapeSpeed::Fast);
    const CassetteSignal clean = SignalFromLevels(levels.data(), levels.size());
    struct Case {
        const char* what;
        double start, end; // the tape's speed at its start and end, 1 the ROM's
        bool inverted;
    };
    const Case cases[] = {
        {"inverted", 1, 1, true},
        {"8% fast", 0.92, 0.92, false},
        {"12% slow", 1.12, 1.12, false},
        {"from 6% slow to 6% fast", 1.06, 0.94, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CassetteSignal s;
        s.FirstLevel = static_cast<uint8_t>(clean.FirstLevel ^ (c.inverted ? 1 : 0));
        const double length = clean.End;
        for (const uint32_t e : clean.Edges) {
            const double x = e / length;
            // The time scale changes smoothly from start to end.
            s.Edges.push_back(static_cast<uint32_t>(e * (c.start + (c.end - c.start) * x / 2)));
        }
        s.End = s.Edges.back() + 1000;
        EXPECT_EQ(Decoded(s), Canonical(t));
    }
}

// A program cut off in its data is found, said to be incomplete, and its bytes are kept; a
// parity error is counted; silence and noise between programs are no program.
TEST(CassetteSignal, DamagedSignalsAreReportedNotGuessed) {
    const std::string tap =
        Program("A", 0x0500, std::string(100, 'a')) + Program("B", 0x0600, "\xFF\xFF\xFF");
    const TapContents t = Read(tap);
    const std::vector<uint8_t> levels = EncodeTapLevels(t.Programs, TapeSpeed::Fast);
    const CassetteSignal whole = SignalFromLevels(levels.data(), levels.size());
    const DecodedTape good = DecodeCassette(whole);
    ASSERT_EQ(good.Programs.size(), 2u);

    // Cut in the middle of A's data.
    CassetteSignal cut = whole;
    const uint32_t middle = good.Programs[0].EndCycle - 200000;
    cut.Edges.resize(cut.NextEdge(middle));
    cut.End = middle;
    const DecodedTape c = DecodeCassette(cut);
    ASSERT_EQ(c.Programs.size(), 1u);
    EXPECT_FALSE(c.Programs[0].Complete);
    EXPECT_FALSE(c.Standard());
    EXPECT_GT(c.Programs[0].Bytes.size(), 20u);

    // In B's data byte before the last (0xFF: all its bits short periods), one half-period
    // made long: that bit reads 0 and the byte's parity fails.
    CassetteSignal flipped = whole;
    const uint32_t bit = good.Programs[1].EndCycle - 7904;
    for (size_t k = flipped.NextEdge(bit - 1); k < flipped.Edges.size(); ++k) flipped.Edges[k] += 208;
    flipped.End += 208;
    const DecodedTape f = DecodeCassette(flipped);
    ASSERT_EQ(f.Programs.size(), 2u);
    EXPECT_TRUE(f.Programs[1].Complete);
    EXPECT_EQ(f.Programs[1].BadBytes, 1u);
    EXPECT_FALSE(f.Standard());

    // A second of 2400 Hz tone that leads to no program.
    CassetteSignal tone = whole;
    const uint32_t after = tone.End;
    for (uint32_t i = 1; i <= 4800; ++i) tone.Edges.push_back(after + i * 208);
    tone.End = tone.Edges.back() + 208;
    const DecodedTape o = DecodeCassette(tone);
    EXPECT_EQ(o.Programs.size(), 2u);
    EXPECT_GT(o.UnexplainedCycles, 900000u);
    EXPECT_FALSE(o.Standard());
}

// The Atmos ROM's own CSAVE, recorded in signal mode, is exactly the encoder's output for the
// .tap the same CSAVE writes in fast mode: leader, header, pause, data, the motor's stop. The
// recording may start with the output at rest (low) for less than a byte, between the
// recording's start and the ROM's first edge, and ends with its last byte filled up.
TEST(CassetteSignal, EncodingIsWhatTheAtmosRomRecords) {
    REQUIRE_MEDIA_DIR(media);
    struct Case {
        const char* what;
        const char* save;
        TapeSpeed speed;
        int quit;
    };
    const Case cases[] = {
        {"fast", "CSAVE\"PROG\"", TapeSpeed::Fast, 1400},
        {"slow", "CSAVE\"PROG\",S", TapeSpeed::Slow, 2300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + media + "/roms/basic11b.rom\n");
        // A spread of byte values: the characters of the REM line, the tokens of the next.
        WriteFile(dir / "e",
                  "150 type 10 REM !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\n\n"
                  "600 type 20 PRINT \"HI\":FOR I=1 TO 9:NEXT:DATA 255,0\\n\n"
                  "950 type CSAVE\"PROG\"\\n\n"
                  "1050 tape signal\n"
                  "1060 tape record\n"
                  "1070 type " +
                      std::string(c.save) + "\\n\n" + std::to_string(c.quit) + " quit\n");
        const auto run = quorvane_test::RunQuorvane(dir.path(), {"--headless", "--warp", "--events", "e"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string fastFile = ReadFile(dir / "PROG");
        const std::string recording = ReadFile(dir / "________");
        ASSERT_GT(fastFile.size(), 100u);
        const std::vector<uint8_t> encoded = EncodeTapLevels(Read(fastFile).Programs, c.speed);
        const std::vector<uint8_t> expected = LevelsOf(encoded.data(), encoded.size());
        const std::vector<uint8_t> recorded =
            LevelsOf(reinterpret_cast<const uint8_t*>(recording.data()), recording.size());
        size_t start = 0;
        while (start < recorded.size() && recorded[start] == 0) ++start;
        EXPECT_LT(start, 8u) << "levels at rest before the first edge";
        // Either ends with less than a byte of filling after the motor's stop.
        const size_t common = std::min(expected.size(), recorded.size() - start);
        EXPECT_LT(expected.size() - common, 8u);
        EXPECT_LT(recorded.size() - start - common, 8u);
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<long>(common),
                               recorded.begin() + static_cast<long>(start)));
    }
}

} // namespace
