#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/machine.h"
#include "core/pacing.h"
#include "devices/video.h"
#include "host/display.h"
#include "host/host_timing.h"
#include "media/settings.h"

namespace {

using Cell = std::array<uint8_t, 6>;

Cell CellOf(int pattern, int ink, int paper) {
    Cell c{};
    for (int i = 0; i < 6; ++i) c[i] = static_cast<uint8_t>((pattern >> (5 - i)) & 1 ? ink : paper);
    return c;
}

Cell DrawnCell(int line, int column) {
    Cell c{};
    std::memcpy(c.data(), FrameBuffer + line * ScreenWidth + 6 * column, 6);
    return c;
}

// Every glyph row is different from its neighbours and from the same row of the other sets,
// and the top bits of the glyph bytes are set to show that only the low six count.
int GlyphRow(uint16_t charset, int code, int row) {
    return (code * 3 + row * 11 + (charset >> 8)) & 0x3F;
}

class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(MemoryImage, 0, 0x10000);
        for (uint16_t charset : {0xB400, 0xB800, 0x9800, 0x9C00})
            for (int code = 0; code < 128; ++code)
                for (int row = 0; row < 8; ++row)
                    MemoryImage[charset + 8 * code + row] =
                        static_cast<uint8_t>(0xC0 | GlyphRow(charset, code, row));
        // A plain text screen of spaces (glyph 0x20) between the character sets and 0xBFDF.
        std::memset(MemoryImage + 0xBB80, 0x20, 28 * 40);
        Settings = SettingsRecord{};
        VideoInit(Settings.Monochrome, Settings.CubeMode);
        HiresMode = false;
        StandardCharset = 0xB400;
        AlternateCharset = 0xB800;
        RenderLine = 0;
        PendingMode = 0;
        FrameCounter = 0x10;
        HostTick = 0;
        WarpMode = true;
    }
    void TearDown() override {
        WarpMode = false;
        HostTick = 0;
    }

    static void SetText(int row, int column, std::initializer_list<uint8_t> bytes) {
        std::memcpy(MemoryImage + 0xBB80 + 40 * row + column, bytes.begin(), bytes.size());
    }
    static void FillTextRow(int row, uint8_t value) {
        std::memset(MemoryImage + 0xBB80 + 40 * row, value, 40);
    }
    static void DrawPicture() {
        for (int line = 0; line < ScreenHeight; ++line) DrawScreenLine(line);
    }
    // In warp every call draws one line, so n calls draw n lines (and line 0 after a wrap).
    static void RenderWarpFrames(int n) {
        for (int i = 0; i < n; ++i) {
            RenderFrame();
            HostTick = 0;
        }
    }
    static Cell Glyph(uint16_t charset, int code, int row, int ink, int paper) {
        return CellOf(GlyphRow(charset, code, row), ink, paper);
    }
};

TEST_F(VideoTest, TextCellsAndInverseVideo) {
    std::memset(MemoryImage + 0xBB80, 0x41, 28 * 40);
    FillTextRow(9, 0xC1);
    SetText(10, 0, {0x81, 0x41}); // an attribute with bit 7 draws its cell in the inverted paper
    DrawPicture();
    for (int line = 0; line < ScreenHeight; ++line) {
        const int row = line / 8;
        for (int column = 0; column < 40; ++column) {
            SCOPED_TRACE(testing::Message() << "line " << line << " column " << column);
            Cell expected = Glyph(0xB400, 0x41, line % 8, 7, 0);
            if (row == 9) expected = Glyph(0xB400, 0x41, line % 8, 0, 7);
            if (row == 10 && column == 0) expected = CellOf(0, 7, 7);
            if (row == 10 && column > 0) expected = Glyph(0xB400, 0x41, line % 8, 1, 0);
            ASSERT_EQ(DrawnCell(line, column), expected);
        }
    }
    // The glyph of 0x41 is read at 0xB608.
    EXPECT_EQ(DrawnCell(3, 0), CellOf(MemoryImage[0xB608 + 3] & 0x3F, 7, 0));
}

