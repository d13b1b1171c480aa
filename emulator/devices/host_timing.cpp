// Placeholder until host timing is built: a plain monotonic-clock tick.
#include "devices/host_timing.h"

#include <chrono>
#include <thread>

volatile uint8_t HostTick;
bool WarpMode;

static std::chrono::steady_clock::time_point NextTick = std::chrono::steady_clock::now();

void TimingStart() { NextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(20); }
void TimingStop() {}

bool PollHostTick() {
    if (WarpMode || std::chrono::steady_clock::now() >= NextTick) {
        NextTick += std::chrono::milliseconds(20);
        HostTick = 1;
    }
    return HostTick != 0;
}

void WaitHostTick() {
    if (!WarpMode) std::this_thread::sleep_until(NextTick);
    PollHostTick();
}
