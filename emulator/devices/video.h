// The Oric's picture: text and hires screens with serial attributes, drawn line by line
// into a 240 x 224 frame buffer of colour numbers that the host layer presents. A frame draws
// lines until the host's tick comes (core/pacing).
#pragma once

#include <cstdint>

inline constexpr int ScreenWidth = 240;
inline constexpr int ScreenHeight = 224;

extern bool HiresMode;
extern uint8_t FrameBuffer[ScreenWidth * ScreenHeight];

// Renderer state, shared with the menu (which saves and restores the character sets).
extern uint8_t RenderLine;
extern uint8_t PendingMode;
extern uint8_t FrameCounter;
extern uint16_t StandardCharset;
extern uint16_t AlternateCharset;

// The six pixels of a cell for entry ink * 512 + paper * 64 + pattern (bit 5 leftmost).
struct CellLookupTable {
    uint8_t Cell[4096][6];
};
extern const CellLookupTable CellLookup;

// The eight colours as 0x00RRGGBB, colour or the greys of monochrome; set by VideoInit.
extern uint32_t VideoPalette[8];

// The area the host shows and where the picture sits in it: the picture alone, or in
// cube mode the 256 x 256 field with the picture 8 pixels from the left and 16 from the top.
struct VideoFieldRecord {
    int Width;
    int Height;
    int PictureX;
    int PictureY;
};
extern VideoFieldRecord VideoField;

// How a frame draws the picture. HostPace: as far as the host's time allows, which is whole
// passes until the tick on a paced run and one line on a --warp run. The other two draw the same
// at any speed, so that a recorded run replays to the same picture paced or not: Whole as a
// paced frame on a fast host does (the rest of the pass, whole passes until the mode is steady,
// the tick, then line 0), OneLine as a --warp frame does.
enum class FrameDrawing : uint8_t { HostPace, Whole, OneLine };
extern FrameDrawing FrameDrawingMode;

// The palette (colour, or the greys of a monochrome monitor) and the field (the picture alone,
// or in cube mode the 256 x 256 field).
void VideoInit(bool monochrome, bool cubeMode);
void RenderFrame();
void RenderAfterTick();
void VideoSaveMode(uint8_t* out1);
void VideoRestoreMode(const uint8_t* in1);
void CaptureScreen(uint8_t* out53760);

// Draws picture line `line` (0 to 223) with the mode state in force, which a mode attribute
// in the line may change; RenderFrame's loops are made of it.
void DrawScreenLine(int line);

// Ends the current pass at once: its remaining lines are drawn, the picture wraps (taking up
// a pending mode) and every line is drawn again from the screen memory as it stands. A warp run draws one
// line a frame, so its presents and screenshots would otherwise show a picture made over 224 frames.
void DrawWholePicture();
// The same picture for the host to show, leaving the renderer's own state as it was.
void PreviewWholePicture();
