// The window's keys as the Oric keyboard sees them. SDL scancodes are USB usage ids, that is
// key positions, so the Oric layout is the same whatever layout the host keyboard has.
#pragma once

#include "host/host_keys.h"

// False for a key that means nothing to the emulated machine or the emulator.
bool HostKeyForScancode(int scancode, HostKeyCode* out);
