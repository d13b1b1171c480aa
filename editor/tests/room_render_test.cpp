/*
 * Checks the drawing of a room by looking at single pixels and at small areas turned into text.
 * The first tests cover the projection of cells and the masked tile drawing on local images. The
 * fixture then fills the global tile set with plain coloured pictures, and each of its tests sets
 * cells and options before drawing, because the drawing reads them from the shared editor state.
 * The last tests cover the inks, the doubled room picture and the palette.
 */
#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "test_support.h"
#include "world/world_funcs.h"

#include <gtest/gtest.h>

namespace {

// 'w' is one bit short of white, so it shows whether the line inks match white exactly.
const std::map<char, QRgb> Colours = {{'r', 0xFFFF0000u}, {'g', 0xFF00FF00u}, {'b', 0xFF0000FFu},
                                      {'y', 0xFFFFFF00u}, {'c', 0xFF00FFFFu}, {'w', 0xFFFEFFFFu}};

QImage Filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

std::vector<std::string> Region(const QImage& image, int x, int y, int w, int h) {
    return ImageToText(image.copy(x, y, w, h), Colours);
}

std::string Repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

TEST(ProjectionTest, CellReferencePoints) {
    struct Case {
        int x, y, z, X, Y;
    };
    // The expected values follow X = 108 + 12 * (x - y) and Y = 44 + 6 * (x + y) - 8 * z. For (5,
    // 5, 4) that is 108 and 44 + 60 - 32 = 72.
    for (const Case c : {Case{0, 0, 0, 108, 44}, Case{1, 0, 0, 120, 50}, Case{0, 1, 0, 96, 50},
                         Case{9, 0, 0, 216, 98}, Case{0, 9, 0, 0, 98}, Case{9, 9, 0, 108, 152},
                         Case{0, 0, 1, 108, 36}, Case{9, 9, 3, 108, 128}, Case{5, 5, 4, 108, 72}}) {
        const FramePoint p = CellReference(c.x, c.y, c.z);
        EXPECT_EQ(p.X, c.X) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(p.Y, c.Y) << c.x << "," << c.y << "," << c.z;
    }
}

// Picture "r." / "#r" with an in-memory mask opaque everywhere but its top right pixel, drawn over blue.
struct BlitCase {
    const char* name;
    bool mirrored;
    int X, Y;
    int regionX; // where the expected two columns start
};

TEST(MaskedTileTest, AndsTheMaskThenOrsThePicture) {
    const QImage picture = ImageFromText({"r.", "#r"}, Colours);
    const QImage mask = ImageFromText({".#", ".."});
    // A mirrored tile ends at column X + 23 = 26, so its two columns are 25 and 26 and start at 3
    // + 22. The region begins one column earlier to show that the neighbours stay blue.
    for (const BlitCase c : {BlitCase{"plain", false, 3, 2, 3}, BlitCase{"mirrored", true, 3, 2, 3 + 22}}) {
        QImage target = Filled(40, 10, Colours.at('b'));
        if (c.mirrored)
            DrawMaskedTileMirrored(target, picture, mask, c.X, c.Y);
        else
            DrawMaskedTile(target, picture, mask, c.X, c.Y);
        // The bottom row lies on Y + 5: rows 6 and 7.
        const std::vector<std::string> expected =
            c.mirrored ? std::vector<std::string>{"bbbb", "bbbb", "bbrb", "br#b", "bbbb"}
                       : std::vector<std::string>{"bbbb", "bbbb", "brbb", "b#rb", "bbbb"};
        EXPECT_EQ(Region(target, c.regionX - 1, 4, 4, 5), expected) << c.name;
    }
}

TEST(MaskedTileTest, MirroredTilesAnchorOnTheCellsRightEdge) {
    for (const int width : {24, 30}) {
        std::string row = Repeat('.', width);
        // Different end colours show both the mirroring and where each end lands.
        row.front() = 'r';
        row.back() = 'g';
        const QImage picture = ImageFromText({row}, Colours);
        const QImage mask = ImageFromText({Repeat('.', width)});
        QImage plain = Filled(80, 12, Colours.at('b'));
        QImage mirrored = plain;
        DrawMaskedTile(plain, picture, mask, 20, 5);
        DrawMaskedTileMirrored(mirrored, picture, mask, 20, 5);
        // The bottom row is Y + 5 = 10. Unmirrored from column 20; mirrored ends at 20 + 23.
        EXPECT_EQ(plain.pixel(20, 10), Colours.at('r')) << width;
        EXPECT_EQ(plain.pixel(20 + width - 1, 10), Colours.at('g')) << width;
        // Mirrored tiles grow to the left: a 30 wide one placed at 20 covers columns 14 to 43, a
        // 24 wide one 20 to 43.
        EXPECT_EQ(mirrored.pixel(20 + 24 - width, 10), Colours.at('g')) << width;
        EXPECT_EQ(mirrored.pixel(20 + 23, 10), Colours.at('r')) << width;
        EXPECT_EQ(mirrored.pixel(20 + 24, 10), Colours.at('b')) << width;
        EXPECT_EQ(mirrored.pixel(20 + 23 - width, 10), Colours.at('b')) << width;
    }
}

TEST(MaskedTileTest, ThePicturesSizeGovernsAndAShortMaskLeavesTheTarget) {
    const QImage picture = ImageFromText({"rrr", "rrr"}, Colours);
    const QImage mask = ImageFromText({"."}); // covers the top left pixel only
    QImage target = Filled(6, 8, Colours.at('g'));
    DrawMaskedTile(target, picture, mask, 1, 1); // rows 5 and 6
    // Beyond the mask the target is kept and the picture is still ORed in: green | red gives
    // yellow. Only the pixel under the black mask is cleared first and comes out pure red.
    EXPECT_EQ(Region(target, 0, 5, 5, 2), (std::vector<std::string>{"gryyg", "gyyyg"}));
}

TEST(MaskedTileTest, TilesAreClippedAtTheFramesEdges) {
    const QImage picture = Filled(30, 40, Colours.at('r'));
    const QImage mask = Filled(30, 40, 0xFF000000u);
    QImage target = Filled(FrameWidth, FrameHeight, 0xFF000000u);
    // The reference is (216, 74), so a 30 wide tile would reach column 245 of a 240 wide frame.
    // The mirrored tile at -20 ends at column 3 and covers rows -24 to 15, which still includes
    // pixel (0, 0).
    const FramePoint right = CellReference(9, 0, 3);
    DrawMaskedTile(target, picture, mask, right.X, right.Y);
    DrawMaskedTileMirrored(target, picture, mask, -20, 10);
    EXPECT_EQ(target.pixel(FrameWidth - 1, right.Y + 5), Colours.at('r'));
    EXPECT_EQ(target.pixel(right.X - 1, right.Y + 5), 0xFF000000u);
    EXPECT_EQ(target.pixel(0, 0), Colours.at('r'));
}

std::string EmptyTileRow() {
    std::string row = Repeat('.', 24);
    // A single coloured column makes mirroring visible: it lands at offset 0 when plain and at
    // offset 23 when mirrored.
    row.front() = 'y';
    return row;
}

class RoomDrawingTest : public ::testing::Test {
  protected:
    // The reset has to come first because it replaces the tile set and the editor state that the
    // following lines fill. Pictures and masks share the index of the names, with the empty tile
    // at 0.
    void SetUp() override {
        ResetEditor();
        SetTileNames({"floor", "tall"});
        // Slot 0: the empty tile, an asymmetric 24 x 12 picture; slot 1: a full 24 x 12 floor diamond box;
        // slot 2: a 24 x 20 block one layer high.
        Tiles.Tilepics = {ImageFromText(std::vector<std::string>(12, EmptyTileRow()), Colours),
                          Filled(24, 12, Colours.at('r')), Filled(24, 20, Colours.at('g'))};
        // Black mask pixels clear the target, so these tiles are opaque over their whole box.
        Tiles.Maskpics = {Filled(24, 12, 0xFF000000u), Filled(24, 12, 0xFF000000u),
                          Filled(24, 20, 0xFF000000u)};
        Tiles.PicNonWalk = Filled(24, 12, Colours.at('c'));
        frame = Filled(FrameWidth, FrameHeight, 0xFF000000u);
        Editor.GridOn = false;
    }
    QRgb At(int x, int y) const { return frame.pixel(x, y); }
    QImage frame;
};

TEST_F(RoomDrawingTest, AFloorTileCoversTheCellsDiamondBoxAndLayersLiftItEightPixels) {
    EditCells[CellIndex(2, 3, 0)] = 1;
    EditCells[CellIndex(6, 1, 1)] = 1;
    DrawRoomInto(frame, 0, 0);
    const FramePoint floor = CellReference(2, 3, 0); // (96, 74): box 96..119 x 68..79
    EXPECT_EQ(At(floor.X, floor.Y - 6), Colours.at('r'));
    EXPECT_EQ(At(floor.X + 23, floor.Y + 5), Colours.at('r'));
    EXPECT_EQ(At(floor.X - 1, floor.Y), 0xFF000000u);
    EXPECT_EQ(At(floor.X + 24, floor.Y), 0xFF000000u);
    EXPECT_EQ(At(floor.X, floor.Y - 7), 0xFF000000u);
    EXPECT_EQ(At(floor.X, floor.Y + 6), 0xFF000000u);
    // The reference is (168, 78), so the lifted tile covers rows 72 to 83 and row 84 stays black.
    const FramePoint raised = CellReference(6, 1, 1);
    EXPECT_EQ(raised.Y, CellReference(6, 1, 0).Y - 8);
    EXPECT_EQ(At(raised.X, raised.Y - 6), Colours.at('r'));
    EXPECT_EQ(At(raised.X, raised.Y + 6), 0xFF000000u);
}

TEST_F(RoomDrawingTest, InvisibleWallsNeedTheOptionAndDrawTheEmptyTile) {
    EditCells[CellIndex(0, 0, 0)] = InvisibleWall;
    DrawRoomInto(frame, 0, 0);
    EXPECT_EQ(At(108, 44), 0xFF000000u);
    Editor.ShowEmptySpecial = true;
    DrawRoomInto(frame, 0, 0);
    EXPECT_EQ(At(108, 44), Colours.at('y'));
    // Only the first column of the empty tile is coloured, so a black neighbour shows that this
    // picture was drawn, and unmirrored.
    EXPECT_EQ(At(109, 44), 0xFF000000u);
}

TEST_F(RoomDrawingTest, AMirroredEmptyTileIsAlwaysDrawnMirrored) {
    EditCells[CellIndex(0, 0, 0)] = CellInvert;
    EditCells[CellIndex(1, 0, 0)] = CellInvert | CellSpecial;
    DrawRoomInto(frame, 0, 0);
    EXPECT_EQ(At(108, 44), 0xFF000000u);
    // Cell (0, 0) covers rows 38 to 49 and cell (1, 0) starts at row 44 and column 120. Row 40
    // therefore still shows the first tile at column 131.
    EXPECT_EQ(At(108 + 23, 40), Colours.at('y')); // rows the next cell does not cover
    EXPECT_EQ(At(120 + 23, 50), Colours.at('y'));
}

TEST_F(RoomDrawingTest, NonWalkableAreasShowTheMarkerUnmirroredOnEveryDrawnPosition) {
    Editor.Showwalkability = true;
    EditCells[CellIndex(0, 0, 0)] = 2 | CellInvert;
    EditCells[CellIndex(2, 0, 0)] = InvisibleWall;
    DrawRoomInto(frame, 0, 0);
    EXPECT_EQ(At(108, 44), Colours.at('c'));
    // The marker is 12 rows high and starts at row 38; the 20 row block of slot 2 would have begun
    // at row 30.
    EXPECT_EQ(At(108, 44 - 7), 0xFF000000u); // the marker's own size, not the block's
    EXPECT_EQ(At(132, 56), 0xFF000000u);     // the invisible wall still needs its option
    Editor.ShowEmptySpecial = true;
    DrawRoomInto(frame, 0, 0);
    EXPECT_EQ(At(132, 56), Colours.at('c'));
}

TEST_F(RoomDrawingTest, CellsFurtherForwardAndHigherLayersAreDrawnLater) {
    // Opaque masks: whichever tile is drawn last owns the pixels where two overlap.
    EditCells[CellIndex(0, 0, 0)] = 1;
    EditCells[CellIndex(0, 0, 1)] = 2;
    EditCells[CellIndex(1, 0, 0)] = 2;
    EditCells[CellIndex(1, 1, 0)] = 1;
    DrawRoomInto(frame, 0, 0);
    // The block on layer 1 covers rows 22 to 41 and the floor below it rows 38 to 49, so row 41
    // belongs to both.
    EXPECT_EQ(At(108, 41), Colours.at('g')); // layer 1 over layer 0 of the same cell
    EXPECT_EQ(At(125, 45), Colours.at('g')); // (1,0) over (0,0)
    // The block at (1, 0) covers rows 36 to 55 and the floor at (1, 1) rows 50 to 61. Row 52 lies
    // in both, and the later floor wins.
    EXPECT_EQ(At(125, 52), Colours.at('r')); // (1,1), one diagonal further forward, over (1,0)
}

TEST_F(RoomDrawingTest, CodesWithoutAPictureDrawNothing) {
    // SetUp fills slots 0 to 2 only, so 63 lies beyond the pictures, with or without the mirror
    // flag.
    EditCells[CellIndex(4, 4, 0)] = 63;
    EditCells[CellIndex(4, 4, 3)] = 63 | CellInvert;
    DrawRoomInto(frame, 0, 0);
    EXPECT_EQ(frame, Filled(FrameWidth, FrameHeight, 0xFF000000u));
}

TEST_F(RoomDrawingTest, TheGridIsOredUnderTheTilesAtTheOffset) {
    Grid = Filled(FrameWidth, FrameHeight, Colours.at('b'));
    Editor.GridOn = true;
    EditCells[CellIndex(0, 0, 0)] = 1;
    QImage big = Filled(FrameWidth + 10, FrameHeight + 10, Colours.at('r'));
    DrawRoomInto(big, 10, 10);
    EXPECT_EQ(big.pixel(5, 5), Colours.at('r'));
    EXPECT_EQ(big.pixel(10, 10), 0xFFFF00FFu); // red | blue
    // The tile's mask clears the mixed colour before red is ORed in; without that step the blue of
    // the grid would remain.
    EXPECT_EQ(big.pixel(10 + 108, 10 + 44), Colours.at('r'));
}

TEST_F(RoomDrawingTest, LineInksRecolourExactWhiteOnEvenAndOddRows) {
    QImage image = ImageFromText({"#w#.", "#w#.", "#r#."}, Colours);
    Editor.CurrentRoomColor = 1;
    Editor.CurrentRoomSize = 0;
    ApplyLineInks(image);
    // Even rows take the ink of CurrentRoomColor, here 1 for red, and odd rows that of
    // CurrentRoomSize, here 0 for black. The near-white 'w' and the red pixel are left alone.
    EXPECT_EQ(ImageToText(image, Colours), (std::vector<std::string>{"rwr.", ".w..", "rrr."}));
    Editor.CurrentRoomColor = 7;
    Editor.CurrentRoomSize = 200; // beyond the palette: black
    image = ImageFromText({"##", "##"});
    ApplyLineInks(image);
    EXPECT_EQ(ImageToText(image), (std::vector<std::string>{"##", ".."}));
}

TEST_F(RoomDrawingTest, RenderRoomShowsAnEmptyRoomsGridInBothInksAtTwiceItsSize) {
    Grid = Filled(FrameWidth, FrameHeight, 0xFF000000u);
    Grid.setPixel(10, 20, 0xFFFFFFFFu);
    Grid.setPixel(10, 21, 0xFFFFFFFFu);
    Editor.GridOn = true;
    Editor.CurrentRoomColor = 2;
    Editor.CurrentRoomSize = 4;
    RenderRoom();
    EXPECT_EQ(PictureTmp.size(), QSize(FrameWidth, FrameHeight));
    EXPECT_EQ(PictureTmp.pixel(10, 20), OricPalette[2]);
    EXPECT_EQ(PictureTmp.pixel(10, 21), OricPalette[4]);
    ASSERT_EQ(RoomPic.size(), QSize(480, 400));
    // Frame pixel (10, 20) becomes columns 20 and 21 of rows 40 and 41, and the pixel below it
    // rows 42 and 43. The region starts at (19, 39) to include a black border.
    EXPECT_EQ(Region(RoomPic, 19, 39, 4, 6),
              (std::vector<std::string>{"....", ".gg.", ".gg.", ".bb.", ".bb.", "...."}));
    Editor.GridOn = false;
    // The second call has to start from a cleared picture, or the old grid pixel would survive.
    RenderRoom();
    EXPECT_EQ(PictureTmp.pixel(10, 20), 0xFF000000u);
}

TEST(PaletteTest, NamesAndColoursOfTheInks) {
    EXPECT_STREQ(InkNames[0], "Black");
    EXPECT_STREQ(InkNames[7], "White");
    EXPECT_EQ(OricPalette[3], 0xFFFFFF00u);
    EXPECT_EQ(OricPalette[8], 0xFF000000u);
    EXPECT_EQ(InkColour(6), 0xFF00FFFFu);
    // An index beyond the palette gives black instead of reading past its end.
    EXPECT_EQ(InkColour(255), 0xFF000000u);
}

} // namespace
