#include "world/tile_usage.h"

#include "graphics/tile_set.h"
#include "world/file_access.h"

std::array<std::uint64_t, TileCodes> CountTileUsage() {
    std::array<std::uint64_t, TileCodes> counts{};
    for (unsigned n = 0; n < RoomCount; ++n) {
        const Room& room = Rooms[n];
        if (!room.Used) continue;
        for (int x = 0; x < RoomSide; ++x)
            for (int y = 0; y < RoomSide; ++y)
                for (int layer = 0; layer < RoomLayers; ++layer) {
                    const unsigned code = room.Cells[CellIndex(x, y, layer)] & CellCodeMask;
                    if (code != 0) ++counts[code];
                }
    }
    return counts;
}

std::string FormatTileUsage(const std::array<std::uint64_t, TileCodes>& counts) {
    std::string text;
    for (unsigned code = 1; code < TileCodes; ++code) {
        if (code < Tiles.ListaTiles.size()) text += Tiles.ListaTiles[code];
        text += " is used ";
        text += std::to_string(counts[code]);
        text += " times.\r\n";
    }
    return text;
}

bool WriteTileUsage(const std::string& path, Prompts& prompts) {
    StoreEditorRoom(Editor.CurrentRoom);
    const std::string text = FormatTileUsage(CountTileUsage());
    std::string error;
    if (WriteFilesAtomically({{path, text}}, error)) return true;
    prompts.Tell("The tile usage could not be saved (" + error + ").", Icon::Critical);
    return false;
}
