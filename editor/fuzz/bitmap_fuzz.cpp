// Feeds arbitrary bytes to the bitmap decoder that reads every tile, mask, marker and grid picture: it
// must refuse or decode, never crash, and never hand back a picture larger than it takes.
#include "graphics/tile_set.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage image = DecodeBitmap(std::string_view(reinterpret_cast<const char*>(data), size));
    if (image.isNull()) return 0;
    if (image.width() > BitmapSideLimit || image.height() > BitmapSideLimit ||
        image.format() != QImage::Format_RGB32)
        std::abort();
    return 0;
}
