// Pasting text: what each character becomes on the Oric's keyboard, the pace and the waits of
// the typing, and a BASIC program pasted into the Atmos BASIC and listed back.
#include "host/paste.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/machine.h"
#include "desktop_host.h"
#include "devices/keyboard.h"
#include "host/host_keys.h"
#include "media/printer.h"
#include "program/startup.h"
#include "quorvane_run.h"

namespace {

using Keys = std::vector<PasteKey>;
constexpr PasteKey Return{28, false, false}, CtrlT{20, false, true};
constexpr uint8_t A = 30, H = 35, I = 23, Minus = 12, Space = 57, Two = 3, Six = 7, Quote = 40;

struct PlanCase {
    const char* what;
    std::u32string text;
    bool capsKnown, capsOn;
    Keys keys;
    std::u32string left;
};

TEST(PastePlan, TableOfCharacters) {
    const PlanCase cases[] = {
        {"capitals under the CAPS lock", U"HI", true, true, {{H, false, false}, {I, false, false}}, U""},
        {"capitals with the lock off take SHIFT",
         U"HI",
         true,
         false,
         {{H, true, false}, {I, true, false}},
         U""},
        {"a small letter switches the lock off, and the end back on",
         U"Hi",
         true,
         true,
         {{H, false, false}, CtrlT, {I, false, false}, CtrlT},
         U""},
        {"once off, capitals take SHIFT",
         U"iH",
         true,
         true,
         {CtrlT, {I, false, false}, {H, true, false}, CtrlT},
         U""},
        {"small letters with the lock off", U"hi", true, false, {{H, false, false}, {I, false, false}}, U""},
        {"a ROM whose lock is not known: small unshifted, capitals with SHIFT",
         U"hI",
         false,
         true,
         {{H, false, false}, {I, true, false}},
         U""},
        {"each kind of line break is one Return", U"a\r\nb\rc\nd", true, false,
         Keys{{A, false, false},
              Return,
              {48, false, false},
              Return,
              {46, false, false},
              Return,
              {32, false, false}},
         U""},
        {"the pound sign is SHIFT and minus",
         U"\u00A3-",
         true,
         false,
         {{Minus, true, false}, {Minus, false, false}},
         U""},
        {"a tab is a space", U"\t ", true, false, {{Space, false, false}, {Space, false, false}}, U""},
        {"shifted symbols",
         U"@^\"",
         true,
         false,
         {{Two, true, false}, {Six, true, false}, {Quote, true, false}},
         U""},
        {"what no key types is left out, once each",
         U"_a~\u00A9_`\u00E9\uFFFD\u20AC\x1b",
         true,
         false,
         {{A, false, false}},
         U"_~\u00A9`\u00E9\uFFFD\u20AC\x1b"},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::u32string left;
        EXPECT_EQ(PlanPaste(c.text, c.capsKnown, c.capsOn, left), c.keys);
        EXPECT_EQ(left, c.left);
    }
}

TEST(PastePlan, Utf8Decoding) {
    EXPECT_EQ(DecodeUtf8("a\xC2\xA3\xE2\x82\xAC\xF0\x9F\x98\x80"), U"a\u00A3\u20AC\U0001F600");
    // A lone continuation byte, a cut sequence, an overlong form and a surrogate.
    EXPECT_EQ(DecodeUtf8("\x80x\xC2"), U"\uFFFDx\uFFFD");
    EXPECT_EQ(DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");
    EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");
}

class PasteTyping : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(KeyStates, 0, sizeof KeyStates);
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        std::memset(MemoryImage, 0, 0x10000);
    }
    void TearDown() override {
        if (PasteRunning()) PasteText("");
        std::memset(KeyStates, 0, sizeof KeyStates);
        PendingRequests = 0;
    }
    // The keys held after each of `frames` frame events, as the set of codes down.
    std::vector<std::vector<int>> Frames(int frames) {
        std::vector<std::vector<int>> seen;
        for (int f = 0; f < frames; ++f) {
            if (PasteBusy) PasteFrame();
            std::vector<int> down;
            for (int code = 1; code < 256; ++code)
                if (KeyStates[code]) down.push_back(code);
            seen.push_back(down);
        }
        return seen;
    }
};

