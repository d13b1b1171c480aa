/*
 * Gives the tests real folders and files, scripted answers to prompts, pictures written as text
 * and a way back to a fresh editor. Errors in a helper's own setup are thrown as exceptions, so a
 * test stops there instead of failing later on a misleading comparison. Since the editor keeps its
 * state in globals, a test that uses them calls ResetEditor before it sets anything up.
 */
#include "test_support.h"

#include "graphics/map_generation.h"
#include "graphics/room_render.h"
#include "graphics/tile_set.h"
#include "world/world_funcs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "editor-test-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the folder's name is
    // known only after the call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Answer RecordingPrompts::Ask(std::string_view text, Buttons, Icon, std::string_view) {
    Questions.emplace_back(text);
    if (Answers.empty()) return Answer::Yes;
    const Answer answer = Answers.front();
    Answers.pop_front();
    return answer;
}

void RecordingPrompts::Tell(std::string_view text, Icon) {
    Messages.emplace_back(text);
}

std::string ReadFileBytes(const std::string& path) {
    // Binary mode keeps the bytes as they are, line ends included.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // A directory iterator gives no fixed order; sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

QRgb ColourOf(char c, const std::map<char, QRgb>& palette) {
    if (c == '.') return 0xFF000000u;
    if (c == '#') return 0xFFFFFFFFu;
    const auto found = palette.find(c);
    // An unknown letter is an error, so a typing slip in a test's picture cannot pass as a colour.
    if (found == palette.end()) throw std::runtime_error(std::string("no colour for ") + c);
    return found->second;
}

} // namespace

QImage ImageFromText(const std::vector<std::string>& rows, const std::map<char, QRgb>& palette) {
    const int h = static_cast<int>(rows.size());
    // The first row sets the width, so the other rows must be as long; no rows give an empty
    // image.
    const int w = h ? static_cast<int>(rows.front().size()) : 0;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, ColourOf(rows[y][x], palette));
    return image;
}

std::vector<std::string> ImageToText(const QImage& image, const std::map<char, QRgb>& palette) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque on both sides, so only red, green and blue are compared. A
            // colour outside the palette shows as '?'.
            const QRgb p = image.pixel(x, y) | 0xFF000000u;
            char c = '?';
            if (p == 0xFF000000u)
                c = '.';
            else if (p == 0xFFFFFFFFu)
                c = '#';
            else
                for (const auto& [key, colour] : palette)
                    if ((colour | 0xFF000000u) == p) c = key;
            row += c;
        }
        rows.push_back(row);
    }
    return rows;
}

void SaveBitmap(const QImage& image, const std::string& path) {
    if (!image.save(QString::fromStdString(path), "BMP")) throw std::runtime_error("cannot save " + path);
}

void ResetEditor() {
    Rooms = {};
    EditCells.fill(0);
    Editor = EditorState{};
    Tiles = TileSet{};
    Grid = QImage();
    PictureTmp = QImage();
    RoomPic = QImage();
    WholeMap = QImage();
}

void SetTileNames(const std::vector<std::string>& namesAfterEmpty) {
    // Replaces the names only; a test that draws sets the pictures and masks itself.
    Tiles.ListaTiles = {EmptyTileName};
    Tiles.ListaTiles.insert(Tiles.ListaTiles.end(), namesAfterEmpty.begin(), namesAfterEmpty.end());
}
