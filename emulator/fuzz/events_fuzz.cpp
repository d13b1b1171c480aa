// Any bytes as an events file: the parser refuses or accepts every line without failing, and
// the events it keeps are delivered frame by frame to the keyboard without leaving its tables.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/machine.h"
#include "devices/keyboard.h"
#include "host/event_script.h"
#include "media/tape.h"

// A script's tape commands make files ("N tape new"): they go to a folder of the run's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char folder[] = "/tmp/qv_events_fuzz.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (ParseEventScript(text, "fuzz", error)) {
        // A script names frames up to 999999999: the first ones show the delivery.
        for (uint32_t frame = 1; frame <= 64; ++frame) EventScriptFrame(frame);
        EventScriptFrame(0xFFFFFFFF);
    }
    CloseTape();
    PendingRequests = 0;
    return 0;
}
