// The window's keys as the Oric keyboard sees them. SDL scancodes are USB usage ids, that is
// key positions, so the Oric layout is the same whatever layout the host keyboard has.
#pragma once

#include <cstdint>

struct HostKeyCode {
    uint8_t Code;  // PC set-1 make code (1 to 88) or raw-keyboard extended code (96 and up)
    bool Extended; // sent after the 0xE0 prefix
};

// False for a key that means nothing to the emulated machine or the emulator.
bool HostKeyForScancode(int scancode, HostKeyCode* out);
