// The 20 ms host tick in the browser. The page's thread must go back to the browser to get its
// input, draw and play, so where the desktop sleeps until the tick this one yields to the
// browser (Asyncify unwinds the machine's stack and rewinds it when the time has come) and
// takes the page's events at the tick, as the desktop takes its window's. While the page is
// hidden, or paused, the machine stands still and no ticks are counted.
#include <emscripten.h>

#include "devices/video.h"
#include "host/browser/browser_host.h"
#include "host/display.h"
#include "host/host_timing.h"

namespace {

constexpr double TickMilliseconds = HostTickNanoseconds / 1e6;

// Page time of the next tick, in milliseconds.
double NextTick;
bool PresentedSinceTick;

// The browser's turn: its events, drawing and sound run, then the machine goes on. A turn of
// zero milliseconds takes a message round trip, not a timer, which browsers hold back to 4 ms.
// clang-format off
EM_ASYNC_JS(void, YieldToBrowser, (double milliseconds), {
    if (milliseconds > 0) {
        await new Promise(resolve => setTimeout(resolve, milliseconds));
    } else {
        await new Promise(resolve => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
        });
    }
});
// clang-format on

// Stands while the page is hidden or paused; the ticks of that time are not the machine's.
void StandWhileHeld() {
    if (!BrowserHeld()) return;
    if (WarpMode) PreviewWholePicture();
    DisplayPresent();
    while (BrowserHeld()) YieldToBrowser(50);
    NextTick = emscripten_get_now() + TickMilliseconds;
}

void DoTick(double now) {
    // Ticks missed by a slow (or stopped) host are merged into this one: the emulation runs
    // slower and does not catch up later.
    int64_t ticks = 1;
    NextTick += TickMilliseconds;
    if (NextTick <= now) {
        const int64_t missed = static_cast<int64_t>((now - NextTick) / TickMilliseconds) + 1;
        ticks += missed;
        NextTick += missed * TickMilliseconds;
    }
    HostTickWork(ticks, PresentedSinceTick);
    PresentedSinceTick = false;
}

void Start() {
    NextTick = emscripten_get_now() + TickMilliseconds;
    PresentedSinceTick = false;
}

void Stop() {}

bool PollTick() {
    if (HostTick) return true;
    // A warp run checks at every frame, so it stops at the very frame asked for.
    if (WarpMode) StandWhileHeld();
    const double now = emscripten_get_now();
    if (now >= NextTick) {
        // A warp run still goes back to the browser at every tick of the wall clock, so the
        // page stays alive.
        if (WarpMode) {
            YieldToBrowser(0);
            StandWhileHeld();
        }
        DoTick(emscripten_get_now());
    } else if (WarpMode) {
        HostTick = 1;
    }
    return HostTick != 0;
}

void WaitTick() {
    if (HostTick) return;
    if (WarpMode) {
        PollTick();
        return;
    }
    DisplayPresent();
    PresentedSinceTick = true;
    const double wait = NextTick - emscripten_get_now();
    YieldToBrowser(wait > 0 ? wait : 0);
    StandWhileHeld();
    DoTick(emscripten_get_now());
}

} // namespace

const HostTimingOps BrowserTiming = {Start, Stop, PollTick, WaitTick};