TEST_F(VideoTest, InkAndPaperAttributesLastForTheLine) {
    FillTextRow(0, 0x41);
    SetText(0, 0, {0x01, 0x14});
    FillTextRow(1, 0x41);
    DrawPicture();
    for (int line = 0; line < 8; ++line) {
        EXPECT_EQ(DrawnCell(line, 0), CellOf(0, 1, 0)) << line;
        EXPECT_EQ(DrawnCell(line, 1), CellOf(0, 1, 4)) << line;
        for (int column = 2; column < 40; ++column)
            ASSERT_EQ(DrawnCell(line, column), Glyph(0xB400, 0x41, line, 1, 4)) << line << " " << column;
    }
    for (int column = 0; column < 40; ++column) EXPECT_EQ(DrawnCell(8, column), Glyph(0xB400, 0x41, 0, 7, 0));
}

TEST_F(VideoTest, BlinkFollowsBitFourOfTheFrameCounter) {
    FillTextRow(2, 0x41);
    SetText(2, 0, {0x0C});
    FillTextRow(3, 0x41); // no blink attribute: always shown
    struct Case {
        uint8_t counter;
        bool shown;
    };
    for (const Case& c : {Case{0x00, false}, Case{0x0F, false}, Case{0x10, true}, Case{0x1F, true},
                          Case{0x20, false}, Case{0xF0, true}}) {
        FrameCounter = c.counter;
        DrawScreenLine(17);
        DrawScreenLine(25);
        SCOPED_TRACE(testing::Message() << "counter " << int(c.counter));
        EXPECT_EQ(DrawnCell(17, 5), c.shown ? Glyph(0xB400, 0x41, 1, 7, 0) : CellOf(0, 7, 0));
        EXPECT_EQ(DrawnCell(25, 5), Glyph(0xB400, 0x41, 1, 7, 0));
    }
    // Every call of the renderer counts a frame: 16 frames shown, then 16 hidden.
    FrameCounter = 0x0E;
    RenderFrame(); // 0x0F
    EXPECT_EQ(FrameCounter, 0x0F);
    RenderWarpFrames(16); // 0x1F
    EXPECT_EQ(FrameCounter, 0x1F);
}

TEST_F(VideoTest, DoubleHeightShowsTopHalvesOnRowFourAndBottomHalvesOnRowFive) {
    for (int row : {4, 5}) {
        FillTextRow(row, 0x41);
        SetText(row, 0, {0x0A});
        SetText(row, 39, {0x08}); // back to single height: no effect on the cells before it
    }
    DrawPicture();
    for (int line = 32; line < 48; ++line) {
        const int glyphRow = (line / 2) % 8;
        EXPECT_EQ(glyphRow, line < 40 ? (line - 32) / 2 : 4 + (line - 40) / 2);
        for (int column = 1; column < 39; ++column)
            ASSERT_EQ(DrawnCell(line, column), Glyph(0xB400, 0x41, glyphRow, 7, 0)) << line << " " << column;
    }
    EXPECT_EQ(DrawnCell(48, 1), Glyph(0xB400, 0x20, 0, 7, 0));
}

TEST_F(VideoTest, AlternateCharacterSet) {
    FillTextRow(6, 0x41);
    SetText(6, 0, {0x09});
    SetText(6, 20, {0x08});
    DrawScreenLine(50);
    EXPECT_EQ(DrawnCell(50, 10), Glyph(0xB800, 0x41, 2, 7, 0));
    EXPECT_EQ(DrawnCell(50, 30), Glyph(0xB400, 0x41, 2, 7, 0));
}

