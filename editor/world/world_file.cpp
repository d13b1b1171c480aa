#include "world/world_file.h"

#include "graphics/tile_set.h"
#include "world/file_access.h"
#include "world/next_token.h"
#include "world/visible_text.h"
#include "world/world_funcs.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view InvisibleWallName = "TRANSP_WALL";
// A world of 256 full rooms is a few megabytes; anything much larger is not a world file.
constexpr std::size_t WorldFileLimit = 64u << 20;

void AppendNumber(std::string& out, unsigned value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

std::string_view TileName(unsigned code) {
    return code < Tiles.ListaTiles.size() ? std::string_view(Tiles.ListaTiles[code]) : std::string_view{};
}

// Names of the codes a cell can hold; the first of two equal names wins.
std::unordered_map<std::string_view, std::uint8_t> TileCodesByName() {
    std::unordered_map<std::string_view, std::uint8_t> codes;
    const std::size_t count = std::min<std::size_t>(Tiles.ListaTiles.size(), TileCodes);
    for (std::size_t code = 0; code < count; ++code)
        codes.emplace(Tiles.ListaTiles[code], static_cast<std::uint8_t>(code));
    return codes;
}

// Names of the codes a cell can hold that contain a vertical bar, longest first.
std::vector<std::string_view> TileNamesWithBars() {
    std::vector<std::string_view> names;
    const std::size_t count = std::min<std::size_t>(Tiles.ListaTiles.size(), TileCodes);
    for (std::size_t code = 0; code < count; ++code)
        if (Tiles.ListaTiles[code].find('|') != std::string::npos) names.push_back(Tiles.ListaTiles[code]);
    std::stable_sort(names.begin(), names.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    return names;
}

void ReadLabels(std::string_view labels) {
    LineTokenizer tokens;
    for (const std::string_view line : SplitLines(labels)) {
        // Lines that do not start with a room number name nothing.
        const std::optional<unsigned> room =
            ParseWholeNumber(tokens.FirstToken(line, WorldDelimiters), RoomRecords - 1);
        if (!room) continue;
        Rooms[*room].Name = std::string(tokens.NextToken({}, {}));
    }
}

class WorldReader {
  public:
    WorldReader(std::string_view world, Prompts& prompts) : lines_(SplitLines(world)), prompts_(prompts) {}

    LoadResult Read() {
        std::string_view line;
        if (!ReadLine(line) || line != WorldHeader) {
            prompts_.Tell("Incorrect version of map definition file", Icon::None);
            return {LoadOutcome::BadHeader, 1, "the first line is not \"KAV 1.0\"", 0, {}, {}};
        }
        if (!ReadLine(line)) return Stop("the file ends after its header");
        tokens_.FirstToken(line, WorldDelimiters); // the word ROOM of the first room line
        while (next_ < lines_.size()) {
            const std::optional<unsigned> room = Number(RoomCount - 1);
            const std::optional<unsigned> inkEven = Number(255);
            const std::optional<unsigned> inkOdd = Number(255);
            if (!room || !inkEven || !inkOdd)
                return Stop("a room line needs a room number 0-255 and two inks");
            Room& record = Rooms[*room];
            record.InkEven = static_cast<std::uint8_t>(*inkEven);
            record.InkOdd = static_cast<std::uint8_t>(*inkOdd);
            record.Used = true;
            if (!ReadLine(line)) return Stop("the file ends inside a room");
            std::string_view token = tokens_.FirstToken(line, WorldDelimiters);
            while (token != "END" && token != "ROOM") {
                if (!ReadCell(token, record)) {
                    if (result_.Outcome == LoadOutcome::SubstitutionRefused) return result_;
                    return Stop("a cell line needs x and y 0-10, a layer 0-4 and a name");
                }
                if (!ReadLine(line)) return Stop("the file ends inside a room");
                token = tokens_.FirstToken(line, WorldDelimiters);
            }
        }
        return result_;
    }

  private:
    bool ReadLine(std::string_view& line) {
        if (next_ >= lines_.size()) return false;
        line = lines_[next_++];
        return true;
    }

    // The longest tile name holding a bar that the line goes on with from the token first (a view into
    // the line), ending at a delimiter or at the end of the line; the tokenizer then continues after it
    // and next becomes the token that follows the name.
    std::optional<std::string_view> NameWithBars(std::string_view first, std::string_view& next) {
        if (namesWithBars_.empty() || first.empty()) return std::nullopt;
        const std::string_view line = lines_[next_ - 1];
        const std::size_t start = static_cast<std::size_t>(first.data() - line.data());
        const std::string_view rest = line.substr(start);
        for (const std::string_view candidate : namesWithBars_) {
            if (!rest.starts_with(candidate)) continue;
            const std::size_t end = candidate.size();
            if (end < rest.size() && WorldDelimiters.find(rest[end]) == std::string_view::npos) continue;
            next = tokens_.FirstToken(end < rest.size() ? rest.substr(end + 1) : std::string_view{},
                                      WorldDelimiters);
            return candidate;
        }
        return std::nullopt;
    }

    std::optional<unsigned> Number(unsigned limit) {
        return ParseWholeNumber(tokens_.NextToken({}, WorldDelimiters), limit);
    }

    LoadResult Stop(std::string why) {
        result_.Outcome = LoadOutcome::Stopped;
        result_.Line = static_cast<int>(next_);
        result_.Detail = std::move(why);
        return result_;
    }

    bool ReadCell(std::string_view first, Room& record) {
        const std::optional<unsigned> x = ParseWholeNumber(first, StoredSide - 1);
        const std::optional<unsigned> y = Number(StoredSide - 1);
        const std::optional<unsigned> layer = Number(StoredLayers - 1);
        std::string_view name = tokens_.NextToken({}, WorldDelimiters);
        std::string_view flag1 = tokens_.NextToken({}, WorldDelimiters);
        if (name == "(Empty" && flag1 == "Tile)") {
            // The empty tile's own name holds a space, which the reader splits at: join it again so a
            // flagged empty tile keeps its flags and needs no substitution.
            name = EmptyTileName;
            flag1 = tokens_.NextToken({}, WorldDelimiters);
        } else if (const std::optional<std::string_view> joined = NameWithBars(name, flag1)) {
            // A tile-set name may hold a vertical bar, which the world file also uses before its flags.
            name = *joined;
        }
        const std::string_view flag2 = tokens_.NextToken({}, WorldDelimiters);
        if (!x || !y || !layer) return false;
        const bool invert = flag1 == "INVERT" || flag2 == "INVERT";
        const bool special = flag1 == "SPECIAL" || flag2 == "SPECIAL";
        std::uint8_t value = InvisibleWall;
        if (name != InvisibleWallName) {
            const auto found = codes_.find(name);
            std::uint8_t code = 0;
            if (found != codes_.end()) {
                code = found->second;
            } else {
                const std::string question =
                    "Tile " + VisibleText(name) + " not found, Substitute with 0 and continue?";
                if (!AskYesNo(prompts_, question)) {
                    ClearWorld();
                    result_.Outcome = LoadOutcome::SubstitutionRefused;
                    result_.Line = static_cast<int>(next_);
                    result_.Detail = "tile " + VisibleText(name) + " is not in the tile set";
                    return false;
                }
                ++result_.Substitutions;
            }
            value = static_cast<std::uint8_t>(code | (special ? CellSpecial : 0) | (invert ? CellInvert : 0));
        }
        record.Cells[CellIndex(static_cast<int>(*x), static_cast<int>(*y), static_cast<int>(*layer))] = value;
        return true;
    }

    std::vector<std::string_view> lines_;
    std::size_t next_ = 0;
    Prompts& prompts_;
    LineTokenizer tokens_;
    std::unordered_map<std::string_view, std::uint8_t> codes_ = TileCodesByName();
    std::vector<std::string_view> namesWithBars_ = TileNamesWithBars();
    LoadResult result_;
};

} // namespace

bool LoadCommandGoesOn(LoadOutcome outcome) {
    return outcome == LoadOutcome::Loaded;
}

std::string LabelFilePath(const std::string& worldPath) {
    return worldPath + ".lab";
}

WorldText FormatWorld() {
    WorldText text;
    text.World.reserve(64 * 1024);
    text.World.append(WorldHeader).append(LineEnd);
    for (unsigned n = 0; n < RoomCount; ++n) {
        const Room& room = Rooms[n];
        if (!room.Used) continue;
        text.World.append("ROOM ");
        AppendNumber(text.World, n);
        text.World += ',';
        AppendNumber(text.World, room.InkEven);
        text.World += ',';
        AppendNumber(text.World, room.InkOdd);
        text.World.append(LineEnd);
        for (unsigned x = 0; x < RoomSide; ++x)
            for (unsigned y = 0; y < RoomSide; ++y)
                for (unsigned layer = 0; layer < RoomLayers; ++layer) {
                    const std::uint8_t cell = room.Cells[CellIndex(x, y, layer)];
                    if (cell == 0) continue;
                    AppendNumber(text.World, x);
                    text.World += ',';
                    AppendNumber(text.World, y);
                    text.World += ',';
                    AppendNumber(text.World, layer);
                    text.World += ',';
                    if (cell == InvisibleWall) {
                        text.World.append(InvisibleWallName);
                    } else {
                        text.World.append(TileName(cell & CellCodeMask));
                        if (cell & CellInvert) text.World.append("|INVERT");
                        if (cell & CellSpecial) text.World.append("|SPECIAL");
                    }
                    text.World.append(LineEnd);
                }
        AppendNumber(text.Labels, n);
        text.Labels += ' ';
        text.Labels.append(room.Name).append(LineEnd);
    }
    text.World.append("END").append(LineEnd);
    return text;
}

bool SaveWorld(const std::string& path, Prompts& prompts) {
    const WorldText text = FormatWorld();
    std::string error;
    if (WriteFilesAtomically({{path, text.World}, {LabelFilePath(path), text.Labels}}, error)) return true;
    prompts.Tell("The world could not be saved (" + error + "). The files on disk were not changed.",
                 Icon::Critical);
    return false;
}

LoadResult LoadWorldFromText(std::string_view world, std::optional<std::string_view> labels,
                             Prompts& prompts) {
    ClearWorld();
    LoadResult result = WorldReader(world, prompts).Read();
    if (result.Outcome == LoadOutcome::Loaded && labels) ReadLabels(*labels);
    return result;
}

LoadResult LoadWorld(const std::string& path, Prompts& prompts) {
    ClearWorld();
    std::string error;
    const std::optional<std::string> world = ReadWholeFile(path, WorldFileLimit, &error);
    if (!world) return {LoadOutcome::CannotOpen, 0, error, 0, {}, {}};
    const std::string labelPath = FindFileIgnoringCase(LabelFilePath(path));
    std::optional<std::string> labels;
    std::string labelProblem;
    std::error_code ec;
    if (FileExists(labelPath, prompts)) {
        labels = ReadWholeFile(labelPath, WorldFileLimit, &error);
        if (!labels) labelProblem = error;
    } else if (std::filesystem::is_directory(labelPath, ec)) {
        labelProblem = "it is a folder";
    }
    LoadResult result = labels ? LoadWorldFromText(*world, std::string_view(*labels), prompts)
                               : LoadWorldFromText(*world, std::nullopt, prompts);
    if (!labelProblem.empty()) {
        result.UnreadableLabels = labelPath;
        result.LabelProblem = labelProblem;
    }
    return result;
}

// Where "world.tmp" goes when the program's folder cannot be written (an installed editor): a
// folder of this user's own, never a shared one, where another user could have put a file or a
// link of that name first. The user's runtime folder when there is one, otherwise a private
// folder made once per run under the system's temporary folder.
static std::string PrivateTemporaryFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return runtime;
    static std::string made;
    if (made.empty()) {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        std::string pattern = (ec ? std::string("/tmp") : base.string()) + "/orvel-editor.XXXXXX";
        if (::mkdtemp(pattern.data())) made = pattern;
    }
    return made;
}

bool ReloadTileSet(const std::string& tileSetPath, Prompts& prompts) {
    StoreEditorRoom(Editor.CurrentRoom);
    std::string folder = ProgramFolder();
    if (::access(folder.c_str(), W_OK) != 0) folder = PrivateTemporaryFolder();
    if (folder.empty()) {
        prompts.Tell("The world could not be saved (no folder of your own for world.tmp).", Icon::Critical);
        return false;
    }
    const std::string temporary = JoinWindowsPath(folder, TemporaryWorldName);
    if (!SaveWorld(temporary, prompts)) return false;
    LoadTileSet(tileSetPath, prompts);
    LoadWorld(temporary, prompts);
    LoadRoomToEditor(Editor.CurrentRoom);
    return true;
}
