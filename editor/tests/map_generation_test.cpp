/*
 * Checks where rooms land in the whole-world bitmap and which room covers which, by composing
 * small worlds and reading the pixels back. SetUp provides one white single-pixel tile and
 * switches the grid off, so a lit pixel can be traced to one cell. The tests change the global
 * Rooms, Tiles and Editor, compose, and then inspect WholeMap. Composing first stores the edit
 * buffer into the current room, so a test that sets that room's cells directly must load it again
 * beforehand.
 */
#include "graphics/map_generation.h"
#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "test_support.h"
#include "world/world_funcs.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

class MapGenerationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEditor();
        SetTileNames({"dot"});
        // Slot 0 can stay null because cells with code 0 are not drawn; slot 1 is the single
        // pixel.
        Tiles.Tilepics = {QImage(), ImageFromText({"#"})};
        Tiles.Maskpics = {QImage(), ImageFromText({"."})};
        Editor.GridOn = false;
    }

    // Ignores the alpha byte, which is set even in black. Returning the full set lets a test catch
    // stray pixels as well as missing ones.
    static std::set<std::pair<int, int>> LitPixels() {
        std::set<std::pair<int, int>> lit;
        for (int y = 0; y < WholeMap.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(WholeMap.constScanLine(y));
            for (int x = 0; x < WholeMap.width(); ++x)
                if ((row[x] & 0xFFFFFFu) != 0) lit.emplace(x, y);
        }
        return lit;
    }
    RecordingPrompts prompts;
};

TEST_F(MapGenerationTest, RoomFramesArePlacedByTheirWorldMapPosition) {
    struct Case {
        unsigned room;
        int ox, oy;
    };
    // Room 16 is r = 1, c = 0, which gives (1800, 60). Rooms 240, 15 and 255 touch the left, right
    // and bottom limits: 120, 3720 + 240 = 3960 and 1800 + 200 = 2000.
    for (const Case c : {Case{0, 1920, 0}, Case{1, 2040, 60}, Case{16, 1800, 60}, Case{255, 1920, 1800},
                         Case{15, 3720, 900}, Case{240, 120, 900}}) {
        EXPECT_EQ(RoomFrameOrigin(c.room).X, c.ox) << c.room;
        EXPECT_EQ(RoomFrameOrigin(c.room).Y, c.oy) << c.room;
    }
}

TEST_F(MapGenerationTest, DrawsEveryExistingRoomAtItsPlaceWithoutInks) {
    for (const std::uint8_t n : {0, 1, 16, 255}) {
        CreateRoom(n);
        Rooms[n].InkEven = 0; // inks do not apply: white stays white
        Rooms[n].InkOdd = 0;
        Rooms[n].Cells[CellIndex(0, 0, 0)] = 1;
    }
    Rooms[2].Cells[CellIndex(0, 0, 0)] = 1; // not a room: not drawn
    LoadRoomToEditor(Editor.CurrentRoom);   // the current room is stored back before drawing
    ComposeWholeMap();
    ASSERT_EQ(WholeMap.size(), QSize(WholeMapWidth, WholeMapHeight));
    // The one-pixel tile of cell (0,0) lies at the frame's (108, 49).
    const std::set<std::pair<int, int>> expected = {{2028, 49}, {2148, 109}, {1908, 109}, {2028, 1849}};
    // Adding (108, 49) to each frame's origin gives these points: room 1 at (2040, 60) lights
    // (2148, 109). Room 2's cell would add a fifth point.
    EXPECT_EQ(LitPixels(), expected);
    EXPECT_EQ(WholeMap.pixel(2028, 49), 0xFFFFFFFFu);
}

TEST_F(MapGenerationTest, GridOfASingleRoomStaysInsideItsFrame) {
    Editor.GridOn = true;
    Grid = QImage(FrameWidth, FrameHeight, QImage::Format_RGB32);
    Grid.fill(0xFFFFFFFFu);
    CreateRoom(0);
    ComposeWholeMap();
    // The limits start crossed over, so the first lit pixel sets all four, and an empty map leaves
    // values that fail below.
    int minX = WholeMapWidth, minY = WholeMapHeight, maxX = -1, maxY = -1;
    for (const auto& [x, y] : LitPixels()) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_EQ(minX, 1920);
    // The frame covers 240 columns from 1920, so the last one is 2159; likewise the last of its
    // 200 rows is 199.
    EXPECT_EQ(maxX, 2159);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 199);
}

