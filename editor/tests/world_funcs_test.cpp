/*
 * Checks the room operations on the global Rooms, the edit buffer and the current inks: creating,
 * clearing, deleting, copying, loading and storing. Many of the tests turn on the difference
 * between the 11 x 11 x 5 stored positions and the smaller edited range. For these,
 * FillAllPositions marks a room with non-zero bytes, an operation runs, and InEditedRange then
 * tells whether a position should have been touched.
 */
#include "test_support.h"
#include "world/world_funcs.h"

#include <gtest/gtest.h>

namespace {

class WorldFuncsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEditor(); }

    // A room whose every stored position, edited or not, holds a distinct non-zero byte.
    static void FillAllPositions(Room& room) {
        // Values run from 1 to 250 and start over at position 250; none is 0, so a 0 found later
        // was written by the code under test.
        for (int i = 0; i < CellsPerRoom; ++i) room.Cells[i] = static_cast<std::uint8_t>(1 + i % 250);
    }
};

// Undoes CellIndex. Index 131 gives layer 1, y 0 and x 10, which is outside. Taking x from the
// whole index works because a layer is a whole number of rows.
bool InEditedRange(int index) {
    const int layer = index / (StoredSide * StoredSide);
    const int y = index % (StoredSide * StoredSide) / StoredSide;
    const int x = index % StoredSide;
    return x < RoomSide && y < RoomSide && layer < RoomLayers;
}

TEST_F(WorldFuncsTest, CellIndexMatchesTheStorageLayout) {
    EXPECT_EQ(CellIndex(0, 0, 0), 0);
    EXPECT_EQ(CellIndex(1, 0, 0), 1);
    EXPECT_EQ(CellIndex(0, 1, 0), 11);
    EXPECT_EQ(CellIndex(0, 0, 1), 121);
    EXPECT_EQ(CellIndex(10, 10, 4), CellsPerRoom - 1);
}

TEST_F(WorldFuncsTest, NewRoomIsEmptyWhiteAndUsed) {
    Rooms[3].InkEven = 2;
    FillAllPositions(Rooms[3]);
    CreateRoom(3);
    Rooms[3].Name = NewRoomName; // the world map names a room it creates
    EXPECT_TRUE(Rooms[3].Used);
    EXPECT_EQ(Rooms[3].InkEven, 7);
    EXPECT_EQ(Rooms[3].InkOdd, 7);
    EXPECT_EQ(Editor.CurrentRoomColor, 7);
    EXPECT_EQ(Editor.CurrentRoomSize, 7);
    for (int i = 0; i < CellsPerRoom; ++i)
        EXPECT_EQ(Rooms[3].Cells[i] == 0, InEditedRange(i)) << "position " << i; // only the edited range
}

TEST_F(WorldFuncsTest, ClearWorldClearsEveryRecordAndPositionButKeepsInks) {
    for (Room& room : Rooms) {
        room.Used = true;
        room.Name = "x";
        room.InkEven = 3;
        FillAllPositions(room);
    }
    ClearWorld();
    for (const Room& room : Rooms) {
        EXPECT_FALSE(room.Used);
        EXPECT_TRUE(room.Name.empty());
        EXPECT_EQ(room.InkEven, 3);
        for (std::uint8_t cell : room.Cells) ASSERT_EQ(cell, 0);
    }
}

TEST_F(WorldFuncsTest, LoadAndStoreCopyOnlyTheEditedRange) {
    Room& room = Rooms[9];
    room.Used = true;
    room.InkEven = 2;
    room.InkOdd = 5;
    FillAllPositions(room);
    LoadRoomToEditor(9);
    EXPECT_EQ(Editor.CurrentRoomColor, 2);
    EXPECT_EQ(Editor.CurrentRoomSize, 5);
    for (int i = 0; i < CellsPerRoom; ++i) EXPECT_EQ(EditCells[i] != 0, InEditedRange(i)) << i;

    // The whole buffer is filled, positions outside the range included, so a store that copied too
    // much would show up as 0xEE there.
    EditCells.fill(0xEE);
    Editor.CurrentRoomColor = 1;
    Editor.CurrentRoomSize = 4;
    StoreEditorRoom(9);
    EXPECT_EQ(room.InkEven, 1);
    EXPECT_EQ(room.InkOdd, 4);
    for (int i = 0; i < CellsPerRoom; ++i)
        EXPECT_EQ(room.Cells[i], InEditedRange(i) ? 0xEE : static_cast<std::uint8_t>(1 + i % 250)) << i;
}