// As the events file's "type": each key held 3 frames, released 3 frames, SHIFT down a frame
// before its key and up a frame after it; the host's own SHIFT, held from the shortcut, first
// let go.
TEST_F(PasteTyping, WaitsForTheHandsThenTypesAtTheRomsPace) {
    KeyStates[42] = 1; // the user still holds SHIFT
    EXPECT_EQ(PasteText("aB"), "");
    EXPECT_EQ(Frames(4), std::vector<std::vector<int>>(4, {42}));
    KeyStates[42] = 0;
    using F = std::vector<int>;
    const std::vector<F> expected = {{A},      {A},      {A},  {}, {}, {}, {42}, {42, 48},
                                     {42, 48}, {42, 48}, {42}, {}, {}, {}, {}};
    EXPECT_EQ(Frames(15), expected);
    EXPECT_FALSE(PasteRunning());
}

// With a BASIC whose key buffer is known, a key waits while the one before is not yet read.
TEST_F(PasteTyping, AKeyWaitsUntilTheRomHasReadTheOneBefore) {
    // The reset vector of the Atmos BASIC, where the ROM's slot holds it.
    MemoryImage[RomSlot + 0x3FFC] = 0x8F;
    MemoryImage[RomSlot + 0x3FFD] = 0xF8;
    MemoryImage[0x020C] = 0x7F; // CAPS off
    PasteText("ab");
    auto seen = Frames(6);
    EXPECT_EQ(seen[0], std::vector<int>{A});
    MemoryImage[0x02DF] = 0x80 | 'a'; // read by nobody yet
    seen = Frames(20);
    for (const auto& down : seen) EXPECT_TRUE(down.empty());
    MemoryImage[0x02DF] = 'a';
    seen = Frames(1);
    EXPECT_EQ(seen[0], std::vector<int>{48});
    // A program that never reads through the ROM gets its key after a second.
    Frames(3);
    MemoryImage[0x02DF] = 0x80 | 'b';
    PasteText("");
    PasteText("x");
    seen = Frames(60);
    size_t firstKey = 0;
    while (firstKey < seen.size() && seen[firstKey].empty()) ++firstKey;
    EXPECT_GE(firstKey, 40u);
    EXPECT_LT(firstKey, 55u);
}

TEST_F(PasteTyping, ASecondPasteStopsTheFirstWithNoKeyLeftDown) {
    PasteText("abc");
    Frames(2);
    EXPECT_EQ(KeyStates[A], 1);
    EXPECT_EQ(PasteText("xyz"), "Paste stopped");
    EXPECT_FALSE(PasteRunning());
    EXPECT_EQ(KeyStates[A], 0);
    // Stopped between SHIFT and its key, or with both down: SHIFT goes up too.
    for (const int frames : {1, 2}) {
        PasteText("B");
        Frames(frames);
        EXPECT_EQ(KeyStates[42], 1);
        EXPECT_EQ(PasteText("xyz"), "Paste stopped");
        EXPECT_EQ(KeyStates[42], 0);
        EXPECT_EQ(KeyStates[48], 0);
    }
    EXPECT_EQ(PasteText(""), "Paste: the clipboard holds no text");
}

TEST_F(PasteTyping, WhatCannotBeTypedIsReportedOnce) {
    EXPECT_EQ(PasteText("a_b_c\xC2\xA9~"), "Paste: no Oric key types \"_\", \"\xC2\xA9\", \"~\" (left out)");
    EXPECT_TRUE(PasteRunning());
    const std::string huge(MaxPasteCharacters + 5, 'a');
    PasteText("");
    EXPECT_EQ(PasteText(huge), "Paste: only the first 100000 characters are typed");
}

