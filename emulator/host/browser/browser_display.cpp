// The picture on the page's canvas, keys by position from the page, the Gamepad API for the
// joystick, Alt+Return for full screen. The canvas is as large as the field; the page scales it
// by whole steps with sharp pixels.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/keyboard.h"
#include "devices/video.h"
#include "host/browser/browser_host.h"
#include "host/browser/browser_keymap.h"
#include "host/event_script.h"

namespace {

struct BrowserDisplayState {
    uint32_t Pixels[256 * 256]; // RGBA bytes in memory order, the largest field (cube mode)
    uint8_t Shown[ScreenWidth * ScreenHeight];
    uint32_t ShownPalette[8];
    bool NeedsDrawing;
    bool ReturnTakenByAlt;
    bool Hidden;
};
BrowserDisplayState Page;

// The keys that came from the page since the last pump. Each key changes at most once per
// pump, as the window's keys do; the rest wait for the next pump.
struct PageKey {
    uint8_t Code;
    bool Extended;
    bool Press;
};
constexpr int PageKeyQueueSize = 1024;
PageKey PageKeys[PageKeyQueueSize];
int PageKeyCount;

std::string InputLog;

// The frame event at which the machine pauses itself, for a page that steps through a run.
uint32_t HoldFrame = UINT32_MAX;

EM_JS(void, BrowserPutPicture, (const void* pixels, int width, int height),
      { Module.host.present(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height); });
EM_JS(void, BrowserShowTitle, (const char* title), { Module.host.title(UTF8ToString(title)); });
EM_JS(int, BrowserPaused, (), { return Module.host.paused() ? 1 : 0; });
EM_JS(void, BrowserToggleFullScreen, (), { Module.host.toggleFullScreen(); });

uint32_t Rgba(uint32_t rgb) {
    // Little-endian memory order R, G, B, A.
    return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

bool BrowserOpen(const DisplayOptions&, char*, size_t) {
    Page.NeedsDrawing = true;
    Page.ReturnTakenByAlt = false;
    PageKeyCount = 0;
    return true;
}

void BrowserPresent() {
    const bool changed = std::memcmp(Page.Shown, FrameBuffer, sizeof Page.Shown) != 0 ||
                         std::memcmp(Page.ShownPalette, VideoPalette, sizeof Page.ShownPalette) != 0;
    if (!changed && !Page.NeedsDrawing) return;
    std::memcpy(Page.Shown, FrameBuffer, sizeof Page.Shown);
    std::memcpy(Page.ShownPalette, VideoPalette, sizeof Page.ShownPalette);
    uint32_t palette[8];
    for (int c = 0; c < 8; ++c) palette[c] = Rgba(VideoPalette[c]);
    const int width = VideoField.Width, height = VideoField.Height;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = Page.Pixels + y * width;
        const int line = y - VideoField.PictureY;
        for (int x = 0; x < width; ++x) {
            const int column = x - VideoField.PictureX;
            row[x] = line < 0 || line >= ScreenHeight || column < 0 || column >= ScreenWidth
                         ? palette[0]
                         : palette[FrameBuffer[line * ScreenWidth + column] & 7];
        }
    }
    BrowserPutPicture(Page.Pixels, width, height);
    Page.NeedsDrawing = false;
}

// An events file names a key by its code; the few keys that come after the 0xE0 prefix
// (keypad Enter and /, Print Screen) have no such name and stay comments.
void LogKey(const PageKey& key) {
    char line[64];
    std::snprintf(line, sizeof line, "%s%u key #%u %s\n", key.Extended ? "# extended: " : "", FrameEventCount,
                  key.Code, key.Press ? "down" : "up");
    InputLog += line;
}

void TakePageKeys() {
    bool changed[2][256] = {};
    int delivered = 0;
    while (delivered < PageKeyCount) {
        const PageKey& key = PageKeys[delivered];
        bool& seen = changed[key.Extended][key.Code];
        if (seen) break;
        seen = true;
        LogKey(key);
        QueueHostKey(key.Code, key.Extended, key.Press);
        ++delivered;
    }
    PageKeyCount -= delivered;
    std::memmove(PageKeys, PageKeys + delivered, PageKeyCount * sizeof PageKeys[0]);
}

// The Gamepad API's standard layout: the D-pad (buttons 12 to 15) or the left stick, and the
// four face buttons fire; any other pad by its first two axes and any button. A stick must be
// pushed half way to count.
uint8_t PadState(const EmscriptenGamepadEvent& pad) {
    constexpr double Threshold = 0.5;
    uint8_t held = 0;
    if (pad.numAxes >= 2) {
        if (pad.axis[0] <= -Threshold) held |= ControllerLeft;
        if (pad.axis[0] >= Threshold) held |= ControllerRight;
        if (pad.axis[1] <= -Threshold) held |= ControllerUp;
        if (pad.axis[1] >= Threshold) held |= ControllerDown;
    }
    const bool standard = std::strcmp(pad.mapping, "standard") == 0;
    for (int b = 0; b < pad.numButtons; ++b) {
        if (!pad.digitalButton[b]) continue;
        if (!standard) {
            held |= ControllerFire;
            continue;
        }
        switch (b) {
        case 0:
        case 1:
        case 2:
        case 3: held |= ControllerFire; break;
        case 12: held |= ControllerUp; break;
        case 13: held |= ControllerDown; break;
        case 14: held |= ControllerLeft; break;
        case 15: held |= ControllerRight; break;
        default: break;
        }
    }
    return held;
}

void ReadPads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    // The page's first pad is the first player's, its second the second player's, any further
    // one the first player's again.
    uint8_t held[2] = {ScriptedPads[0], ScriptedPads[1]};
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected)
            held[i == 1 ? 1 : 0] |= PadState(pad);
    }
    ControllerHeld[0] = held[0];
    ControllerHeld[1] = held[1];
}

