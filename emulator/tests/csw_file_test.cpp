// CSW recordings: a tape through CSW (both versions) and back is the same tape, the first
// level and long levels survive, files of other programs' making are read (version 1.00 starts
// low, a version-2 header extension is skipped), and damaged files are refused with a reason.
#include <zlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/little_endian.h"
#include "media/cassette_signal.h"
#include "media/csw_file.h"
#include "media/tap_format.h"
#include "media_test_support.h"

namespace {

CassetteSignal Encoded(const std::string& tap, TapeSpeed speed) {
    const TapContents t = ReadTap(reinterpret_cast<const uint8_t*>(tap.data()), tap.size());
    const std::vector<uint8_t> levels = EncodeTapLevels(t.Programs, speed);
    return SignalFromLevels(levels.data(), levels.size());
}

std::string Tap(const CassetteSignal& s) {
    const std::vector<uint8_t> tap = DecodeCassette(s).Tap();
    return std::string(tap.begin(), tap.end());
}

std::vector<uint8_t> Header(int major, int minor) {
    std::vector<uint8_t> h(CswSignature, CswSignature + CswSignatureSize);
    h.push_back(static_cast<uint8_t>(major));
    h.push_back(static_cast<uint8_t>(minor));
    return h;
}

TEST(CswFile, TapesRoundTripThroughBothVersions) {
    REQUIRE_MEDIA_FILE(tapePath, "tapes/linebench.tap");
    const std::string tap = media_test::ReadFile(tapePath);
    const CassetteSignal s = Encoded(tap, TapeSpeed::Fast);
    const std::string decoded = Tap(s);
    ASSERT_GT(decoded.size(), 4000u);
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> csw = CswBytes(s, version);
        CassetteSignal back;
        std::string problem;
        ASSERT_TRUE(ReadCsw(csw.data(), csw.size(), back, problem)) << problem;
        EXPECT_EQ(back.FirstLevel, s.FirstLevel);
        EXPECT_EQ(back.Edges.size(), s.Edges.size());
        EXPECT_TRUE(Tap(back) == decoded);
        // The levels themselves come back: the level recording is the same.
        EXPECT_TRUE(LevelsFromSignal(back) == LevelsFromSignal(s));
    }
    // Version 2's compression pays: a fast tape's levels are few distinct lengths.
    EXPECT_LT(CswBytes(s, 2).size() * 4, CswBytes(s, 1).size());
}

TEST(CswFile, OtherProgramsFilesAreRead) {
    // Version 1.00: no flags, the signal starts low; lengths 10, 300 (the long form) and 20
    // samples at 10000 a second.
    std::vector<uint8_t> v100 = Header(1, 0);
    v100.resize(0x20, 0);
    PutLe16(v100.data() + 0x19, 10000);
    v100[0x1B] = 1;
    v100[0x1C] = 1; // not a flag in 1.00
    for (const uint8_t b : {10, 0, 0x2C, 0x01, 0, 0, 20}) v100.push_back(b);
    CassetteSignal s;
    std::string problem;
    ASSERT_TRUE(ReadCsw(v100.data(), v100.size(), s, problem)) << problem;
    EXPECT_EQ(s.FirstLevel, 0);
    EXPECT_EQ(s.Edges, (std::vector<uint32_t>{1000, 31000}));
    EXPECT_EQ(s.End, 33000u);

    // Version 2 with a header extension of 3 bytes and the lengths as they are.
    std::vector<uint8_t> v2 = Header(2, 0);
    v2.resize(0x34, 0);
    PutLe32(v2.data() + 0x19, 1000000);
    PutLe32(v2.data() + 0x1D, 3);
    v2[0x21] = 1;
    v2[0x22] = 1;
    v2[0x23] = 3;
    for (const uint8_t b : {0xEE, 0xEE, 0xEE, 208, 208, 0, 0xA0, 0x01, 0, 0}) v2.push_back(b);
    ASSERT_TRUE(ReadCsw(v2.data(), v2.size(), s, problem)) << problem;
    EXPECT_EQ(s.FirstLevel, 1);
    EXPECT_EQ(s.Edges, (std::vector<uint32_t>{208, 416}));
    EXPECT_EQ(s.End, 832u);
}

TEST(CswFile, DamagedFilesAreRefusedWithAReason) {
    const CassetteSignal s =
        Encoded(std::string("\x16\x16\x16\x24\0\0\x80\0\x90\x01\x90\0\0A\0xy", 17), TapeSpeed::Fast);
    const std::vector<uint8_t> good = CswBytes(s, 2);
    const auto changed = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> c = good;
        c[at] = value;
        return c;
    };
    std::vector<uint8_t> noRate = good;
    PutLe32(noRate.data() + 0x19, 0);
    std::vector<uint8_t> v1 = CswBytes(s, 1);
    v1.push_back(0);
    v1.push_back(5); // a long length cut after its first byte
    const std::vector<uint8_t> stream(good.begin(), good.end() - 20); // the compressed stream cut short
    // A compressed stream of zeros: each one a long length whose bytes never come.
    std::vector<uint8_t> bomb(good.begin(), good.begin() + 0x34);
    const std::vector<uint8_t> zeros(70000000, 0);
    uLongf packed = compressBound(static_cast<uLong>(zeros.size()));
    std::vector<uint8_t> z(packed);
    compress2(z.data(), &packed, zeros.data(), static_cast<uLong>(zeros.size()), 1);
    bomb.insert(bomb.end(), z.begin(), z.begin() + static_cast<long>(packed));
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {"not a CSW", std::vector<uint8_t>(100, 'x'), "is not a CSW recording"},
        {"cut in the signature", std::vector<uint8_t>(good.begin(), good.begin() + 10),
         "is not a CSW recording"},
        {"cut after the signature", std::vector<uint8_t>(good.begin(), good.begin() + 25),
         "its header is cut short"},
        {"cut in a version-2 header", std::vector<uint8_t>(good.begin(), good.begin() + 0x30),
         "its header is cut short"},
        {"version 3", changed(0x17, 3), "its version 3.0 is not known"},
        {"compression 7", changed(0x21, 7), "its compression 7 is not known"},
        {"a sample rate of 0", noRate, "has a sample rate of 0 Hz, which no recording has"},
        {"an extension longer than the file", changed(0x23, 0xFF), "its header extension is cut short"},
        {"a long length cut short", v1, "its data ends inside a length"},
        {"a compressed stream cut short", stream, "has a damaged compressed stream"},
        {"a compressed stream of zeros", bomb, "uncompresses to more than any cassette holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CassetteSignal read;
        std::string problem;
        EXPECT_FALSE(ReadCsw(c.bytes.data(), c.bytes.size(), read, problem));
        EXPECT_EQ(problem, c.problem);
    }
}

} // namespace
