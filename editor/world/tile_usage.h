#pragma once
// The tile-usage report: how often each tile code occurs in the existing rooms.

#include "world/prompts.h"
#include "world/world_funcs.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr const char* TileUsageFileName = "tileusage.txt";

// Counts per tile code over x, y 0..9 and layers 0..3 of every existing room; flags do not matter and
// code 0 (empty positions and invisible walls) is not counted. Wide counters: a world holds at most
// 256 * 400 cells, but nothing here depends on that.
std::array<std::uint64_t, TileCodes> CountTileUsage();

// The 63 CR LF lines for codes 1..63: tile name, " is used ", count, " times.".
std::string FormatTileUsage(const std::array<std::uint64_t, TileCodes>& counts);

// Stores the current room, counts, and writes the report to path ("tileusage.txt" in the working
// folder for the window), replacing the file only once it is complete.
bool WriteTileUsage(const std::string& path, Prompts& prompts);