TEST_F(VideoTest, HiresAttributeAtTheEndOfTheScreenActsAtTheWrap) {
    // The bitmap from line 128 on shares its memory with the character sets and the text screen.
    for (int line = 0; line < 128; ++line)
        for (int column = 0; column < 40; ++column)
            MemoryImage[0xA000 + 40 * line + column] = static_cast<uint8_t>(0x40 | ((line + column) & 0x3F));
    MemoryImage[0xA000 + 40 * 7 + 3] = 0xC5; // inverse bitmap cell
    for (int row = 25; row < 28; ++row) FillTextRow(row, 0x42);
    MemoryImage[0xBFDF] = 0x1C;

    // A warp frame draws line 0 in text, then follows the rest of a pass, whose wrap takes up
    // the pending mode.
    RenderWarpFrames(1);
    EXPECT_EQ(DrawnCell(0, 4), Glyph(0xB400, 0x20, 0, 7, 0));
    EXPECT_TRUE(HiresMode);
    EXPECT_EQ(PendingMode, 0);
    EXPECT_EQ(StandardCharset, 0x9800);
    EXPECT_EQ(AlternateCharset, 0x9C00);
    EXPECT_EQ(RenderLine, 1);

    RenderWarpFrames(224); // lines 1 to 223, then the wrap and line 0: the first hires picture
    for (int line = 0; line < 128; ++line)
        for (int column = 0; column < 40; ++column) {
            const Cell expected =
                line == 7 && column == 3 ? CellOf(0x05, 0, 7) : CellOf((line + column) & 0x3F, 7, 0);
            ASSERT_EQ(DrawnCell(line, column), expected) << line << " " << column;
        }
    for (int line = 200; line < 224; ++line) {
        for (int column = 0; column < 39; ++column)
            ASSERT_EQ(DrawnCell(line, column), Glyph(0x9800, 0x42, line % 8, 7, 0)) << line << " " << column;
        EXPECT_EQ(DrawnCell(line, 39), line < 216 ? Glyph(0x9800, 0x42, line % 8, 7, 0) : CellOf(0, 7, 0));
    }
}

// A program may leave a mode attribute in screen memory for only a few frames; a paced frame
// draws the whole picture and sees it, and so must a warp frame that draws only one line.
TEST_F(VideoTest, WarpFollowsAModeAttributeOnALineItDoesNotDraw) {
    SetText(24, 0, {0x1E}); // HIRES on line 192
    RenderWarpFrames(3);
    SetText(24, 0, {0x40});
    RenderWarpFrames(3);
    EXPECT_EQ(RenderLine, 6) << "still one line drawn a frame";
    EXPECT_TRUE(HiresMode);
    EXPECT_EQ(StandardCharset, 0x9800);
}

TEST_F(VideoTest, HiresAttributeInTheMiddleOfATextRow) {
    for (int column = 0; column < 40; ++column) MemoryImage[0xA000 + 40 * 26 + column] = 0x40 | column;
    FillTextRow(3, 0x41);
    SetText(3, 0, {0x02});
    SetText(3, 10, {0x1E});
    DrawScreenLine(26);
    for (int column = 1; column < 10; ++column)
        EXPECT_EQ(DrawnCell(26, column), Glyph(0xB400, 0x41, 2, 2, 0));
    EXPECT_EQ(DrawnCell(26, 10), CellOf(0, 2, 0));
    for (int column = 11; column < 40; ++column)
        EXPECT_EQ(DrawnCell(26, column), CellOf(column, 2, 0)) << column;
    EXPECT_TRUE(HiresMode);
    EXPECT_EQ(StandardCharset, 0x9800);
    // The following lines come from the bitmap.
    std::memset(MemoryImage + 0xA000 + 40 * 27, 0x40, 40);
    MemoryImage[0xA000 + 40 * 27 + 5] = 0x7F;
    DrawScreenLine(27);
    EXPECT_EQ(DrawnCell(27, 5), CellOf(0x3F, 7, 0));
}

TEST_F(VideoTest, HiresAttributeBelowTheBitmapKeepsTheLineInText) {
    FillTextRow(26, 0x41);
    SetText(26, 10, {0x1E});
    DrawScreenLine(210);
    EXPECT_EQ(DrawnCell(210, 9), Glyph(0xB400, 0x41, 2, 7, 0));
    EXPECT_EQ(DrawnCell(210, 11), Glyph(0x9800, 0x41, 2, 7, 0));
    EXPECT_TRUE(HiresMode);
}

