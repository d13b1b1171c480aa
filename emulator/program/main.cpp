// quorvane: the whole program is RunQuorvane (program/startup.h), on the desktop's window,
// audio device, terminal, debug adapter, clock, PNG encoder, video encoders, the rewind
// history's zstd and readers of cassette recordings.
#include "board/zstd_packing.h"
#include "host/host_timing.h"
#include "host/sdl_audio.h"
#include "host/sdl_display.h"
#include "host/video_encoder_loader.h"
#include "media/png_screenshot.h"
#include "media/recording_readers.h"
#include "panel/dap_server.h"
#include "panel/tty_terminal.h"
#include "program/startup.h"

int main(int argc, char** argv, char** envp) {
    RunQuorvane(argc, argv, envp,
                {&SdlDisplay, &SdlSoundOutput, &TtyTerminal, DapStart, &MonotonicTiming, BuildPngScreenshot,
                 LoadVideoEncoderModule, &ZstdMomentPacking, &DesktopRecordingReaders});
}
