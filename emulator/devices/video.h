// The Oric's picture: text and hires screens with serial attributes, drawn line by line
// into a 240 x 224 frame buffer of colour numbers that the host layer presents.
#pragma once

#include <cstdint>

inline constexpr int ScreenWidth = 240;
inline constexpr int ScreenHeight = 224;

extern bool HiresMode;
extern uint8_t FrameBuffer[ScreenWidth * ScreenHeight];

void VideoInit();
void RenderFrame();
void RenderAfterTick();
void VideoSaveMode(uint8_t* out1);
void VideoRestoreMode(const uint8_t* in1);
void CaptureScreen(uint8_t* out53760);
void VideoTextMode();
