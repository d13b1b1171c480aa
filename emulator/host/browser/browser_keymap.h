// The page's keys as the Oric keyboard sees them. KeyboardEvent.code names the key's position,
// not its letter, so the Oric layout is the same whatever layout the visitor's keyboard has.
#pragma once

#include "host/host_keys.h"

// False for a key that means nothing to the emulated machine or the emulator.
bool HostKeyForKeyCode(const char* code, HostKeyCode* out);
