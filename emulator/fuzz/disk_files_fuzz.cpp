// Any bytes as an MFM_DISK image holding a Sedoric or FT-DOS disk: its directory and every file
// it lists are read within the image, and looping chains end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/disk_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    DiskDirectory directory;
    std::string problem;
    if (!ReadDiskDirectory(image, directory, problem)) return 0;
    std::vector<uint8_t> file;
    for (const DiskFileEntry& f : directory.Files) ReadDiskFile(image, directory, f, file, problem);
    return 0;
}
