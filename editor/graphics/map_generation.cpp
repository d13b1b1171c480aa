#include "graphics/map_generation.h"

#include "world/file_access.h"
#include "world/world_funcs.h"

#include <QBuffer>
#include <QByteArray>

QImage WholeMap;

void ComposeWholeMap() {
    StoreEditorRoom(Editor.CurrentRoom);
    if (WholeMap.width() != WholeMapWidth || WholeMap.height() != WholeMapHeight ||
        WholeMap.format() != QImage::Format_RGB32)
        WholeMap = QImage(WholeMapWidth, WholeMapHeight, QImage::Format_RGB32);
    WholeMap.fill(OricPalette[0]);
    for (unsigned n = 0; n < RoomCount; ++n) {
        if (!Rooms[n].Used) continue;
        LoadRoomToEditor(static_cast<std::uint8_t>(n));
        const FramePoint origin = RoomFrameOrigin(n);
        DrawRoomInto(WholeMap, origin.X, origin.Y);
    }
    LoadRoomToEditor(Editor.CurrentRoom);
}

bool GenerateMap(const std::string& path, Prompts& prompts) {
    ComposeWholeMap();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::string error = "the bitmap could not be encoded";
    const bool encoded = WholeMap.save(&buffer, "BMP");
    const bool written =
        encoded && WriteFilesAtomically({{path, std::string_view(bytes.constData(), bytes.size())}}, error);
    RenderRoom();
    if (!written) prompts.Tell("The map could not be saved (" + error + ").", Icon::Critical);
    return written;
}