TEST_F(VideoTest, TextAttributeInAHiresLine) {
    HiresMode = true;
    StandardCharset = 0x9800;
    AlternateCharset = 0x9C00;
    for (int column = 0; column < 40; ++column) MemoryImage[0xA000 + 40 * 50 + column] = 0x7F;
    MemoryImage[0xA000 + 40 * 50 + 2] = 0x0C; // blink: only this bit acts on bitmap cells...
    MemoryImage[0xA000 + 40 * 50 + 3] = 0x08; // ...and this clears it
    MemoryImage[0xA000 + 40 * 50 + 5] = 0x1A;
    FillTextRow(6, 0x41);
    FrameCounter = 0x00;
    DrawScreenLine(50);
    EXPECT_EQ(DrawnCell(50, 1), CellOf(0x3F, 7, 0));
    EXPECT_EQ(DrawnCell(50, 4), CellOf(0x3F, 7, 0));
    EXPECT_EQ(DrawnCell(50, 5), CellOf(0, 7, 0));
    for (int column = 6; column < 40; ++column)
        EXPECT_EQ(DrawnCell(50, column), Glyph(0xB400, 0x41, 50 % 8, 7, 0)) << column;
    EXPECT_FALSE(HiresMode);
    EXPECT_EQ(StandardCharset, 0xB400);
    EXPECT_EQ(AlternateCharset, 0xB800);
    DrawScreenLine(51);
    EXPECT_EQ(DrawnCell(51, 0), Glyph(0xB400, 0x41, 51 % 8, 7, 0));
}

TEST_F(VideoTest, TextAttributeAtTheEndOfAHiresScreenReturnsToTextAtTheWrap) {
    HiresMode = true;
    StandardCharset = 0x9800;
    AlternateCharset = 0x9C00;
    MemoryImage[0xBFDF] = 0x98; // text mode attribute with bit 7
    RenderLine = 223;
    RenderWarpFrames(1);
    EXPECT_FALSE(HiresMode);
    EXPECT_EQ(StandardCharset, 0xB400);
    EXPECT_EQ(RenderLine, 1);
}

TEST_F(VideoTest, EachCallDrawsALineEvenWhenTheTickIsPending) {
    WarpMode = false;
    RenderLine = 17;
    HostTick = 1;
    RenderFrame();
    EXPECT_EQ(RenderLine, 18);
    EXPECT_EQ(HostTick, 1);
}

TEST_F(VideoTest, SteadyPictureIsShownOnceAndTheCallEndsAtTheTick) {
    char error[128];
    ASSERT_TRUE(DisplayOpen(HeadlessDisplay, DisplayOptions{.Headless = true}, error, sizeof error));
    WarpMode = false;
    TimingStart(MonotonicTiming);
    // A loaded machine can be descheduled for a whole tick before the picture is steady;
    // the path is taken in one of a few tries.
    bool restedAtTheTick = false;
    for (int attempt = 0; attempt < 5 && !restedAtTheTick; ++attempt) {
        HostTick = 0;
        Pacing.PollTick();
        HostTick = 0;
        RenderLine = 100;
        const uint32_t before = DisplayPresents;
        RenderFrame();
        restedAtTheTick = HostTick == 1 && RenderLine == 1 && DisplayPresents == before + 1;
    }
    TimingStop();
    DisplayClose();
    EXPECT_TRUE(restedAtTheTick);
}

