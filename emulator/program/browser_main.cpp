// quorvane in a web page: the page's script starts the program with a command line, as a
// shell would (quorvane game.tap), in a working folder that the page fills with its files;
// everything from there on is the desktop program's own start-up and run loop, on the page's
// canvas, Web Audio and tick (host/browser) in place of the desktop's window, audio device and
// clock. The page has no terminal (the monitor opens over the picture), no debug adapter, no
// PNG encoder (its screenshots are bitmaps) and no video encoders (a recording is refused).
// The functions below are what the page may ask of the machine.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "core/machine.h"
#include "core/pacing.h"
#include "host/browser/browser_host.h"
#include "host/event_script.h"
#include "panel/monitor.h"
#include "program/startup.h"

extern char** environ;

namespace {

EM_JS(char*, PageKeyTarget, (), { return allocateUTF8(Module.host.keyTarget); });

// No terminal and no debug adapter: a page has neither standard streams nor sockets to listen
// on. Nor libpng and FFmpeg: screenshots are bitmaps, and there is no video recording.
// No rewind history: the page has no zstd. Nor libsndfile and zlib: a WAV or CSW tape is
// refused with a line.
const HostParts PageParts = {
    &BrowserDisplay, &BrowserSoundOutput, nullptr, nullptr, &BrowserTiming, nullptr, nullptr, nullptr,
    nullptr};

} // namespace

extern "C" {

// The number of frame events so far (50 a second of the machine's time).
EMSCRIPTEN_KEEPALIVE uint32_t BrowserFrame() {
    return FrameEventCount;
}

// The machine stands once the frame event `frame` has drawn its picture; 0 lets it run on.
EMSCRIPTEN_KEEPALIVE void BrowserHoldAt(uint32_t frame) {
    BrowserHoldAtFrame(frame);
}

// The 64 KiB of RAM as the processor's own memory, without the ROM slots.
EMSCRIPTEN_KEEPALIVE const uint8_t* BrowserRam() {
    return MemoryImage;
}

EMSCRIPTEN_KEEPALIVE void BrowserSetWarp(int on) {
    WarpMode = on != 0;
}

EMSCRIPTEN_KEEPALIVE const char* BrowserKeysAsEvents() {
    return BrowserInputLog();
}

// Writes the snapshot file (the Dump format with its trailer, as F9 writes it) at the next
// instruction boundary, and the machine goes on: the monitor's own save, run without a prompt.
EMSCRIPTEN_KEEPALIVE void BrowserSaveSnapshot(const char* name) {
    MonitorQueue(std::string("save ") + name);
    MonitorQueue("g");
    MonitorRequestStop();
}
}

int main(int argc, char** argv) {
    char* target = PageKeyTarget();
    BrowserListen(target);
    RunQuorvane(argc, argv, environ, PageParts);
}
