// Any bytes as an HFE image: the header, the track table, version 3's opcodes and the cells'
// decoding stay inside the file; an image read converts back to HFE and reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/hfe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image;
    std::string problem;
    if (!HfeToMfmDisk(data, size, image, problem)) return 0;
    for (const int version : {1, 3}) {
        const std::vector<uint8_t> hfe = MfmDiskToHfe(image.data(), image.size(), version);
        std::vector<uint8_t> back;
        if (!HfeToMfmDisk(hfe.data(), hfe.size(), back, problem) || back != image) std::abort();
    }
    return 0;
}
