#include "host/display.h"

#include <cstring>

#include "core/cpu.h"
#include "host/event_recording.h"
#include "host/host_keys.h"
#include "host/save_states.h"

uint32_t DisplayPresents;
DisplayOptions DisplaySettings;

static const DisplayOps* ActiveDisplay;

bool DisplayOpen(const DisplayOps& ops, const DisplayOptions& options, char* error, size_t errorSize) {
    DisplayClose();
    if (!ops.Open(options, error, errorSize)) return false;
    ActiveDisplay = &ops;
    return true;
}

void DisplayPresent() {
    if (!ActiveDisplay) return;
    ActiveDisplay->Present();
    ++DisplayPresents;
}

// The host's keys reach the machine here, and the recording of the run, when there is one,
// with them (the monitor's typing in the window, which the replay would not meet, aside).
static bool RecordingPrefix;
static void DeliverHostKey(int code, int press) {
    if (code == 0xE0) {
        RecordingPrefix = true;
    } else {
        if (!KeyInterceptor && !IsSaveStateKey(code))
            RecordHostKey(static_cast<uint16_t>(code | (RecordingPrefix ? 0x100 : 0)), press != 0);
        RecordingPrefix = false;
    }
    KeyEvent(code, press);
}

void DisplayPumpEvents() {
    if (ActiveDisplay) ActiveDisplay->Pump();
    DeliverQueuedKeys(DeliverHostKey);
}

void DisplayClose() {
    if (!ActiveDisplay) return;
    ActiveDisplay->Close();
    ActiveDisplay = nullptr;
    ClearQueuedKeys();
}

bool DisplayIsOpen() {
    return ActiveDisplay != nullptr;
}

void DisplaySetTitle(const char* title) {
    if (ActiveDisplay) ActiveDisplay->SetTitle(title);
}

void DisplaySetLook(const PictureLook& look) {
    DisplaySettings.Look = look;
    if (ActiveDisplay && ActiveDisplay->SetLook) ActiveDisplay->SetLook(look);
}

bool DisplayHasLook() {
    return ActiveDisplay && ActiveDisplay->SetLook;
}

bool DisplayCanPaste() {
    return ActiveDisplay && ActiveDisplay->PasteClipboard;
}

void DisplayPasteClipboard() {
    if (DisplayCanPaste()) ActiveDisplay->PasteClipboard();
}

static std::string DroppedFile;
static bool FileWasDropped;

void DisplayFileDropped(const char* path) {
    DroppedFile = path;
    FileWasDropped = true;
    RaiseRequest(ReqLeaveRun);
}

bool TakeDroppedFile(std::string& path) {
    if (!FileWasDropped) return false;
    path = DroppedFile;
    FileWasDropped = false;
    return true;
}

namespace {
struct QueuedKey {
    uint8_t Code;
    bool Extended;
    bool Press;
};
} // namespace

// Far more than a burst of typing fills between two pumps; when it is full the oldest key is
// delivered at once rather than lost, so no key is ever left stuck down.
static constexpr int KeyQueueSize = 1024;
static QueuedKey KeyQueue[KeyQueueSize];
static int KeyQueueHead;
static int KeyQueueCount;

static void DeliverKey(const QueuedKey& key, void (*deliver)(int, int)) {
    if (key.Extended) deliver(0xE0, key.Press);
    deliver(key.Code, key.Press);
}

void QueueHostKey(int code, bool extended, bool press) {
    if (KeyQueueCount == KeyQueueSize) {
        DeliverKey(KeyQueue[KeyQueueHead], DeliverHostKey);
        KeyQueueHead = (KeyQueueHead + 1) % KeyQueueSize;
        --KeyQueueCount;
    }
    KeyQueue[(KeyQueueHead + KeyQueueCount) % KeyQueueSize] = {static_cast<uint8_t>(code), extended, press};
    ++KeyQueueCount;
}

void DeliverQueuedKeys(void (*deliver)(int code, int press)) {
    // Delivery stops at the first key that has already changed in this pump, keeping the
    // order of all later keys (Shift before the letter it shifts).
    bool changed[2][256] = {};
    while (KeyQueueCount > 0) {
        const QueuedKey& key = KeyQueue[KeyQueueHead];
        bool& seen = changed[key.Extended][key.Code];
        if (seen) break;
        seen = true;
        DeliverKey(key, deliver);
        KeyQueueHead = (KeyQueueHead + 1) % KeyQueueSize;
        --KeyQueueCount;
    }
}

void ClearQueuedKeys() {
    KeyQueueHead = 0;
    KeyQueueCount = 0;
}
