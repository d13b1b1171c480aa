#pragma once
// The world in memory: 257 room records, the edit buffer of the room being edited, the editor's state and
// the room-level operations. Everything is process-wide state of the one user-interface thread.

#include <array>
#include <cstdint>
#include <string>

inline constexpr int RoomCount = 256;   // rooms 0..255 can exist, room n at map row n / 16, column n % 16
inline constexpr int RoomRecords = 257; // record 256 exists but nothing ever makes it used
inline constexpr int RoomSide = 10;     // cells 0..9 in x and y are edited
inline constexpr int RoomLayers = 4;    // layers 0..3 are edited
inline constexpr int StoredSide = 11;   // storage holds x, y 0..10 ...
inline constexpr int StoredLayers = 5;  // ... and layers 0..4
inline constexpr int CellsPerRoom = StoredSide * StoredSide * StoredLayers; // 605
inline constexpr int TileCodes = 64;

// Cell byte: tile code in bits 0-5, mirrored, special.
inline constexpr std::uint8_t CellCodeMask = 0x3F;
inline constexpr std::uint8_t CellInvert = 0x40;
inline constexpr std::uint8_t CellSpecial = 0x80;
inline constexpr std::uint8_t InvisibleWall = 0x80; // tile 0 with only the special flag

inline constexpr std::uint8_t NewRoomInk = 7; // white
inline constexpr const char* NewRoomName = "[No Name]";

constexpr int CellIndex(int x, int y, int layer) {
    return x + StoredSide * y + StoredSide * StoredSide * layer;
}

using RoomCells = std::array<std::uint8_t, CellsPerRoom>;

struct Room {
    bool Used = false;
    std::string Name; // 8-bit text, saved in the label file
    std::uint8_t InkEven = 0;
    std::uint8_t InkOdd = 0;
    RoomCells Cells{};
};

// The state of the editor window that the other modules read and write.
struct EditorState {
    std::int16_t SelectedTile = 0;
    bool GridOn = true;
    bool ShowEmptySpecial = false;
    bool Showwalkability = false; // the "Show non-walkable areas" box
    std::uint8_t CurrentRoom = 0;
    std::uint8_t CurrentRoomColor = NewRoomInk; // even-line ink of the room being edited
    std::uint8_t CurrentRoomSize = NewRoomInk;  // odd-line ink of the room being edited
    bool Modified = false;
    std::string Worldfilename;
    std::string Tilesetfilename;
    bool PlaceMode = true;
    bool Dragging = false;
    bool CopyOnDrop = false;
    std::int16_t DragSourceX = 0, DragSourceY = 0, DragSourceLayer = 0;
    std::int16_t CursorTileX = 0, CursorTileY = 0;
    std::uint8_t CursorMarkX = 0, CursorMarkY = 0;
    bool TileListHasFocus = false;
};

extern std::array<Room, RoomRecords> Rooms;
extern RoomCells EditCells;
extern EditorState Editor;

void ClearWorld();
void LoadRoomToEditor(std::uint8_t n);
void StoreEditorRoom(std::uint8_t n);
void ClearEditCells();
void CreateRoom(std::uint8_t n);
void DeleteRoom(std::uint8_t n);
void CopyRoom(std::uint8_t src, std::uint8_t dst);
void ClearRoomCells(std::uint8_t n);
