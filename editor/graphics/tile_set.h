#pragma once
// The tile set: a name, a picture and a mask for every tile code, read from a tile-set description.
// Code 0 is the built-in empty tile, whose bitmaps live in the program's folder.

#include "world/prompts.h"

#include <QImage>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* EmptyTileName = "(Empty Tile)";
inline constexpr const char* DefaultTileSetName = "tileset.txt";
inline constexpr const char* MissingFileMessage = "Couldn't find the  file.";

struct TileSet {
    std::vector<std::string> ListaTiles; // entry i is the name of tile code i
    std::vector<QImage> Tilepics;        // slot i: picture of tile i (empty when its file failed)
    std::vector<QImage> Maskpics;        // slot i: mask of tile i, inverted (black over the tile)
    QImage PicNonWalk;                   // the non-walkable marker
};

extern TileSet Tiles;

// What a load found, for callers that must decide whether the set is complete (the command line).
struct TileSetReport {
    bool DescriptionRead = false;
    std::vector<std::string> MissingFiles;
    std::vector<std::string> Inputs; // every file the load read or tried to read, the description first
};

// Reads the description at path (see LoadTileSetDescription); an unreadable description is told to the user
// and leaves only the empty tile.
TileSetReport LoadTileSet(const std::string& path, Prompts& prompts);

// Replaces the tile set with the one the description text gives: line 1 the tile folder, relative to the
// program's folder, then one tile per line (name, picture file, mask file).
TileSetReport LoadTileSetDescription(std::string_view description, Prompts& prompts);

// The tile folder named by the description's first line: a line beginning with a slash or backslash is
// appended to the program's folder as it is, any other after a separator.
std::string TileFolder(std::string_view line);

void AddTile(const std::string& picturePath, const std::string& maskPath, Prompts& prompts,
             TileSetReport* report = nullptr);
bool LoadTileBitmaps(std::size_t slot, const std::string& picturePath, const std::string& maskPath,
                     Prompts& prompts, TileSetReport* report = nullptr);

// The largest picture the editor takes, on either side: the room frame is 240 x 200 and a tile or grid
// far larger than it has no use. Checked from the file's header before anything is decoded, so that a
// small compressed file cannot claim gigabytes.
inline constexpr int BitmapSideLimit = 1024;

// A Windows bitmap file ("BM") as a 32-bit image, or a null image when it cannot be read or decoded,
// or claims a picture larger than BitmapSideLimit.
QImage LoadBitmapFile(const std::string& path);
QImage DecodeBitmap(std::string_view bytes);

// The mask of a slot as its file holds it (white over the tile), for the preview.
QImage MaskPreview(std::size_t slot);