void BrowserPump() {
    TakePageKeys();
    ReadPads();
}

void BrowserClose() {
    ControllerHeld[0] = ControllerHeld[1] = 0;
}

void BrowserSetTitle(const char* title) {
    BrowserShowTitle(title);
}

void QueuePageKey(const HostKeyCode& code, bool press) {
    if (PageKeyCount == PageKeyQueueSize) {
        // Far more than a burst of typing: the oldest key goes on at once rather than be lost.
        QueueHostKey(PageKeys[0].Code, PageKeys[0].Extended, PageKeys[0].Press);
        std::memmove(PageKeys, PageKeys + 1, (PageKeyQueueSize - 1) * sizeof PageKeys[0]);
        --PageKeyCount;
    }
    PageKeys[PageKeyCount++] = {code.Code, code.Extended, press};
}

// Returns whether the page's own use of the key (scrolling, the browser's F-keys) is stopped.
EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const bool press = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // The Oric ROM repeats a held key itself.
    if (event->repeat) return EM_TRUE;
    if (std::strcmp(event->code, "Enter") == 0) {
        if (press && event->altKey) {
            Page.ReturnTakenByAlt = true;
            BrowserToggleFullScreen();
            return EM_TRUE;
        }
        if (!press && Page.ReturnTakenByAlt) {
            Page.ReturnTakenByAlt = false;
            return EM_TRUE;
        }
    }
    HostKeyCode code;
    if (!HostKeyForKeyCode(event->code, &code)) return EM_FALSE;
    QueuePageKey(code, press);
    return EM_TRUE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    Page.Hidden = event->hidden;
    Page.NeedsDrawing = true;
    return EM_FALSE;
}

} // namespace

// The page scales its canvas itself: the window's look (aspect, scanlines, CRT) is the window's,
// and so is the clipboard's paste.
const DisplayOps BrowserDisplay = {BrowserOpen,     BrowserPresent, BrowserPump, BrowserClose,
                                   BrowserSetTitle, nullptr,        nullptr};

bool BrowserHeld() {
    return Page.Hidden || FrameEventCount >= HoldFrame || BrowserPaused();
}

void BrowserHoldAtFrame(uint32_t frame) {
    HoldFrame = frame == 0 ? UINT32_MAX : frame;
}

void BrowserListen(const char* keyTarget) {
    emscripten_set_keydown_callback(keyTarget, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(keyTarget, nullptr, EM_TRUE, OnKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS)
        Page.Hidden = visibility.hidden;
}

const char* BrowserInputLog() {
    return InputLog.c_str();
}

// The page's own keys (its buttons for the F-keys the browser keeps) and its dropped files.
extern "C" {
EMSCRIPTEN_KEEPALIVE void BrowserKey(const char* keyCode, int press) {
    HostKeyCode code;
    if (HostKeyForKeyCode(keyCode, &code)) QueuePageKey(code, press != 0);
}

EMSCRIPTEN_KEEPALIVE void BrowserDrop(const char* path) {
    DisplayFileDropped(path);
}
}
