#include "devices/video.h"

#include <cstring>

#include "core/machine.h"
#include "core/pacing.h"

bool HiresMode;
uint8_t FrameBuffer[ScreenWidth * ScreenHeight];
uint8_t RenderLine;
uint8_t PendingMode;
uint8_t FrameCounter;
uint16_t StandardCharset = 0xB400;
uint16_t AlternateCharset = 0xB800;
uint32_t VideoPalette[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
VideoFieldRecord VideoField = {ScreenWidth, ScreenHeight, 0, 0};

static constexpr CellLookupTable MakeCellLookup() {
    CellLookupTable table{};
    for (int entry = 0; entry < 4096; ++entry) {
        const int ink = entry >> 9, paper = (entry >> 6) & 7, pattern = entry & 0x3F;
        for (int i = 0; i < 6; ++i)
            table.Cell[entry][i] = static_cast<uint8_t>((pattern >> (5 - i)) & 1 ? ink : paper);
    }
    return table;
}
constexpr CellLookupTable CellLookup = MakeCellLookup();

static constexpr uint16_t TextScreen = 0xBB80;
static constexpr uint16_t HiresScreen = 0xA000;
static constexpr int HiresLines = 200;
static constexpr int BytesPerRow = 40;

static void SelectTextCharsets() {
    StandardCharset = 0xB400;
    AlternateCharset = 0xB800;
}

static void SelectHiresCharsets() {
    StandardCharset = 0x9800;
    AlternateCharset = 0x9C00;
}

// The 6-bit DAC levels of the monochrome picture, widened to 8 bits: the grey of a colour
// weighs red 4, green 2 and blue 1, so red shows lighter than green.
static uint32_t GreyOf(int colour) {
    const uint32_t level6 =
        static_cast<uint32_t>(4 * (colour & 1) + 2 * ((colour >> 1) & 1) + ((colour >> 2) & 1)) * 8;
    const uint32_t level = (level6 << 2) | (level6 >> 4);
    return level << 16 | level << 8 | level;
}

void VideoInit(bool monochrome, bool cubeMode) {
    for (int c = 0; c < 8; ++c)
        VideoPalette[c] =
            monochrome ? GreyOf(c)
                       : ((c & 1) ? 0xFF0000u : 0) | ((c & 2) ? 0x00FF00u : 0) | ((c & 4) ? 0x0000FFu : 0);
    VideoField =
        cubeMode ? VideoFieldRecord{256, 256, 8, 16} : VideoFieldRecord{ScreenWidth, ScreenHeight, 0, 0};
}

// A mode attribute (0x18 to 0x1F, bit 2 for HIRES) met on `line`; returns whether the rest of
// the line is bitmap.
static bool ApplyModeAttribute(int number, int line, bool bitmap) {
    if (number & 4) {
        if (bitmap) return true;
        HiresMode = true;
        SelectHiresCharsets();
        // Below the bitmap the line stays text, with the hires character sets.
        return line < HiresLines;
    }
    HiresMode = false;
    SelectTextCharsets();
    return false;
}

// Whether any of a line's 40 bytes is a mode attribute (bits 6 to 3 reading 0011), eight bytes
// at a time: a warp frame asks it of every line.
static bool MaySwitchMode(const uint8_t* bytes) {
    uint64_t found = 0;
    for (int i = 0; i < BytesPerRow; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        const uint64_t v = (word & 0x7878787878787878u) ^ 0x1818181818181818u;
        found |= (v - 0x0101010101010101u) & ~v & 0x8080808080808080u;
    }
    return found != 0;
}

// What drawing `line` does to the mode, without drawing it. The eight lines of a text row read
// the same bytes: once a row is known to hold no mode attribute, `plainTextRow` skips its
// other lines.
static void FollowLineMode(int line, int& plainTextRow) {
    const int row = line >> 3;
    bool bitmap = HiresMode && line < HiresLines;
    if (!bitmap && row == plainTextRow) return;
    const uint8_t* textRow = MemoryImage + TextScreen + BytesPerRow * row;
    const uint8_t* bitmapRow = MemoryImage + HiresScreen + BytesPerRow * line;
    if (!MaySwitchMode(bitmap ? bitmapRow : textRow)) {
        if (!bitmap) plainTextRow = row;
        return;
    }
    for (int column = 0; column < BytesPerRow; ++column) {
        const uint8_t b = bitmap ? bitmapRow[column] : textRow[column];
        if ((b & 0x78) == 0x18) bitmap = ApplyModeAttribute(b & 0x1F, line, bitmap);
    }
}

void DrawScreenLine(int line) {
    uint8_t* out = FrameBuffer + line * ScreenWidth;
    const uint8_t* textRow = MemoryImage + TextScreen + BytesPerRow * (line >> 3);
    const uint8_t* bitmapRow = MemoryImage + HiresScreen + BytesPerRow * line;
    const bool blinkHidden = (FrameCounter & 0x10) == 0;
    int ink = 7, paper = 0;
    bool alternate = false, doubleHeight = false, blink = false;
    bool bitmap = HiresMode && line < HiresLines;
    for (int column = 0; column < BytesPerRow; ++column) {
        const uint8_t b = bitmap ? bitmapRow[column] : textRow[column];
        int pattern = 0;
        if ((b & 0x60) == 0) {
            const int number = b & 0x1F;
            switch (number >> 3) {
            case 0: ink = number & 7; break;
            case 1:
                blink = number & 4;
                // On bitmap cells only the blink bit means anything.
                if (!bitmap) {
                    alternate = number & 1;
                    doubleHeight = number & 2;
                }
                break;
            case 2: paper = number & 7; break;
            default: {
                const bool wasBitmap = bitmap;
                bitmap = ApplyModeAttribute(number, line, bitmap);
                if (wasBitmap && !bitmap) {
                    alternate = false;
                    doubleHeight = false;
                }
                break;
            }
            }
        } else if (bitmap) {
            pattern = b & 0x3F;
        } else {
            const int glyphRow = doubleHeight ? (line >> 1) & 7 : line & 7;
            const uint16_t base = alternate ? AlternateCharset : StandardCharset;
            pattern = MemoryImage[static_cast<uint16_t>(base + 8 * (b & 0x7F) + glyphRow)] & 0x3F;
        }
        if (blink && blinkHidden) pattern = 0;
        const int cellInk = (b & 0x80) ? 7 - ink : ink;
        const int cellPaper = (b & 0x80) ? 7 - paper : paper;
        std::memcpy(out + 6 * column, CellLookup.Cell[cellInk * 512 + cellPaper * 64 + pattern], 6);
    }
}

namespace {
// What a pass over the picture starts from; with the screen memory still, equal states at
// the starts of two passes mean the second pass repeats the first.
struct ModeState {
    bool Hires;
    uint16_t Standard;
    uint16_t Alternate;
    bool operator==(const ModeState&) const = default;
};
} // namespace

static ModeState CurrentModeState() {
    return {HiresMode, StandardCharset, AlternateCharset};
}

// A screen whose mode attributes flip the mode back and forth never repeats a pass exactly;
// after this many passes in one call its picture is shown as it stands.
static constexpr int MaxPassesBeforeRest = 3;

// A mode attribute in the screen's last cell takes effect when the picture wraps to line 0.
static void NotePendingMode() {
    const uint8_t lastCell = MemoryImage[0xBFDF];
    if ((lastCell & 0x60) == 0 && (lastCell & 0x18) == 0x18) PendingMode = lastCell;
}

static void WrapPicture() {
    if (PendingMode == 0) return;
    HiresMode = false;
    SelectTextCharsets();
    if (PendingMode & 0x04) {
        HiresMode = true;
        SelectHiresCharsets();
    }
    PendingMode = 0;
}

FrameDrawing FrameDrawingMode = FrameDrawing::HostPace;

// A paced frame as a host draws it that finishes its passes before the tick.
static void RenderWholeFrame() {
    int line = RenderLine;
    bool passFromTop = line == 0;
    int passes = 0;
    ModeState passStart = CurrentModeState();
    for (;;) {
        DrawScreenLine(line);
        if (++line < ScreenHeight) continue;
        line = 0;
        WrapPicture();
        const ModeState now = CurrentModeState();
        if (passFromTop && (now == passStart || ++passes >= MaxPassesBeforeRest)) break;
        passFromTop = true;
        passStart = now;
    }
    Pacing.WaitTick();
    DrawScreenLine(0);
    RenderLine = 1;
}

// The mode attributes of the lines a one-line frame does not draw act all the same, as in a
// pass ending where the frame's next line starts: a HIRES switch that stays in screen memory for
// only a few frames is seen.
static void FollowUndrawnLines(int line) {
    int plainTextRow = -1;
    for (int l = line; l < ScreenHeight; ++l) FollowLineMode(l, plainTextRow);
    WrapPicture();
    for (int l = 0; l < line; ++l) FollowLineMode(l, plainTextRow);
}

void RenderFrame() {
    ++FrameCounter;
    NotePendingMode();
    if (FrameDrawingMode == FrameDrawing::Whole) {
        RenderWholeFrame();
        return;
    }
    if (FrameDrawingMode == FrameDrawing::OneLine) {
        int line = RenderLine;
        // As a warp frame: the line that wraps the picture is followed by line 0.
        DrawScreenLine(line);
        if (++line == ScreenHeight) {
            WrapPicture();
            DrawScreenLine(0);
            line = 1;
        }
        RenderLine = static_cast<uint8_t>(line);
        FollowUndrawnLines(line);
        Pacing.WaitTick();
        return;
    }

    int line = RenderLine;
    bool checkTick = false;
    bool passFromTop = line == 0;
    int passes = 0;
    ModeState passStart = CurrentModeState();
    for (;;) {
        if (checkTick && Pacing.PollTick()) break;
        DrawScreenLine(line);
        checkTick = true;
        if (++line < ScreenHeight) continue;

        line = 0;
        WrapPicture();
        // Line 0 after the wrap is drawn whatever the tick.
        checkTick = false;
        const ModeState now = CurrentModeState();
        if (passFromTop && (now == passStart || ++passes >= MaxPassesBeforeRest)) {
            // The picture is complete and would only be drawn again the same: show it and
            // give the processor back until the tick.
            Pacing.WaitTick();
        }
        passFromTop = true;
        passStart = now;
    }
    RenderLine = static_cast<uint8_t>(line);
    // A warp frame draws one line where a paced frame draws whole passes.
    if (WarpMode) FollowUndrawnLines(line);
}

// As a fast host would: the rest of the pass is drawn, the picture wraps, and a whole pass
// follows; the renderer is then ready for line 0 as after any wrap.
void DrawWholePicture() {
    NotePendingMode();
    for (int line = RenderLine; line < ScreenHeight; ++line) DrawScreenLine(line);
    WrapPicture();
    for (int line = 0; line < ScreenHeight; ++line) DrawScreenLine(line);
    NotePendingMode();
    WrapPicture();
    RenderLine = 0;
}

// The same picture, with the renderer left exactly as it was: what a warp run shows at wall
// clock intervals must not change what it renders frame by frame.
void PreviewWholePicture() {
    const bool hires = HiresMode;
    const uint8_t pending = PendingMode, line = RenderLine;
    const uint16_t standard = StandardCharset, alternate = AlternateCharset;
    DrawWholePicture();
    HiresMode = hires;
    PendingMode = pending;
    RenderLine = line;
    StandardCharset = standard;
    AlternateCharset = alternate;
}

void RenderAfterTick() {
    Pacing.WaitTick();
    HostTick = 0;
    RenderFrame();
}

void VideoSaveMode(uint8_t* out1) {
    out1[0] = HiresMode ? 1 : 0;
}

void VideoRestoreMode(const uint8_t* in1) {
    HiresMode = in1[0] != 0;
    if (HiresMode) SelectHiresCharsets();
}

void CaptureScreen(uint8_t* out53760) {
    std::memcpy(out53760, FrameBuffer, sizeof FrameBuffer);
}
