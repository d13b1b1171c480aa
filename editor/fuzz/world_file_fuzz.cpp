// Feeds arbitrary world and label texts to the world reader, then checks that what it read survives a
// write and a second read unchanged. The input is the world text, optionally followed by a NUL byte and
// the label text.
#include "graphics/tile_set.h"
#include "world/world_file.h"
#include "world/world_funcs.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Answers Yes to the first substitutions and No afterwards, so both roads are taken.
struct FuzzPrompts : Prompts {
    int asked = 0;
    Answer Ask(std::string_view, Buttons, Icon, std::string_view) override {
        return ++asked <= 4 ? Answer::Yes : Answer::No;
    }
    void Tell(std::string_view, Icon) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Tiles.ListaTiles = {EmptyTileName};
    for (int code = 1; code < TileCodes; ++code) Tiles.ListaTiles.push_back("t" + std::to_string(code));
    Tiles.ListaTiles.push_back("beyond"); // past the six-bit codes: never matched
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view world = input.substr(0, split);
    const std::optional<std::string_view> labels =
        split == std::string_view::npos ? std::nullopt
                                        : std::optional<std::string_view>(input.substr(split + 1));
    FuzzPrompts prompts;
    LoadWorldFromText(world, labels, prompts);

    // Every tile code has a name here, so writing and reading again must give back the same text.
    const WorldText first = FormatWorld();
    FuzzPrompts again;
    const LoadResult reread = LoadWorldFromText(first.World, std::string_view(first.Labels), again);
    const WorldText second = FormatWorld();
    if (reread.Outcome != LoadOutcome::Loaded || again.asked != 0 || first.World != second.World ||
        first.Labels != second.Labels)
        std::abort();
    return 0;
}
