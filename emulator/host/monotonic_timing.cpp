// The desktop's tick: the monotonic clock, slept on with clock_nanosleep between two ticks.
#include <signal.h>
#include <time.h>

#include <cerrno>

#include "core/machine.h"
#include "host/display.h"
#include "host/host_timing.h"

namespace {

// Monotonic time of the next tick, in nanoseconds.
int64_t NextTick;
// Whether the picture has been shown since the last tick; a host too slow to finish a
// steady picture between two ticks still gets one shown at every tick.
bool PresentedSinceTick;

int64_t MonotonicNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Ctrl-C and a plain kill end the run as F10 does, through the quit request: the recording is
// finished, the window closed, the exit status F10's. The handler stays for one signal only,
// so a second one ends a machine that does not get to the request at once.
constexpr int QuitSignals[] = {SIGINT, SIGTERM};
struct sigaction SavedQuitActions[2];
bool QuitActionsSaved[2];

void QuitHandler(int) {
    RaiseRequest(ReqQuit);
}

void Start() {
    NextTick = MonotonicNow() + HostTickNanoseconds;
    PresentedSinceTick = false;
    struct sigaction quit = {};
    quit.sa_handler = QuitHandler;
    quit.sa_flags = SA_RESETHAND;
    sigemptyset(&quit.sa_mask);
    for (int i = 0; i < 2; ++i)
        QuitActionsSaved[i] = sigaction(QuitSignals[i], &quit, &SavedQuitActions[i]) == 0;
}

void Stop() {
    for (int i = 0; i < 2; ++i) {
        if (QuitActionsSaved[i]) sigaction(QuitSignals[i], &SavedQuitActions[i], nullptr);
        QuitActionsSaved[i] = false;
    }
}

void DoTick(int64_t now) {
    // Ticks missed by a slow (or stopped) host are merged into this one: the emulation runs
    // slower and does not catch up later.
    int64_t ticks = 1;
    NextTick += HostTickNanoseconds;
    if (NextTick <= now) {
        // The next tick stays on the 20 ms grid, so no part of a period is lost either.
        const int64_t missed = (now - NextTick) / HostTickNanoseconds + 1;
        ticks += missed;
        NextTick += missed * HostTickNanoseconds;
    }
    HostTickWork(ticks, PresentedSinceTick);
    PresentedSinceTick = false;
}

bool PollTick() {
    if (HostTick) return true;
    const int64_t now = MonotonicNow();
    if (now >= NextTick)
        DoTick(now);
    else if (WarpMode)
        HostTick = 1;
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
    const timespec until = {static_cast<time_t>(NextTick / 1000000000),
                            static_cast<long>(NextTick % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    DoTick(MonotonicNow());
}

} // namespace

const HostTimingOps MonotonicTiming = {Start, Stop, PollTick, WaitTick};