TEST_F(VideoTest, ModeTravelsInSnapshots) {
    uint8_t saved = 0xAA;
    HiresMode = true;
    VideoSaveMode(&saved);
    EXPECT_EQ(saved, 1);
    HiresMode = false;
    VideoSaveMode(&saved);
    EXPECT_EQ(saved, 0);

    const uint8_t hires = 1, text = 0;
    VideoRestoreMode(&hires);
    EXPECT_TRUE(HiresMode);
    EXPECT_EQ(StandardCharset, 0x9800);
    EXPECT_EQ(AlternateCharset, 0x9C00);
    VideoRestoreMode(&text);
    EXPECT_FALSE(HiresMode);
    EXPECT_EQ(StandardCharset, 0x9800); // text restore leaves the sets as they are
}

// The capture is checked against the picture built here from the glyphs, top line first, so
// a capture in the wrong row order (or a frame buffer drawn upside down) fails.
TEST_F(VideoTest, CaptureCopiesThePictureTopLineFirst) {
    FillTextRow(0, 0x41);
    FillTextRow(27, 0x5A);
    SetText(13, 39, {0x33});
    DrawPicture();
    static uint8_t captured[ScreenWidth * ScreenHeight];
    CaptureScreen(captured);
    for (int line = 0; line < ScreenHeight; ++line) {
        const int row = line / 8;
        for (int column = 0; column < 40; ++column) {
            const int code = row == 0 ? 0x41 : row == 27 ? 0x5A : row == 13 && column == 39 ? 0x33 : 0x20;
            const Cell expected = Glyph(0xB400, code, line % 8, 7, 0);
            ASSERT_EQ(std::memcmp(captured + line * ScreenWidth + 6 * column, expected.data(), 6), 0)
                << "line " << line << " column " << column;
        }
    }
}

TEST_F(VideoTest, Palettes) {
    const uint32_t colours[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(VideoPalette[c], colours[c]) << c;

    Settings.Monochrome = true;
    VideoInit(Settings.Monochrome, Settings.CubeMode);
    for (int c = 0; c < 8; ++c) {
        const uint32_t grey = VideoPalette[c];
        EXPECT_EQ(grey >> 16, grey & 0xFF) << c;
        EXPECT_EQ((grey >> 8) & 0xFF, grey & 0xFF) << c;
        for (int d = 0; d < c; ++d) EXPECT_NE(VideoPalette[d], grey) << c << " " << d;
    }
    EXPECT_GT(VideoPalette[1] & 0xFF, VideoPalette[2] & 0xFF); // red lighter than green
    EXPECT_EQ(VideoPalette[0], 0u);
    EXPECT_EQ(VideoPalette[4] & 0xFF, 32u);  // blue: level 8 of 63
    EXPECT_EQ(VideoPalette[7] & 0xFF, 227u); // colour 7: level 56 of 63
}

TEST_F(VideoTest, CubeModeFramesThePictureIn256By256) {
    EXPECT_EQ(VideoField.Width, ScreenWidth);
    EXPECT_EQ(VideoField.PictureX, 0);
    Settings.CubeMode = true;
    VideoInit(Settings.Monochrome, Settings.CubeMode);
    EXPECT_EQ(VideoField.Width, 256);
    EXPECT_EQ(VideoField.Height, 256);
    EXPECT_EQ(VideoField.PictureX, 8);
    EXPECT_EQ(VideoField.PictureY, 16);
}

// A warp screenshot draws the whole picture at once: the rest of the pass first, so the next
// pass starts from the mode the wrap leaves, not from the one in force mid-screen.
TEST_F(VideoTest, WholePictureFinishesThePassBeforeDrawingFromTheTop) {
    for (int row = 0; row < 28; ++row) FillTextRow(row, 0x41);
    MemoryImage[0xBB80 + 40 * 10] = 0x1E; // hires from line 80 on
    MemoryImage[0xBB80 + 40 * 26] = 0x1A; // text again from line 208, in the rows under the bitmap
    RenderWarpFrames(ScreenHeight + 150);
    ASSERT_TRUE(HiresMode);
    DrawWholePicture();
    EXPECT_EQ(DrawnCell(0, 4), Glyph(0xB400, 0x41, 0, 7, 0));
    EXPECT_FALSE(HiresMode);
    EXPECT_EQ(RenderLine, 0);
}

} // namespace
