#include "command_line.h"

#include "graphics/map_generation.h"
#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "world/file_access.h"
#include "world/tile_usage.h"
#include "world/world_file.h"
#include "world/world_funcs.h"

#include <set>

namespace {

constexpr const char* Usage =
    "usage: editor --export-map WORLD OUT.bmp [--tileset FILE] [--no-grid] [--show-invisible] "
    "[--substitute]\n"
    "       editor --tile-usage WORLD [--tileset FILE] [--output FILE] [--substitute]\n"
    "       editor                (starts the window)\n"
    "\n"
    "  --export-map WORLD OUT.bmp  draw every room of WORLD into one bitmap\n"
    "  --tile-usage WORLD          count the use of every tile (default output tileusage.txt)\n"
    "  --tileset FILE              tile-set description (default tileset.txt beside the program)\n"
    "  --no-grid                   leave the isometric grid out of the map\n"
    "  --show-invisible            draw invisible walls with the empty tile's picture\n"
    "  --output FILE               where the tile-usage report goes\n"
    "  --substitute                replace tiles missing from the tile set with the empty tile\n";

// Answers every question itself: a missing tile is substituted only when the user asked for it.
class CommandLinePrompts : public Prompts {
  public:
    CommandLinePrompts(std::ostream& err, bool substitute) : err_(err), substitute_(substitute) {}

    Answer Ask(std::string_view text, Buttons buttons, Icon, std::string_view) override {
        if (buttons == Buttons::YesNo && text.starts_with("Tile ") && substitute_) {
            err_ << "editor: warning: " << text.substr(0, text.find(','))
                 << ", substituted with the empty tile\n";
            return Answer::Yes;
        }
        return buttons == Buttons::OkCancel ? Answer::Cancel : Answer::No;
    }

    void Tell(std::string_view text, Icon) override {
        if (text != MissingFileMessage) err_ << "editor: " << text << '\n'; // missing files are named below
    }

  private:
    std::ostream& err_;
    bool substitute_;
};

struct Options {
    std::string mode; // "--export-map" or "--tile-usage"
    std::string world;
    std::string output;
    std::string tileSet;
    bool noGrid = false;
    bool showInvisible = false;
    bool substitute = false;
    bool outputGiven = false;
};

bool NeedsValue(const std::string& option) {
    return option == "--tileset" || option == "--output" || option == "--tile-usage";
}

std::optional<Options> Parse(const std::vector<std::string>& args, std::string& problem) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--export-map" || NeedsValue(arg)) {
            const std::size_t values = arg == "--export-map" ? 2 : 1;
            if (i + values >= args.size()) {
                problem = arg + " needs " + (values == 2 ? "a world file and a bitmap file" : "a file name");
                return std::nullopt;
            }
            if (arg == "--export-map" || arg == "--tile-usage") {
                if (!options.mode.empty()) {
                    problem = "give either --export-map or --tile-usage, once";
                    return std::nullopt;
                }
                options.mode = arg;
                options.world = args[++i];
                if (arg == "--export-map") options.output = args[++i];
            } else if (arg == "--tileset") {
                options.tileSet = args[++i];
            } else {
                options.output = args[++i];
                options.outputGiven = true;
            }
        } else if (arg == "--no-grid") {
            options.noGrid = true;
        } else if (arg == "--show-invisible") {
            options.showInvisible = true;
        } else if (arg == "--substitute") {
            options.substitute = true;
        } else {
            problem = "unknown argument " + arg;
            return std::nullopt;
        }
    }
    if (options.mode.empty()) {
        problem = "give --export-map or --tile-usage";
        return std::nullopt;
    }
    if (options.mode == "--export-map" && options.outputGiven) {
        problem = "--output applies to --tile-usage; --export-map names its bitmap itself";
        return std::nullopt;
    }
    if (options.mode == "--tile-usage" && (options.noGrid || options.showInvisible)) {
        problem = "--no-grid and --show-invisible apply to --export-map";
        return std::nullopt;
    }
    return options;
}

bool ReportLoad(const LoadResult& result, const std::string& world, std::ostream& err) {
    const std::string where = world + (result.Line > 0 ? " line " + std::to_string(result.Line) : "");
    switch (result.Outcome) {
    case LoadOutcome::Loaded: return true;
    case LoadOutcome::CannotOpen:
        err << "editor: cannot read the world " << world << ": " << result.Detail << '\n';
        break;
    case LoadOutcome::BadHeader:
        err << "editor: " << world << " is not a world file: " << result.Detail << '\n';
        break;
    case LoadOutcome::SubstitutionRefused:
        err << "editor: " << where << ": " << result.Detail
            << " (--substitute replaces missing tiles with the empty tile)\n";
        break;
    case LoadOutcome::Stopped:
        err << "editor: " << where << ": " << result.Detail << "; the world was not loaded\n";
        break;
    }
    return false;
}

int Run(const Options& options, std::ostream& out, std::ostream& err) {
    CommandLinePrompts prompts(err, options.substitute);
    const bool exporting = options.mode == "--export-map";
    const std::string tileSet =
        options.tileSet.empty() ? ProgramFilePath(DefaultTileSetName) : options.tileSet;
    const TileSetReport report = LoadTileSet(tileSet, prompts);
    for (const std::string& missing : report.MissingFiles)
        err << "editor: " << (exporting ? "" : "warning: ") << "missing tile bitmap " << missing << '\n';
    if (!report.DescriptionRead) {
        err << "editor: the tile set " << tileSet << " could not be read\n";
        return 1;
    }
    if (exporting && !report.MissingFiles.empty()) return 1;

    Editor = EditorState{};
    Editor.GridOn = !(exporting && options.noGrid);
    Editor.ShowEmptySpecial = exporting && options.showInvisible;
    if (exporting && Editor.GridOn && !LoadGrid(prompts)) {
        err << "editor: missing grid bitmap " << ProgramFilePath(GridFileName)
            << " (--no-grid leaves it out)\n";
        return 1;
    }

    if (!ReportLoad(LoadWorld(options.world, prompts), options.world, err)) return 1;
    LoadRoomToEditor(Editor.CurrentRoom);

    if (exporting) {
        if (!GenerateMap(options.output, prompts)) return 1;
        out << "editor: wrote the map of " << options.world << " to " << options.output << '\n';
    } else {
        const std::string output = options.outputGiven ? options.output : std::string(TileUsageFileName);
        if (!WriteTileUsage(output, prompts)) return 1;
        out << "editor: wrote the tile usage of " << options.world << " to " << output << '\n';
    }
    return 0;
}

} // namespace

std::optional<int> RunCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                  std::ostream& err) {
    static const std::set<std::string> commandLineWords = {"--export-map", "--tile-usage",     "--tileset",
                                                           "--no-grid",    "--show-invisible", "--output",
                                                           "--substitute", "--help",           "-h"};
    bool wanted = false;
    for (const std::string& arg : args) wanted = wanted || commandLineWords.count(arg) != 0;
    if (!wanted) return std::nullopt;
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h") {
            out << Usage;
            return 0;
        }
    std::string problem;
    const std::optional<Options> options = Parse(args, problem);
    if (!options) {
        err << "editor: " << problem << "\n" << Usage;
        return 2;
    }
    return Run(*options, out, err);
}