// Thirty lines of BASIC pasted at the prompt and listed back to the printer are the source,
// character for character: small letters, the pound sign (the Oric's code 0x5F), symbols, a
// line long enough that BASIC takes its time storing it. The CAPS lock is as it was.
TEST(PasteIntoBasic, AThirtyLineProgramListsAsItsSource) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    const std::string program = "10 REM A program pasted from a web page\n"
                                "20 CLS:PAPER 0:INK 7\n"
                                "30 PRINT \"Hello, Oric! The price is \xC2\xA3"
                                "5.\"\n"
                                "40 DIM A(10),B$(5)\n"
                                "50 FOR I=1 TO 10:A(I)=I*I:NEXT I\n"
                                "60 PRINT \"Squares:\";\n"
                                "70 FOR I=1 TO 10:PRINT A(I);:NEXT\n"
                                "80 PRINT\n"
                                "90 B$(1)=\"lower case stays lower\"\n"
                                "100 B$(2)=\"MiXeD CaSe\"\n"
                                "110 PRINT B$(1):PRINT B$(2)\n"
                                "120 IF A(3)=9 THEN PRINT \"3*3=9\" ELSE PRINT \"?\"\n"
                                "130 X=(1+2)*3/4-5^2\n"
                                "140 PRINT \"x =\";X\n"
                                "150 Q$=CHR$(34)+\"quoted\"+CHR$(34)\n"
                                "160 PRINT Q$\n"
                                "170 PRINT \"Symbols: !#$%&'()*+,-./:;<=>?@[\\]{|}\"\n"
                                "180 GOSUB 300\n"
                                "190 PRINT \"Back from the subroutine\"\n"
                                "200 REPEAT:K=K+1:UNTIL K>=3\n"
                                "210 PRINT \"K is\";K\n"
                                "220 DATA 1,2,3,\"four\",5\n"
                                "230 READ P,Q,R,S$,T\n"
                                "240 PRINT P+Q+R;S$;T\n"
                                "250 ON K-2 GOTO 260\n"
                                "260 PRINT \"Computed goto\"\n"
                                "270 PRINT LEFT$(\"abcdef\",3);MID$(\"abcdef\",3,2);RIGHT$(\"abcdef\",2)\n"
                                "280 PRINT LEN(\"twelve chars\")\n"
                                "290 END\r\n"
                                "300 PRINT \"In the subroutine\":RETURN\r\n";
    media_test::TempDir run;
    media_test::WriteFile(run / "prog.bas", program);
    media_test::WriteFile(run / "quorvane.ini",
                          "AtmosRom=" + atmos + "\nPrinter=yes\nPrinterOutput=out.txt\n");
    media_test::WriteFile(run / "e", "150 paste prog.bas\n7500 type LLIST\\n\n8500 dump\n");
    const std::string folder = run.path();
    const auto result = media_test::RunInChild([folder] {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("ORIC");
        alarm(60);
        PrinterActive = true;
        const char* args[] = {"quorvane", "--headless", "--warp", "--events", "e", nullptr};
        RunQuorvane(5, const_cast<char**>(args), environ, quorvane_test::DesktopHost);
    });
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The Oric prints its pound sign as its own code, 0x5F; a listed line starts with a space.
    std::string expected;
    for (size_t i = 0, start = 0; i <= program.size(); ++i) {
        if (i < program.size() && program[i] != '\n') continue;
        std::string line = program.substr(start, i - start);
        start = i + 1;
        if (line.empty()) continue;
        if (line.back() == '\r') line.pop_back();
        expected += ' ';
        for (size_t k = 0; k < line.size(); ++k) {
            const bool pound = line.compare(k, 2, "\xC2\xA3") == 0;
            expected += pound ? '_' : line[k];
            k += pound;
        }
        expected += "\r\n";
    }
    const std::string printed = media_test::ReadFile(run / "out.txt");
    ASSERT_GT(printed.size(), 3u);
    EXPECT_EQ(printed.substr(printed.find("\r\n") + 2), expected);
    const std::string dump = media_test::ReadFile(run / "Dump");
    ASSERT_GT(dump.size(), 0x20Cu);
    EXPECT_EQ(static_cast<uint8_t>(dump[0x020C]) & 0x80, 0x80) << "the CAPS lock is back on";
}

} // namespace

// The ROM's keyboard scan can straddle the end of a frame. A shifted character typed or pasted
// at any frame comes out as itself, not as its unshifted key ("(" as "9"): SHIFT goes down a
// frame before the key. The three start frames cover every phase of the scan against the frames.
TEST(TypingIntoBasic, ShiftedCharactersComeOutWhicheverFrameTheTypingStarts) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    const std::string line = "10 REM PEEK(#31D)PEEK(#31D)\"!$%&*+?";
    for (const bool pasted : {false, true})
        for (int start = 800; start < 803; ++start) {
            SCOPED_TRACE(std::string(pasted ? "pasted" : "typed") + " from frame " + std::to_string(start));
            media_test::TempDir run;
            media_test::WriteFile(run / "quorvane.ini", "AtmosRom=" + atmos + "\n");
            media_test::WriteFile(run / "line.txt", line + "\n");
            media_test::WriteFile(run / "e", std::to_string(start) +
                                                 (pasted ? " paste line.txt\n" : " type " + line + "\\n\n") +
                                                 "1400 type LIST\\n\n1500 dump\n");
            const auto result =
                quorvane_test::RunQuorvane(run.path(), {"--headless", "--warp", "--events", "e"});
            ASSERT_EQ(result.exitCode, 0) << result.output;
            const auto screen = quorvane_test::TextScreen(media_test::ReadFile(run / "Dump"));
            EXPECT_NE(quorvane_test::FindRow(screen, line), -1) << quorvane_test::Joined(screen);
        }
}
