// Screenshots as PNG, through libpng: an indexed picture of the eight Oric colours, 4 bits a
// pixel. The browser's build has no libpng and goes without this file (its screenshots stay
// bitmaps).
#include "media/png_screenshot.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "media/screenshot.h"

namespace {

// libpng writes through this into a fixed buffer; running out is an encoder error, which
// libpng reports by jumping back to the setjmp in BuildPngScreenshot.
struct PngSink {
    uint8_t* Data;
    size_t Capacity;
    size_t Size;
};

void PngWrite(png_structp png, png_bytep data, size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (length > sink->Capacity - sink->Size) png_error(png, "screenshot buffer full");
    std::memcpy(sink->Data + sink->Size, data, length);
    sink->Size += length;
}

void PngFlush(png_structp) {}

// Errors end the encoding through the jump; warnings are not worth a line in the listing.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The part of the encoding that may jump back: it owns no object with a destructor.
bool EncodePng(png_structp png, png_infop info, const uint8_t* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, ScreenshotWidth, ScreenshotHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[8];
    for (int c = 0; c < 8; ++c)
        palette[c] = {ScreenshotColours[c][0], ScreenshotColours[c][1], ScreenshotColours[c][2]};
    png_set_PLTE(png, info, palette, 8);
    png_write_info(png, info);
    // One colour number a byte in, two pixels a byte in the file.
    png_set_packing(png);
    for (int y = 0; y < ScreenshotHeight; ++y) png_write_row(png, pixels + y * ScreenshotWidth);
    png_write_end(png, info);
    return true;
}

} // namespace

size_t BuildPngScreenshot(const uint8_t* pixels53760, uint8_t* out, size_t capacity) {
    PngSink sink = {out, capacity, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    bool encoded = false;
    if (info) {
        png_set_write_fn(png, &sink, PngWrite, PngFlush);
        encoded = EncodePng(png, info, pixels53760);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return encoded ? sink.Size : 0;
}
