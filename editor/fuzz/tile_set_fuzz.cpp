// Feeds arbitrary tile-set descriptions to the tile-set reader, in a program folder of its own that holds
// the empty tile, the marker and one tile.
#include "graphics/tile_set.h"
#include "world/file_access.h"

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

struct QuietPrompts : Prompts {
    Answer Ask(std::string_view, Buttons, Icon, std::string_view) override { return Answer::No; }
    void Tell(std::string_view, Icon) override {}
};

void Save(int w, int h, QRgb colour, const std::filesystem::path& path) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.save(QString::fromStdString(path.string()), "BMP");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("editor-tile-set-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Tiles");
    Save(24, 20, 0xFFFFFFFFu, folder / "block0.bmp");
    Save(24, 20, 0xFFFFFFFFu, folder / "block0-s.bmp");
    Save(24, 20, 0xFFFF0000u, folder / "blocknw.bmp");
    Save(24, 12, 0xFFFFFFFFu, folder / "Tiles" / "Floor.bmp");
    Save(24, 12, 0xFFFFFFFFu, folder / "Tiles" / "Floor-s.bmp");
    SetProgramFolder(folder.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietPrompts prompts;
    const TileSetReport report =
        LoadTileSetDescription(std::string_view(reinterpret_cast<const char*>(data), size), prompts);
    // Every entry of the list has its slot, whatever the description said.
    if (!report.DescriptionRead || Tiles.ListaTiles.size() != Tiles.Tilepics.size() ||
        Tiles.Tilepics.size() != Tiles.Maskpics.size() || Tiles.ListaTiles.front() != EmptyTileName)
        std::abort();
    return 0;
}