TEST_F(MapGenerationTest, NoRoomsWithoutGridIsAllBlack) {
    // WholeMap is global and may hold an earlier drawing, so composing must also clear it.
    ComposeWholeMap();
    EXPECT_TRUE(LitPixels().empty());
}

TEST_F(MapGenerationTest, LaterRoomsOverdrawEarlierOnes) {
    // Slot 1 becomes a tall red tile, slot 2 a green floor tile; both opaque.
    auto opaque = [](int w, int h, QRgb colour, QImage& picture, QImage& mask) {
        picture = QImage(w, h, QImage::Format_RGB32);
        picture.fill(colour);
        mask = QImage(w, h, QImage::Format_RGB32);
        mask.fill(0xFF000000u);
    };
    Tiles.Tilepics.resize(3);
    Tiles.Maskpics.resize(3);
    // Cell (9,9) of room 0 has its reference point at (2028, 152), and its 12-row tile covers rows
    // 146 to 157. Cell (0,0) of room 17 is at (2028, 164), and its 80-row tile covers rows 90 to
    // 169, hiding the other completely.
    opaque(24, 80, 0xFFFF0000u, Tiles.Tilepics[1], Tiles.Maskpics[1]);
    opaque(24, 12, 0xFF00FF00u, Tiles.Tilepics[2], Tiles.Maskpics[2]);
    CreateRoom(0);
    Rooms[0].Cells[CellIndex(9, 9, 0)] = 2; // the front corner of room 0 ...
    CreateRoom(17);
    Rooms[17].Cells[CellIndex(0, 0, 0)] = 1; // ... lies just above the back corner of room 17
    LoadRoomToEditor(Editor.CurrentRoom);
    ComposeWholeMap();
    const FramePoint front = CellReference(9, 9, 0);
    const int x = RoomFrameOrigin(0).X + front.X;
    const int y = RoomFrameOrigin(0).Y + front.Y;
    EXPECT_EQ(x, RoomFrameOrigin(17).X + CellReference(0, 0, 0).X);
    EXPECT_EQ(WholeMap.pixel(x, y), 0xFFFF0000u); // room 17's tall tile covers room 0's floor tile
    // Row y + 5 is the green tile's bottom row, so the cover is checked down to its foot.
    EXPECT_EQ(WholeMap.pixel(x, y + 5), 0xFFFF0000u);
}

TEST_F(MapGenerationTest, GenerateMapSavesABitmapAndRestoresTheCurrentRoom) {
    TempDir dir;
    CreateRoom(0);
    CreateRoom(5);
    Rooms[5].Cells[CellIndex(1, 1, 0)] = 1;
    Editor.CurrentRoom = 0;
    LoadRoomToEditor(0);
    EditCells[CellIndex(3, 3, 0)] = 1; // an unstored edit of the current room is stored first
    ASSERT_TRUE(GenerateMap(dir.File("map.bmp"), prompts));
    EXPECT_EQ(Rooms[0].Cells[CellIndex(3, 3, 0)], 1);
    // Drawing loads each room into the buffer in turn, so equality shows that room 0 was brought
    // back after room 5.
    EXPECT_EQ(EditCells, Rooms[0].Cells);
    EXPECT_EQ(PictureTmp.size(), QSize(FrameWidth, FrameHeight));
    const QImage saved(QString::fromStdString(dir.File("map.bmp")));
    EXPECT_EQ(saved.size(), QSize(WholeMapWidth, WholeMapHeight));
    // The file may be read back in another pixel format, and QImage comparison needs matching
    // formats.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), WholeMap);
    EXPECT_TRUE(ReadFileBytes(dir.File("map.bmp")).starts_with("BM"));

    // The folder does not exist, so the write must fail; the single message below also proves that
    // the successful call told the user nothing.
    EXPECT_FALSE(GenerateMap(dir.File("missing/map.bmp"), prompts));
    EXPECT_EQ(prompts.Messages.size(), 1u);
    // Neither call may leave a temporary file beside the map.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"map.bmp"});
}

} // namespace
