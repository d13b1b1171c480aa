// The host's picture and keyboard: a window or a headless twin behind one interface. Each host
// has its own window (the desktop's SDL2 window, host/sdl_display; the browser's canvas,
// host/browser) and the program's entry point hands it to start-up, which opens it after
// VideoInit; the host tick presents the frame buffer and pumps the input events, and leaving
// the program closes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/picture_look.h"

struct DisplayOptions {
    int Scale = 3;           // whole-number magnification of the field in the window
    bool FullScreen = false; // start full screen (Alt+Return switches at run time)
    bool Headless = false;   // no window: nothing shown, no input from the host
    PictureLook Look = {};   // aspect, scaling, scanlines and CRT look of the window
};

// The window's own quorvane.ini keys (Settings.WindowScale, Settings.FullScreen, the look's
// keys) and command-line choices, handed to DisplayOpen.
extern DisplayOptions DisplaySettings;

// One host layer; Open fills `error` with a one-line reason when it fails.
struct DisplayOps {
    bool (*Open)(const DisplayOptions& options, char* error, size_t errorSize);
    void (*Present)();
    void (*Pump)();
    void (*Close)();
    void (*SetTitle)(const char* title);
    // Null where the display has no look of its own (headless, the browser's page).
    void (*SetLook)(const PictureLook& look);
    // Types the host clipboard's text into the Oric (host/paste.h); null without a clipboard.
    void (*PasteClipboard)();
};
extern const DisplayOps HeadlessDisplay;

// Closes the display open before, then opens `ops` (HeadlessDisplay for a run without a window).
bool DisplayOpen(const DisplayOps& ops, const DisplayOptions& options, char* error, size_t errorSize);
// Shows FrameBuffer with VideoPalette in VideoField; does nothing while no display is open.
void DisplayPresent();
// Reads the host's input events and delivers the keys that are due to KeyEvent.
void DisplayPumpEvents();
void DisplayClose();
bool DisplayIsOpen();
// The window's title; a headless display has none.
void DisplaySetTitle(const char* title);
// Changes the look at run time (the F1 menu); DisplaySettings.Look keeps it, also for a
// display opened later. The next present draws with it.
void DisplaySetLook(const PictureLook& look);
// Whether the open display draws a look (a window) and has a clipboard to paste from.
bool DisplayHasLook();
bool DisplayCanPaste();
// Ctrl+Shift+V and the menu's paste: the clipboard's text typed into the Oric.
void DisplayPasteClipboard();

// A file dropped onto the window. The host layer (SDL's drop event, the events script's "drop")
// hands it here and raises ReqLeaveRun; the run loop takes it at the next instruction boundary,
// outside the pump, where mounting and resetting are safe. A second drop before then replaces
// the first.
void DisplayFileDropped(const char* path);
// The file dropped since the last call, if any.
bool TakeDroppedFile(std::string& path);

// Presents that reached an open display since the program started.
extern uint32_t DisplayPresents;

// Keys reach KeyEvent through a queue: each key changes at most once per pump, so a press
// and release that arrive within one 20 ms pump (typed by a program, or a very quick
// tap) still leave the key down for a whole emulated frame, and keyboard scans see it.
// `extended` sends the 0xE0 prefix before the code.
void QueueHostKey(int code, bool extended, bool press);
void DeliverQueuedKeys(void (*deliver)(int code, int press));
void ClearQueuedKeys();
