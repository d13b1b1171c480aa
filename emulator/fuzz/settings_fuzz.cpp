// Any bytes as quorvane.ini: the reader never fails and never writes past a field.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "media/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    Settings = SettingsRecord{};
    ReadSettingsStream(file);
    std::fclose(file);
    return 0;
}
