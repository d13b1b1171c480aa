// Any bytes as a disk image (MFM_DISK, HFE or ORICDISK), mounted in drive A and again in drive
// B (which gets it read-only, as drive A holds it for writing), then the drives' operations the
// input asks for: tracks read anywhere, changed and written back (into an HFE or old image too,
// or beside it), formatted anew (growing the layout), the image protected, unprotected, ejected
// and mounted again. Everything stays inside the image file and the track buffer, the file's
// layout never shrinks (a track it stops counting is lost), and what was written is a disk
// image again.
//
// Input: a count n, n operations of three bytes (what and which drive, side, track), then the
// bytes of the image (make_disk_seeds.py writes the seeds).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "media/disk_image.h"

namespace {

struct Layout {
    uint32_t Sides, Tracks;
};

// The counts of the disk the image file holds now, in whichever format it is. An MFM_DISK
// image's header is read alone: its counts may lay out hundreds of megabytes, which the drives
// address in the file without ever holding them.
Layout LayoutOnDisk(const char* name) {
    uint8_t header[DiskHeaderWritten];
    FILE* file = std::fopen(name, "rb");
    if (!file) std::abort();
    const bool whole = std::fread(header, 1, sizeof header, file) == sizeof header;
    const bool mfm = whole && std::memcmp(header, "MFM_DISK", 8) == 0;
    const bool fits =
        std::fseek(file, 0, SEEK_END) == 0 && static_cast<uint64_t>(std::ftell(file)) <= DiskImageLimit;
    std::fclose(file);
    if (mfm) {
        if (!fits) std::abort();
        return {GetLe32(header + 8), GetLe32(header + 12)};
    }
    std::vector<uint8_t> image;
    DiskFormat format;
    std::string problem;
    if (!ReadDiskImageFile(name, image, format, problem) || image.size() < DiskHeaderWritten) std::abort();
    return {GetLe32(image.data() + 8), GetLe32(image.data() + 12)};
}

// A layout only ever grows: a header counting fewer sides or tracks than before has lost
// the tracks it no longer counts.
Layout Grown(Layout before, Layout now) {
    if (now.Sides < before.Sides || now.Tracks < before.Tracks) std::abort();
    return now;
}

void Operate(const char* name, uint8_t what, uint8_t side, uint8_t track) {
    const int drive = what >> 7;
    // Reads go anywhere, also before the first side or track; formats stay where a disk
    // operating system puts tracks.
    const int anySide = static_cast<int8_t>(side), anyTrack = static_cast<int8_t>(track);
    switch (what & 0x0F) {
    case 0: ReadTrack(drive, anySide, anyTrack); break;
    case 1: ReadTrack(drive, side & 1, track); break;
    case 2: // as the controller changes a sector
        TrackBuffer[(side << 8 | track) % RawTrackSize] ^= 0xFF;
        TrackChanged = true;
        break;
    case 3: WriteBackTrack(); break;
    case 4:
        std::memset(TrackBuffer, track, RawTrackSize);
        WriteFormattedTrack(drive, side & 1, track & 0x7F);
        break;
    case 5: SaveTrackChanges(); break;
    case 6: ProtectDiskImage(drive); break;
    case 7: UnprotectDiskImage(drive); break;
    case 8: FlushDiskImages(); break;
    case 9:
        CloseDiskImage(drive);
        OpenDiskImage(name, drive);
        break;
    default: CloseDiskImage(drive); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char name[64];
    if (!name[0]) {
        std::snprintf(name, sizeof name, "/tmp/qv_disk_fuzz.%d.dsk", static_cast<int>(getpid()));
        // The "not a disk image" and "mounted read-only" messages would flood the run.
        if (!std::freopen("/dev/null", "w", stdout)) return 0;
    }
    if (size < 1) return 0;
    const size_t ops = data[0];
    if (size < 1 + 3 * ops) return 0;
    const uint8_t* image = data + 1 + 3 * ops;
    const size_t imageSize = size - 1 - 3 * ops;

    unlink(name);
    FILE* file = std::fopen(name, "wb");
    if (!file) return 0;
    std::fwrite(image, 1, imageSize, file);
    std::fclose(file);
    if (OpenDiskImage(name, 0)) {
        Layout layout = LayoutOnDisk(name);
        OpenDiskImage(name, 1);
        for (size_t i = 0; i < ops; ++i) {
            Operate(name, data[1 + 3 * i], data[2 + 3 * i], data[3 + 3 * i]);
            layout = Grown(layout, LayoutOnDisk(name));
        }
        FlushDiskImages();
        CloseDiskImage(0);
        CloseDiskImage(1);
        layout = Grown(layout, LayoutOnDisk(name));
        if (!OpenDiskImage(name, 0)) std::abort();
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
