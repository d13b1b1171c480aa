// The desktop's host parts, as program/main.cpp hands them to RunQuorvane, for the tests that
// run the whole program in a child process of their own.
#pragma once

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

namespace quorvane_test {

inline const HostParts DesktopHost = {&SdlDisplay,
                                      &SdlSoundOutput,
                                      &TtyTerminal,
                                      DapStart,
                                      &MonotonicTiming,
                                      BuildPngScreenshot,
                                      LoadVideoEncoderModule,
                                      &ZstdMomentPacking,
                                      &DesktopRecordingReaders};

} // namespace quorvane_test
