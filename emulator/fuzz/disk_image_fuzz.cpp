// Any bytes as a disk image (MFM_DISK, HFE or ORICDISK): opening it, reading every track it
// claims, writing a track back (into an HFE or old image too, or beside it) and formatting one
// stay inside the image file and the track buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "media/disk_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char name[64];
    if (!name[0]) {
        std::snprintf(name, sizeof name, "/tmp/qv_disk_fuzz.%d.dsk", static_cast<int>(getpid()));
        // The "not a disk image" message would flood the run.
        if (!std::freopen("/dev/null", "w", stdout)) return 0;
    }
    FILE* file = std::fopen(name, "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (OpenDiskImage(name, 0)) {
        const uint32_t sides = DriveSlots[0].Sides < 2 ? DriveSlots[0].Sides : 2;
        const uint32_t tracks = DriveSlots[0].Tracks < 4 ? DriveSlots[0].Tracks : 4;
        for (uint32_t s = 0; s <= sides; ++s)
            for (uint32_t t = 0; t <= tracks; ++t) ReadTrack(0, static_cast<int>(s), static_cast<int>(t));
        ReadTrack(0, 1, 255);
        TrackBuffer[0] ^= 0xFF;
        WriteBackTrack();
        std::memset(TrackBuffer, 0x4E, RawTrackSize);
        WriteFormattedTrack(0, size > 0 ? data[0] & 1 : 0, static_cast<int>(tracks) + 1);
        CloseDiskImage(0);
    }
    unlink(name);
    // An old image that could not hold a change moved beside itself.
    for (int i = 1; i <= 9; ++i) {
        char beside[80];
        std::snprintf(beside, sizeof beside, i == 1 ? "%.*s-mfm.dsk" : "%.*s-mfm%d.dsk",
                      static_cast<int>(std::strlen(name) - 4), name, i);
        unlink(beside);
    }
    return 0;
}