TEST_F(WorldFuncsTest, UnusedRoomsAreNeitherStoredNorLoaded) {
    Rooms[4].InkEven = 2;
    EditCells[CellIndex(1, 1, 0)] = 5;
    Editor.CurrentRoomColor = 3;
    // With Used unset the store does nothing, and the load gives an empty buffer with both inks at
    // 7 instead of the record's 2.
    StoreEditorRoom(4);
    EXPECT_EQ(Rooms[4].Cells[CellIndex(1, 1, 0)], 0);
    EXPECT_EQ(Rooms[4].InkEven, 2);

    LoadRoomToEditor(4);
    for (std::uint8_t cell : EditCells) ASSERT_EQ(cell, 0);
    EXPECT_EQ(Editor.CurrentRoomColor, 7);
    EXPECT_EQ(Editor.CurrentRoomSize, 7);
}

TEST_F(WorldFuncsTest, DeleteKeepsTheRecordAndRecreatingStartsEmpty) {
    CreateRoom(5);
    Rooms[5].Name = "hall";
    Rooms[5].Cells[CellIndex(2, 2, 0)] = 7;
    DeleteRoom(5);
    EXPECT_FALSE(Rooms[5].Used);
    EXPECT_EQ(Rooms[5].Name, "hall");
    EXPECT_EQ(Rooms[5].Cells[CellIndex(2, 2, 0)], 7);
    CreateRoom(5);
    EXPECT_EQ(Rooms[5].Cells[CellIndex(2, 2, 0)], 0);
}

TEST_F(WorldFuncsTest, CopyRoomCopiesAUsedRoomOnly) {
    Rooms[1].Used = true;
    Rooms[1].Name = "cellar";
    Rooms[1].InkEven = 1;
    Rooms[1].InkOdd = 2;
    FillAllPositions(Rooms[1]);
    CopyRoom(1, 2);
    EXPECT_TRUE(Rooms[2].Used);
    EXPECT_EQ(Rooms[2].Name, "cellar");
    EXPECT_EQ(Rooms[2].InkEven, 1);
    EXPECT_EQ(Rooms[2].InkOdd, 2);
    for (int i = 0; i < CellsPerRoom; ++i) EXPECT_EQ(Rooms[2].Cells[i] != 0, InEditedRange(i)) << i;

    CopyRoom(7, 3); // room 7 does not exist
    EXPECT_FALSE(Rooms[3].Used);
    for (std::uint8_t cell : Rooms[3].Cells) ASSERT_EQ(cell, 0);

    // Copying a room onto itself must leave it as it was. Position 10 lies outside the range and
    // still holds 11.
    CopyRoom(1, 1);
    EXPECT_EQ(Rooms[1].Cells[CellIndex(10, 0, 0)], static_cast<std::uint8_t>(1 + 10));
}

TEST_F(WorldFuncsTest, RecreatingAnExistingRoomResetsInksButNotTheEditBuffer) {
    CreateRoom(0);
    Rooms[0].InkEven = 3;
    EditCells[CellIndex(0, 0, 0)] = 9;
    // CreateRoom changes the record and the editor's inks, not EditCells, so the buffer matches
    // the new room only after a load.
    CreateRoom(0);
    EXPECT_EQ(Rooms[0].InkEven, 7);
    EXPECT_EQ(EditCells[CellIndex(0, 0, 0)], 9);
}

} // namespace
