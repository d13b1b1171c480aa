/*
 * Checks the tally of tile codes over the world and the text report built from it. Each test
 * starts from a reset editor with two tile names; cells are then written straight into Rooms or
 * into the edit buffer, and the counts, the text or the written file are compared. Prompts are
 * recorded, so a failed write can be checked by its message.
 */
#include "graphics/tile_set.h"
#include "test_support.h"
#include "world/tile_usage.h"
#include "world/world_funcs.h"

#include <gtest/gtest.h>

namespace {

class TileUsageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEditor();
        SetTileNames({"stone", "wood"});
    }
    RecordingPrompts prompts;
};

TEST_F(TileUsageTest, CountsCodesWhateverTheirFlagsInExistingRoomsOnly) {
    CreateRoom(0);
    CreateRoom(255);
    Rooms[0].Cells[CellIndex(0, 0, 0)] = 1 | CellInvert;
    Rooms[0].Cells[CellIndex(9, 9, 3)] = 1 | CellSpecial;
    Rooms[0].Cells[CellIndex(1, 0, 0)] = InvisibleWall;
    Rooms[0].Cells[CellIndex(2, 0, 0)] = CellInvert;
    Rooms[0].Cells[CellIndex(10, 0, 0)] = 1; // outside the edited range
    Rooms[0].Cells[CellIndex(0, 0, 4)] = 1;
    Rooms[255].Cells[CellIndex(4, 4, 1)] = 63 | CellInvert | CellSpecial;
    Rooms[7].Cells[CellIndex(0, 0, 0)] = 2; // not a room
    const auto counts = CountTileUsage();
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(counts[2], 0u);
    EXPECT_EQ(counts[63], 1u);
}

TEST_F(TileUsageTest, ReportHasSixtyThreeLinesWithEmptyNamesBeyondTheTileList) {
    std::array<std::uint64_t, TileCodes> counts{};
    counts[1] = 2;
    // One code can reach 102400 at most: 256 rooms with 10 x 10 x 4 edited cells.
    counts[63] = 102400;
    const std::string text = FormatTileUsage(counts);
    std::string expected = "stone is used 2 times.\r\nwood is used 0 times.\r\n";
    for (int code = 3; code < 63; ++code) expected += " is used 0 times.\r\n";
    expected += " is used 102400 times.\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(TileUsageTest, WriteTileUsageStoresTheCurrentRoomFirst) {
    TempDir dir;
    CreateRoom(3);
    Editor.CurrentRoom = 3;
    LoadRoomToEditor(3);
    // The tile is put in the edit buffer alone, so the count of 1 below needs the current room
    // stored into Rooms before counting.
    EditCells[CellIndex(5, 5, 0)] = 2;
    ASSERT_TRUE(WriteTileUsage(dir.File(TileUsageFileName), prompts));
    const std::string text = ReadFileBytes(dir.File(TileUsageFileName));
    EXPECT_TRUE(text.starts_with("stone is used 0 times.\r\nwood is used 1 times.\r\n"));
    EXPECT_FALSE(WriteTileUsage(dir.File("no/folder/t.txt"), prompts));
    EXPECT_EQ(prompts.Messages.size(), 1u);
}

} // namespace
