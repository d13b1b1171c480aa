// The desktop's PNG encoder for screenshots, through libpng, in a library of its own
// (qv_media_png) that only the desktop links; start-up hands it to the screenshots as
// PngScreenshotEncoder (media/screenshot.h).
#pragma once

#include <cstddef>
#include <cstdint>

// Encodes the picture as an indexed PNG of the eight Oric colours, 4 bits a pixel, into out,
// which holds capacity bytes; returns the size, or 0 when it does not fit or the encoder fails.
size_t BuildPngScreenshot(const uint8_t* pixels53760, uint8_t* out, size_t capacity);
