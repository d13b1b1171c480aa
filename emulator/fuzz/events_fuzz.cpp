// Any bytes as an events file: the parser refuses or accepts every line without failing, and
// the events it keeps are delivered frame by frame to the keyboard without leaving its tables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/machine.h"
#include "devices/keyboard.h"
#include "host/event_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (ParseEventScript(text, "fuzz", error)) {
        // A script names frames up to 999999999: the first ones show the delivery.
        for (uint32_t frame = 1; frame <= 64; ++frame) EventScriptFrame(frame);
        EventScriptFrame(0xFFFFFFFF);
    }
    PendingRequests = 0;
    return 0;
}
