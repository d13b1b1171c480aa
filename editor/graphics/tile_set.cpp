/*
 * Fills the global tile set from a text description, keeping names, pictures and masks in parallel
 * vectors indexed by tile code. LoadTileSet reads the file and passes its text to
 * LoadTileSetDescription, which empties the old set, loads slot 0 and the non-walkable marker, and
 * then adds one slot for each further line. A tile whose bitmap fails still takes its slot, with a
 * null image, so later codes do not shift. Failures are told to the user as they occur and also
 * collected in the report.
 */
#include "graphics/tile_set.h"

#include "world/file_access.h"
#include "world/next_token.h"
#include "world/visible_text.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>

TileSet Tiles;

namespace {

// Far beyond any tile picture; keeps a description that names a huge file from exhausting memory.
constexpr std::size_t BitmapFileLimit = 64u << 20;

// The message names no file, so the path is kept in the report, when the caller passed one.
void ReportMissing(const std::string& path, Prompts& prompts, TileSetReport* report) {
    prompts.Tell(MissingFileMessage, Icon::None);
    if (report) report->MissingFiles.push_back(path);
}

} // namespace

QImage DecodeBitmap(std::string_view bytes) {
    if (!bytes.starts_with("BM")) return {};
    // fromRawData does not copy, so bytes must stay alive until the picture has been read.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // Keeps the reader to the BMP handler named above instead of letting it pick another format
    // from the content.
    reader.setDecideFormatFromContent(false);
    // From the header alone; a picture stored top down gives a negative height.
    const QSize size = reader.size();
    const qint64 width = size.width();
    // A height of -200 counts as 200. The negation is done in 64 bits because the smallest int has
    // no positive counterpart. An unreadable header gives -1 x -1, which the width test rejects.
    const qint64 height = size.height() < 0 ? -qint64{size.height()} : qint64{size.height()};
    if (width <= 0 || height <= 0 || width > BitmapSideLimit || height > BitmapSideLimit) return {};
    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    // Converting once here spares the drawing code a conversion each time the tile is drawn.
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage LoadBitmapFile(const std::string& path) {
    // Read through our own file access so that file names are taken byte for byte and only regular files
    // of a sane size reach the decoder.
    const std::optional<std::string> bytes = ReadWholeFile(FindFileIgnoringCase(path), BitmapFileLimit);
    if (!bytes) return {};
    return DecodeBitmap(*bytes);
}

bool LoadTileBitmaps(std::size_t slot, const std::string& picturePath, const std::string& maskPath,
                     Prompts& prompts, TileSetReport* report) {
    // Both vectors grow together, so a slot valid in one is valid in the other; slots skipped over
    // hold null images.
    if (Tiles.Tilepics.size() <= slot) {
        Tiles.Tilepics.resize(slot + 1);
        Tiles.Maskpics.resize(slot + 1);
    }
    // Recorded before reading, so files that fail are listed too; the mask is listed even when a
    // failed picture ends the load first.
    if (report) report->Inputs.insert(report->Inputs.end(), {picturePath, maskPath});
    Tiles.Tilepics[slot] = LoadBitmapFile(picturePath);
    // Cleared first so that a failure below cannot leave the slot's former mask paired with a new
    // picture.
    Tiles.Maskpics[slot] = QImage();
    if (Tiles.Tilepics[slot].isNull()) {
        ReportMissing(picturePath, prompts, report);
        return false;
    }
    QImage mask = LoadBitmapFile(maskPath);
    if (mask.isNull()) {
        ReportMissing(maskPath, prompts, report);
        return false;
    }
    mask.invertPixels(QImage::InvertRgb); // black over the tile, white around it: ready for AND
    Tiles.Maskpics[slot] = std::move(mask);
    return true;
}

void AddTile(const std::string& picturePath, const std::string& maskPath, Prompts& prompts,
             TileSetReport* report) {
    // The current size is the next free slot. The result can be ignored because a failed tile
    // keeps its slot and the failure has been reported.
    LoadTileBitmaps(Tiles.Tilepics.size(), picturePath, maskPath, prompts, report);
}

std::string TileFolder(std::string_view line) {
    std::string folder = ProgramFolder();
    if (!line.empty() && (line.front() == '\\' || line.front() == '/'))
        folder += line;
    else
        folder = JoinWindowsPath(folder, line);
    // Applies to the whole path, the program's folder included, not just to the part taken from
    // the description.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

TileSetReport LoadTileSetDescription(std::string_view description, Prompts& prompts) {
    TileSetReport report;
    // The old set is dropped before anything is read, so an early return leaves at most the empty
    // tile.
    Tiles = TileSet{};
    // The empty tile must come first: AddTile appends, so the tile on the description's second
    // line, i = 1, gets slot 1.
    LoadTileBitmaps(0, ProgramFilePath("block0.bmp"), ProgramFilePath("block0-s.bmp"), prompts, &report);
    Tiles.ListaTiles.emplace_back(EmptyTileName);
    report.Inputs.push_back(ProgramFilePath("blocknw.bmp"));
    Tiles.PicNonWalk = LoadBitmapFile(ProgramFilePath("blocknw.bmp"));
    if (Tiles.PicNonWalk.isNull()) {
        ReportMissing(ProgramFilePath("blocknw.bmp"), prompts, &report);
        return report; // the description is not read without the marker
    }
    report.DescriptionRead = true;
    const std::vector<std::string_view> lines = SplitLines(description);
    if (lines.empty()) return report;
    const std::string folder = TileFolder(lines.front());
    LineTokenizer tokens;
    // No line is skipped: each adds one name and one slot, which keeps i equal to the tile code.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view name = tokens.FirstToken(lines[i], TileSetDelimiters);
        const std::string_view picture = tokens.NextToken({}, TileSetDelimiters);
        const std::string_view mask = tokens.NextToken({}, TileSetDelimiters);
        Tiles.ListaTiles.emplace_back(name);
        AddTile(JoinWindowsPath(folder, picture), JoinWindowsPath(folder, mask), prompts, &report);
    }
    return report;
}

TileSetReport LoadTileSet(const std::string& path, Prompts& prompts) {
    std::string error;
    const std::optional<std::string> text =
        ReadWholeFile(FindFileIgnoringCase(path), BitmapFileLimit, &error);
    // An unreadable file is handled as empty text, so the old set is still cleared and the
    // built-in bitmaps are still loaded.
    TileSetReport report = LoadTileSetDescription(text ? *text : std::string_view{}, prompts);
    report.Inputs.insert(report.Inputs.begin(), path);
    // If the marker was missing, DescriptionRead is already false and the user has been told of
    // that, so no second message follows.
    if (!text && report.DescriptionRead) {
        // Told so the user knows why the list holds only the empty tile.
        prompts.Tell("Couldn't open the tile set " + VisibleText(path) + ": " + error, Icon::Warning);
        report.DescriptionRead = false;
    }
    return report;
}

QImage MaskPreview(std::size_t slot) {
    if (slot >= Tiles.Maskpics.size() || Tiles.Maskpics[slot].isNull()) return {};
    // QImage shares its pixels until one copy changes; invertPixels detaches this copy and leaves
    // the stored mask ready for drawing.
    QImage mask = Tiles.Maskpics[slot];
    mask.invertPixels(QImage::InvertRgb);
    return mask;
}
