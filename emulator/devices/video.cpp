// Placeholder until the renderer is built.
#include "devices/video.h"

#include <cstring>

#include "devices/host_timing.h"

bool HiresMode;
uint8_t FrameBuffer[ScreenWidth * ScreenHeight];

void VideoInit() {}
void RenderFrame() {
    while (!PollHostTick()) {
    }
}
void RenderAfterTick() {
    WaitHostTick();
    HostTick = 0;
    RenderFrame();
}
void VideoSaveMode(uint8_t* out1) { out1[0] = HiresMode ? 1 : 0; }
void VideoRestoreMode(const uint8_t* in1) { HiresMode = in1[0] != 0; }
void CaptureScreen(uint8_t* out53760) { std::memcpy(out53760, FrameBuffer, sizeof FrameBuffer); }
void VideoTextMode() {}
