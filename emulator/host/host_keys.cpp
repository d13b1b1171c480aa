// The host's keys: every key event goes through KeyEvent, which keeps the prefix and the state
// of each key, gives the function keys their work (menu, sound, speed, resets, snapshot, quit,
// screenshot, video recording, monitor) and passes every key on to the Oric's keyboard matrix. KeyEvent runs
// on the emulation's own thread, from the host tick's input pump and from the event script at a frame event.
// Its stores stay single bytes, one word store for the speed and one atomic OR per request, as the signal
// handlers' quit request needs for PendingRequests.
#include "host/host_keys.h"

#include "core/machine.h"
#include "devices/keyboard.h"
#include "host/machine_sound.h"
#include "host/save_states.h"
#include "host/video_recording.h"
#include "media/screenshot.h"
#include "media/settings.h"

bool ExtendedPrefix;
volatile bool MenuActive;
volatile bool MenuAbort;
bool (*KeyInterceptor)(int code, bool down);
void (*MonitorKey)();

namespace {

enum : int {
    CodeF1 = 59,
    CodeF2 = 60,
    CodeF3 = 61,
    CodeF4 = 62,
    CodeF5 = 63,
    CodeF6 = 64,
    CodeF7 = 65,
    CodeF8 = 66,
    CodeF9 = 67,
    CodeF10 = 68,
    CodeF11 = 87,
    CodeF12 = 88,
    CodePause = 119,      // Pause/Break
    CodePrintScreen = 55, // after the prefix; alone it is keypad *
};

constexpr uint32_t MaxCyclesPerFrame = 1998000;

void RequestFromMenu(uint16_t request) {
    RaiseRequest(request);
    if (MenuActive) MenuAbort = true;
}

void HostKey(int code, bool down, bool extended) {
    switch (code) {
    case CodeF1:
        if (down) RequestFromMenu(ReqMenu);
        break;
    case CodeF2:
        if (down) SoundToggle();
        break;
    case CodeF3:
        if (down) RequestVideoRecordingToggle();
        break;
    case CodeF4:
        if (down) {
            const uint64_t doubled = static_cast<uint64_t>(Settings.CyclesPerFrame) * 2;
            const uint32_t speed =
                doubled > MaxCyclesPerFrame ? MaxCyclesPerFrame : static_cast<uint32_t>(doubled);
            __atomic_store_n(&Settings.CyclesPerFrame, speed, __ATOMIC_RELAXED);
        }
        break;
    case CodeF5:
        if (down)
            __atomic_store_n(&Settings.CyclesPerFrame, Settings.NominalCyclesPerFrame, __ATOMIC_RELAXED);
        break;
    case CodeF6:
        if (down) RequestFromMenu(ReqDiskBoot);
        break;
    case CodeF7:
        if (down) RequestFromMenu(ReqWarmReset);
        break;
    case CodeF8:
        if (down) RequestFromMenu(ReqColdReset);
        break;
    case CodeF9:
        if (!down) RequestFromMenu(ReqSnapshotQuit);
        break;
    case CodeF10:
        if (!down) RequestFromMenu(ReqQuit);
        break;
    case CodePrintScreen:
        if (!down && extended) RequestScreenshot(KeyScreenshotFormat);
        break;
    case CodeF12: // desktops often keep Print Screen for themselves
        if (!down) RequestScreenshot(KeyScreenshotFormat);
        break;
    case CodeF11:
    case CodePause:
        if (down && MonitorKey) MonitorKey();
        break;
    default:
        if (!extended && IsSaveStateKey(code)) SaveStateKey(code, down);
        break;
    }
}

} // namespace

void KeyEvent(int code, int press) {
    if (code == 0xE0) {
        ExtendedPrefix = true;
        return;
    }
    // A key the machine saw go down also goes up for it.
    const bool machineHolds = !press && code >= 0 && code <= 255 && KeyStates[code];
    if (KeyInterceptor && !ExtendedPrefix && !machineHolds && KeyInterceptor(code, press != 0)) return;
    const uint8_t state = press ? 1 : 0;
    // Codes outside the callback's byte range reach nothing.
    if (code < 0 || code > 255 || KeyStates[code] == state) {
        ExtendedPrefix = false;
        return;
    }
    KeyStates[code] = state;
    const bool extended = ExtendedPrefix;
    HostKey(code, state != 0, extended);
    KeyboardKey(code, extended, state != 0);
    ExtendedPrefix = false;
}
