// One line telling the user what a key did (a state saved or loaded, the rewind): over the
// bottom of the picture in the window for a few seconds, never in the machine's own picture (a
// screenshot or a rewind never shows it); on a headless run in the listing file. The window's
// line goes to the listing file too.
#pragma once

#include <cstdint>
#include <string>

void ShowMessageLine(const std::string& text);

// For the window: whether the line is to be drawn now, and whether that changed since the last
// call (the picture must then be drawn again even when the machine's is unchanged).
bool MessageLineShown();
bool MessageLineChanged();
const std::string& MessageLineText();

// Draws the line into a picture of width x height pixels of 32 bits (pitch in bytes), over its
// bottom rows: the firmware's 6 x 8 font, white on a black band, cut to what fits.
void DrawMessageLine(uint8_t* pixels, int pitch, int width, int height);
