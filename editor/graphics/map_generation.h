#pragma once
// The whole world in one bitmap: every existing room drawn with its frame placed isometrically by its
// world-map position, without inks or enlargement.

#include "graphics/room_render.h"
#include "world/prompts.h"

#include <QImage>
#include <string>

// Room frames span x 120..3960 and y 0..2000; the image holds exactly that drawn area from (0, 0).
inline constexpr int WholeMapWidth = 3960;
inline constexpr int WholeMapHeight = 2000;

extern QImage WholeMap;

// Where the frame of room n lies in the whole map.
constexpr FramePoint RoomFrameOrigin(unsigned n) {
    const int r = static_cast<int>(n / 16);
    const int c = static_cast<int>(n % 16);
    return {1920 + 120 * (c - r), 60 * (r + c)};
}

// Draws every existing room into WholeMap in increasing number (stores the current room first and loads
// it back into the edit buffer afterwards).
void ComposeWholeMap();

// ComposeWholeMap, then saves WholeMap as a Windows bitmap at path (replacing the file only once it is
// complete) and renders the current room again. Tells the user when the bitmap cannot be written.
bool GenerateMap(const std::string& path, Prompts& prompts);
