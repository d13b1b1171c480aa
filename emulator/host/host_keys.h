// The host's keys: the key events of the window (or of the events script) in PC set-1 codes, the
// work of the function keys (F1 menu, F2 sound, F4/F5 speed, F6 to F10 requests, F11 monitor,
// F12 and Print Screen screenshots), then the Oric's keyboard matrix.
#pragma once

#include <cstdint>

extern bool ExtendedPrefix;
// Set while the menu runs: a request key then also ends the menu (MenuAbort).
extern volatile bool MenuActive;
extern volatile bool MenuAbort;

// While set, every key goes to it first; a key it answers true for reaches neither the machine
// nor the host keys (the monitor's command line in the window).
extern bool (*KeyInterceptor)(int code, bool down);

// What F11 and Pause/Break do: the monitor's stop, once the program has a monitor.
extern void (*MonitorKey)();

// code: PC set-1 make code (1 to 88), a Linux extended code (96 and up) or the prefix 0xE0.
void KeyEvent(int code, int press);

// A key of the host's keyboard as the Oric keyboard sees it, what each host's key map gives.
struct HostKeyCode {
    uint8_t Code;  // PC set-1 make code (1 to 88) or raw-keyboard extended code (96 and up)
    bool Extended; // sent after the 0xE0 prefix
};
