/*
 * Holds the room table and moves rooms between it and the single edit buffer. A room is edited by
 * loading it into EditCells and the two ink fields of Editor, and changes reach Rooms only through
 * StoreEditorRoom. Loading overwrites the buffer, so pending edits must be stored first.
 */
#include "world/world_funcs.h"

std::array<Room, RoomRecords> Rooms;
RoomCells EditCells{};
EditorState Editor;

namespace {

// Copies the edited range only (x, y 0..9, layers 0..3); the rest of the storage is never copied.
void CopyEditedCells(const RoomCells& from, RoomCells& to) {
    for (int layer = 0; layer < RoomLayers; ++layer)
        for (int y = 0; y < RoomSide; ++y)
            for (int x = 0; x < RoomSide; ++x) to[CellIndex(x, y, layer)] = from[CellIndex(x, y, layer)];
}

void ClearEditedCells(RoomCells& cells) {
    for (int layer = 0; layer < RoomLayers; ++layer)
        for (int y = 0; y < RoomSide; ++y)
            for (int x = 0; x < RoomSide; ++x) cells[CellIndex(x, y, layer)] = 0;
}

} // namespace

void ClearWorld() {
    for (Room& room : Rooms) {
        room.Used = false;
        room.Name.clear();
        // Clears all 605 bytes, including the border cells that the loops over the edited range
        // skip; the inks keep their old values.
        room.Cells.fill(0);
    }
}

void LoadRoomToEditor(std::uint8_t n) {
    const Room& room = Rooms[n];
    if (room.Used) {
        CopyEditedCells(room.Cells, EditCells);
        Editor.CurrentRoomColor = room.InkEven;
        Editor.CurrentRoomSize = room.InkOdd;
    } else {
        // An unused record may still hold old cells, so the editor gets an empty view instead.
        ClearEditCells();
        Editor.CurrentRoomColor = NewRoomInk;
        Editor.CurrentRoomSize = NewRoomInk;
    }
}

void StoreEditorRoom(std::uint8_t n) {
    Room& room = Rooms[n];
    if (!room.Used) return; // edits made in the view of a room that does not exist are dropped
    CopyEditedCells(EditCells, room.Cells);
    room.InkEven = Editor.CurrentRoomColor;
    room.InkOdd = Editor.CurrentRoomSize;
}

void ClearEditCells() {
    ClearEditedCells(EditCells);
}

void CreateRoom(std::uint8_t n) {
    ClearRoomCells(n);
    Room& room = Rooms[n];
    room.Used = true;
    room.InkEven = NewRoomInk;
    room.InkOdd = NewRoomInk;
    Editor.CurrentRoomColor = NewRoomInk;
    Editor.CurrentRoomSize = NewRoomInk;
}

// Only the flag changes; cells, inks and name stay in the record.
void DeleteRoom(std::uint8_t n) {
    Rooms[n].Used = false;
}

void CopyRoom(std::uint8_t src, std::uint8_t dst) {
    // Copying an unused source leaves the destination untouched. Edits still in EditCells are not
    // part of the copy.
    if (!Rooms[src].Used || src == dst) return;
    const Room& from = Rooms[src];
    Room& to = Rooms[dst];
    CopyEditedCells(from.Cells, to.Cells);
    to.Used = true;
    to.InkEven = from.InkEven;
    to.InkOdd = from.InkOdd;
    to.Name = from.Name;
}

void ClearRoomCells(std::uint8_t n) {
    ClearEditedCells(Rooms[n].Cells);
}
