// Times the editor's whole-world operations on a world of 256 full rooms (400 tiles each) drawn from the
// editor's own tile set: generating and saving the whole-world map, saving the world, loading it.
//
//   editor_world_bench [map|save|load] [FOLDER]   (one operation per run, so peak memory is its own)

#include "graphics/map_generation.h"
#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "world/file_access.h"
#include "world/world_file.h"
#include "world/world_funcs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Prints every question and message on stderr, which keeps stdout for the figures. It answers No
// without waiting for input, so a question cannot hold up a timed run.
struct LoudPrompts : Prompts {
    Answer Ask(std::string_view text, Buttons, Icon, std::string_view) override {
        std::fprintf(stderr, "question: %.*s\n", static_cast<int>(text.size()), text.data());
        return Answer::No;
    }
    void Tell(std::string_view text, Icon) override {
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    }
};

// On Linux ru_maxrss counts KiB and is the high-water mark of the whole process. It never falls,
// so a figure printed after an operation also covers the setup before it.
long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void FullWorld() {
    // Entry 0 is the empty tile and is left out of the count, and entries past TileCodes have no
    // code a cell could hold. A list of 10 names gives 9.
    const unsigned tiles =
        static_cast<unsigned>(std::min<std::size_t>(Tiles.ListaTiles.size(), TileCodes)) - 1;
    for (unsigned n = 0; n < RoomCount; ++n) {
        CreateRoom(static_cast<std::uint8_t>(n));
        Rooms[n].Name = "Room number " + std::to_string(n);
        Rooms[n].InkEven = static_cast<std::uint8_t>(n % 8);
        for (int x = 0; x < RoomSide; ++x)
            for (int y = 0; y < RoomSide; ++y)
                for (int layer = 0; layer < RoomLayers; ++layer) {
                    // Varies code and flags from cell to cell and room to room. Room 2, x 1, y 1,
                    // layer 0 gives i = 2 + 7 + 3 = 12: inverted, since 12 divides by 3, but not
                    // special. With 9 tiles its code is 1 + 12 % 9 = 4.
                    const unsigned i = n + static_cast<unsigned>(x * 7 + y * 3 + layer);
                    const std::uint8_t flags = (i % 3 == 0 ? CellInvert : 0) | (i % 5 == 0 ? CellSpecial : 0);
                    Rooms[n].Cells[CellIndex(x, y, layer)] = static_cast<std::uint8_t>(1 + i % tiles) | flags;
                }
    }
}

// Times each run separately and ends the program at the first failure, so no figures come from a
// failed operation. The median is the element at half the count: the third fastest of 5 runs, the
// sixth fastest of 10.
void Measure(const char* what, int runs, const std::function<bool()>& operation) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!operation()) {
            std::fprintf(stderr, "%s failed\n", what);
            std::exit(1);
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s best %8.1f ms   median %8.1f ms   (%d runs)   peak memory %ld KiB\n", what, ms.front(),
                ms[ms.size() / 2], runs, PeakKiB());
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "map";
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    LoudPrompts prompts;
    SetProgramFolder(EDITOR_DATA_DIR);
    // The tile set has to be loaded before FullWorld, which takes its range of tile codes from the
    // list.
    if (!LoadTileSet(ProgramFilePath(DefaultTileSetName), prompts).DescriptionRead || !LoadGrid(prompts))
        return 1;
    FullWorld();
    // GenerateMap starts by storing the editor's room back into the world, so the editor must hold
    // a filled room by then.
    LoadRoomToEditor(0);
    const std::string world = (folder / "bench-world.txt").string();
    const std::string map = (folder / "bench-map.bmp").string();
    std::printf("after setup: peak memory %ld KiB\n", PeakKiB());
    if (mode == "map") {
        Measure("GenerateMap (256 full rooms)", 5, [&] { return GenerateMap(map, prompts); });
    } else if (mode == "save") {
        Measure("SaveWorld (256 full rooms)", 10, [&] { return SaveWorld(world, prompts); });
    } else if (mode == "load") {
        // Writes the file that the timed loads read. This save is not timed, but its memory still
        // counts towards the peak.
        if (!SaveWorld(world, prompts)) return 1;
        std::printf("world file %ju bytes\n", static_cast<std::uintmax_t>(std::filesystem::file_size(world)));
        Measure("LoadWorld (256 full rooms)", 10,
                [&] { return LoadWorld(world, prompts).Outcome == LoadOutcome::Loaded; });
    } else {
        std::fprintf(stderr, "usage: editor_world_bench [map|save|load] [FOLDER]\n");
        return 2;
    }
    return 0;
}
