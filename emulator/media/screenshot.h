// Screenshots: the emulated picture, exact pixels, as an uncompressed 8-bit Windows bitmap
// "Screen%d.bmp" or a PNG "Screen%d.png" in the current directory, written without stopping
// the emulation. F12 and Print Screen write the format of ScreenshotFormat= (PNG unless it says
// bmp); the events file's "screenshot" writes a bitmap unless its line names png. A host
// without a PNG encoder (the browser's page) writes bitmaps only.
#pragma once

#include <cstddef>
#include <cstdint>

// The picture is the renderer's frame buffer: 240 x 224 colour numbers.
inline constexpr int ScreenshotWidth = 240;
inline constexpr int ScreenshotHeight = 224;
inline constexpr int ScreenshotFileSize = 54838;
inline constexpr int ScreenshotPixelOffset = 1078;
inline constexpr int ScreenshotMaxNumber = 99;

// The file always carries the eight Oric colours as red, green, blue, also when the window
// shows greys.
inline constexpr uint8_t ScreenshotColours[8][3] = {{0, 0, 0},     {255, 0, 0},    {0, 255, 0},
                                                    {255, 255, 0}, {0, 0, 255},    {255, 0, 255},
                                                    {0, 255, 255}, {255, 255, 255}};

enum class ScreenshotFormat : uint8_t { Bmp = 1, Png = 2 };

// What the screenshot keys write; set by "ScreenshotFormat=" in quorvane.ini.
extern ScreenshotFormat KeyScreenshotFormat;

// Takes one quorvane.ini line: "ScreenshotFormat=png" or "=bmp" (any case); another value
// changes nothing. Returns whether the line was that key.
bool ReadScreenshotSetting(const char* line);

// Lays out the whole bitmap file for a captured picture (240 x 224 colour numbers, top row first).
void BuildScreenshot(const uint8_t* pixels53760, uint8_t* out54838);

// Encodes the picture as PNG into out, which holds capacity bytes, and returns the size, or 0
// when it does not fit or the encoder fails. Start-up sets it to the host's encoder (the
// desktop's BuildPngScreenshot, media/png_screenshot.h); null where the host has none (the
// browser's page), and a PNG asked for is then written as the bitmap.
extern size_t (*PngScreenshotEncoder)(const uint8_t* pixels53760, uint8_t* out, size_t capacity);

// Writes the picture under the first free number from 1 to 99, a number being free when
// neither Screen<n>.bmp nor Screen<n>.png exists, so the files of both formats sort in the
// order they were taken. Returns the number; returns 0 and leaves no file behind when all are
// taken or the file cannot be written.
int TakeScreenshot(const uint8_t* pixels53760, ScreenshotFormat format = ScreenshotFormat::Bmp);

// Raises the screenshot request for a file of that format. Formats asked for before the
// request is served each get their file.
void RequestScreenshot(ScreenshotFormat format);

// Serves the screenshot request with this picture: one file for each format asked for (a
// bitmap when the request was raised without a format), then forgets them.
void TakeRequestedScreenshots(const uint8_t* pixels53760);
