// Frame pacing and presenting without the processor: FrameEvent's drawing and tick on a
// still text screen, in a window (or headless), paced or in warp.
//   pacing_bench [--headless] [--warp] [--changing] [--seconds N] [--scale N] [--look LINE]...
// --changing writes one screen byte per frame, so every present uploads a new picture.
// Prints the frames run, frames per second, and the share of one core used.
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "core/pacing.h"
#include "devices/video.h"
#include "host/display.h"
#include "host/host_timing.h"
#include "host/sdl_display.h"
#include "media/settings.h"

static double Seconds(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int main(int argc, char** argv) {
    DisplayOptions options;
    double seconds = 10;
    bool changing = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless"))
            options.Headless = true;
        else if (!std::strcmp(argv[i], "--warp"))
            WarpMode = true;
        else if (!std::strcmp(argv[i], "--changing"))
            changing = true;
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
            options.Scale = std::atoi(argv[++i]);
        // A look key as quorvane.ini has it: --look PixelAspect=tv --look CrtLook=yes
        else if (!std::strcmp(argv[i], "--look") && i + 1 < argc &&
                 ReadLookSetting(argv[i + 1], options.Look))
            ++i;
        else {
            std::fprintf(stderr, "usage: pacing_bench [--headless] [--warp] [--changing] [--seconds N] "
                                 "[--scale N] [--look KEY=VALUE]\n");
            return 2;
        }
    }
    for (int a = 0xB400; a < 0xBB80; ++a) MemoryImage[a] = static_cast<uint8_t>(a * 7);
    for (int i = 0; i < 28 * 40; ++i) MemoryImage[0xBB80 + i] = static_cast<uint8_t>(0x20 + i % 90);
    for (int row = 0; row < 28; row += 3)
        MemoryImage[0xBB80 + 40 * row] = static_cast<uint8_t>(0x10 + row % 8);

    VideoInit(Settings.Monochrome, Settings.CubeMode);
    char error[256];
    if (!DisplayOpen(options.Headless ? HeadlessDisplay : SdlDisplay, options, error, sizeof error)) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    TimingStart(MonotonicTiming);
    const double wallStart = Seconds(CLOCK_MONOTONIC);
    const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    uint64_t frames = 0;
    double wall = 0;
    while (wall < seconds && !(PendingRequests & ReqQuit)) {
        if (changing) ++MemoryImage[0xBB81 + frames % (28 * 40 - 1)];
        RenderFrame();
        HostTick = 0;
        ++frames;
        if ((frames & 63) == 0 || !WarpMode) wall = Seconds(CLOCK_MONOTONIC) - wallStart;
    }
    wall = Seconds(CLOCK_MONOTONIC) - wallStart;
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    TimingStop();
    const uint32_t presents = DisplayPresents;
    DisplayClose();
    std::printf(
        "%s%s: %llu frames in %.2f s (%.1f frames/s, %.1f x real time), %u presents, %.1f %% of one core\n",
        options.Headless ? "headless" : "window", WarpMode ? " warp" : "",
        static_cast<unsigned long long>(frames), wall, static_cast<double>(frames) / wall,
        static_cast<double>(frames) / wall / 50.0, presents, 100.0 * cpu / wall);
    return 0;
}
