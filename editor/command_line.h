#pragma once
// The editor's command line for game build scripts: exports the whole-world map or the tile-usage report
// without a display.
//
//   editor --export-map WORLD OUT.bmp [--tileset FILE] [--no-grid] [--show-invisible] [--substitute]
//   editor --tile-usage WORLD [--tileset FILE] [--output FILE] [--substitute]

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Runs the command the arguments (without the program name) ask for and returns the exit status: 0 done,
// 1 failed (nothing written), 2 wrong arguments. Nothing when the arguments ask for the window.
std::optional<int> RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
