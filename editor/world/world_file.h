#pragma once
// World files: a text file of rooms and cells ("KAV 1.0") and its label file of room names (path + ".lab"),
// both 8-bit text with CR LF line ends. Cells are stored by tile name, looked up in the current tile list.

#include "world/prompts.h"

#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* WorldHeader = "KAV 1.0";
inline constexpr const char* TemporaryWorldName = "world.tmp";

enum class LoadOutcome {
    Loaded,              // the whole world and its names were read
    CannotOpen,          // the world file could not be read; the world is empty
    BadHeader,           // not "KAV 1.0": told to the user; the world is empty
    SubstitutionRefused, // the user refused to substitute a missing tile; the world is empty
    Stopped,             // a malformed or truncated line stopped the load; what was read so far stays
};

struct LoadResult {
    LoadOutcome Outcome = LoadOutcome::Loaded;
    int Line = 0;       // 1-based line of the world file where the load stopped, 0 when it did not stop
    std::string Detail; // why, for the command line (the window shows nothing for a silent stop)
    int Substitutions = 0;
    // A label file that exists but could not be read (permissions, size, not a regular file): its path
    // and why. The rooms then have no names, and saving over that label file would lose them.
    std::string UnreadableLabels;
    std::string LabelProblem;
};

// Whether the load command of the window goes on with its remaining steps (file name, map colours,
// loading the current room): only after a whole world was read. After a bad header, a refused
// substitution, a file that could not be opened or a stopped load the window keeps the world it had
// and its file name, so that one click on Save cannot replace the file that failed with nothing.
bool LoadCommandGoesOn(LoadOutcome outcome);

std::string LabelFilePath(const std::string& worldPath);

// The two files' contents for the world in Rooms, named with the current tile list.
struct WorldText {
    std::string World;
    std::string Labels;
};
WorldText FormatWorld();

// Writes the world and its label file under temporary names and renames both into place when both are
// complete; on failure the user is told and the old files stay as they were.
bool SaveWorld(const std::string& path, Prompts& prompts);

LoadResult LoadWorld(const std::string& path, Prompts& prompts);

// The reader itself, on texts already in memory; labels is absent when there is no label file.
LoadResult LoadWorldFromText(std::string_view world, std::optional<std::string_view> labels,
                             Prompts& prompts);

// The "Reload Tileset" command without its redraw: keeps every cell on its tile by name across a reload
// of the tile set at tileSetPath, through the temporary world in the program's folder (or the system's
// temporary folder when the program's folder cannot be written). False, with the tile set left as it was,
// when the temporary world cannot be written.
bool ReloadTileSet(const std::string& tileSetPath, Prompts& prompts);
