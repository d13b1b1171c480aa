// Start-up in its fixed order: the settings and the command line, the host's devices, the
// machine reset or resumed, then the processor for good; and the host requests the run loop
// serves between two instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cpu.h"

struct DisplayOps;
struct SoundOutputOps;
struct TerminalOps;
struct HostTimingOps;
struct VideoEncoderOps;
struct MomentPackingOps;
struct RecordingReadersOps;

// The parts of the computer quorvane runs on that differ from one host to another, named by
// the host's entry point: the desktop's SDL window and audio, its terminal, its debug adapter,
// the monotonic clock, its PNG encoder, its video encoders, the rewind history's zstd and its
// readers of cassette recordings (program/main.cpp); the page's canvas, Web Audio and tick
// (program/browser_main.cpp).
struct HostParts {
    const DisplayOps* Window;          // opened unless the run is headless
    const SoundOutputOps* AudioDevice; // opened unless the run is headless
    const TerminalOps* Terminal;       // the monitor's; null: the monitor has the overlay alone
    // Starts the debug adapter that --dap asks for (DapStart); null: --dap is refused.
    bool (*DebugAdapterStart)(const char* where, std::string& error);
    const HostTimingOps* Timing;
    // Encodes a screenshot as PNG (BuildPngScreenshot); null: every screenshot is a bitmap.
    size_t (*PngScreenshot)(const uint8_t* pixels, uint8_t* out, size_t capacity);
    // Loads the video recordings' encoders (LoadVideoEncoderModule); null: no recording starts.
    const VideoEncoderOps* (*VideoEncoders)(std::string& error);
    // Packs the rewind history's moments (ZstdMomentPacking); null: no history is kept.
    const MomentPackingOps* MomentPacking;
    // Reads WAV and CSW tapes (DesktopRecordingReaders); null: such a tape is refused.
    const RecordingReadersOps* Recordings;
};

// The whole program: configuration, host devices, then the processor for good.
[[noreturn]] void RunQuorvane(int argc, char** argv, char** envp, const HostParts& host);

// The run loop's request handler (RequestHandler): one request a call, in a fixed order (warm
// reset, cold reset, disk boot, snapshot and quit, menu, quit, screenshot).
ServiceResult ServiceRequests();

// How long the snapshot key waits, at most, for a disk command to finish.
inline constexpr uint32_t SnapshotWaitFrames = 50;
