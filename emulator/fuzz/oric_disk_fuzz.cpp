// Any bytes as an old ORICDISK image: its counts are checked against its size before a sector is
// read; an image read goes back into the old format unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "media/oric_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image, old;
    std::string problem;
    OricDiskGeometry g;
    if (!OricDiskToMfmDisk(data, size, image, problem) || !ReadOricDiskGeometry(data, size, g, problem))
        return 0;
    if (!MfmDiskToOricDisk(image.data(), image.size(), g.Sectors, old, problem)) std::abort();
    const size_t sectors = old.size() - OricDiskHeaderSize;
    if (std::memcmp(old.data() + OricDiskHeaderSize, data + OricDiskHeaderSize, sectors) != 0) std::abort();
    return 0;
}
