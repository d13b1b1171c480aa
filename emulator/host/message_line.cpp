#include "host/message_line.h"

#include <time.h>

#include <cstdio>

#include "firmware_font.h"
#include "media/visible_text.h"

namespace {

constexpr int64_t ShownNanoseconds = 3000000000;

struct MessageLineRecord {
    std::string Text;
    int64_t Until = 0;
    bool WasShown = false;
};
MessageLineRecord Line;

int64_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

void ShowMessageLine(const std::string& text) {
    Line.Text = Visible(text.c_str()).Text;
    Line.Until = Now() + ShownNanoseconds;
    // Shown again even when the text is the one still up.
    Line.WasShown = false;
    std::printf("%s\n", Line.Text.c_str());
    std::fflush(stdout);
}

bool MessageLineShown() {
    return !Line.Text.empty() && Now() < Line.Until;
}

bool MessageLineChanged() {
    const bool shown = MessageLineShown();
    const bool changed = shown != Line.WasShown;
    Line.WasShown = shown;
    return changed;
}

const std::string& MessageLineText() {
    return Line.Text;
}

void DrawMessageLine(uint8_t* pixels, int pitch, int width, int height) {
    constexpr int GlyphWidth = 6, GlyphHeight = 8, Margin = 2;
    constexpr uint32_t Ink = 0xFFFFFFFFu, Band = 0xFF000000u;
    const int bandHeight = GlyphHeight + 2 * Margin;
    if (height < bandHeight || width < GlyphWidth) return;
    const int columns = (width - 2 * Margin) / GlyphWidth;
    const std::string& text = Line.Text;
    for (int y = height - bandHeight; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
        const int glyphRow = y - (height - bandHeight) - Margin;
        for (int x = 0; x < width; ++x) {
            const int column = (x - Margin) / GlyphWidth;
            bool lit = false;
            if (glyphRow >= 0 && glyphRow < GlyphHeight && x >= Margin && column < columns &&
                column < static_cast<int>(text.size())) {
                const unsigned index =
                    static_cast<unsigned char>(text[static_cast<size_t>(column)]) - FirmwareFontFirstCode;
                const uint8_t* glyph =
                    FirmwareFont[index < FirmwareFontGlyphCount ? index : '?' - FirmwareFontFirstCode];
                lit = (glyph[glyphRow] >> (5 - (x - Margin) % GlyphWidth)) & 1;
            }
            row[x] = lit ? Ink : Band;
        }
    }
}
