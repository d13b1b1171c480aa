#include "media/snapshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "media/outside_file.h"

uint8_t SnapshotArea[SnapshotAreaSize];

namespace {

void PutLe16(int offset, uint16_t value) {
    SnapshotArea[offset] = static_cast<uint8_t>(value);
    SnapshotArea[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetLe16(int offset) {
    return static_cast<uint16_t>(SnapshotArea[offset] | (SnapshotArea[offset + 1] << 8));
}

bool WriteAll(FILE* file) {
    return std::fwrite(MemoryImage, 1, SnapshotRamSize, file) == SnapshotRamSize &&
           std::fwrite(SnapshotArea, 1, SnapshotAreaSize, file) == SnapshotAreaSize;
}

[[noreturn]] void SnapshotUnusable(const char* name, const char* problem) {
    std::printf("Dump file %s %s\n", name, problem);
    std::printf("(Please check quorvane.ini)\n");
    std::exit(1);
}

} // namespace

void SnapshotPutLe32(int offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) SnapshotArea[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t SnapshotGetLe32(int offset) {
    const uint8_t* p = SnapshotArea + offset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void SnapshotStoreProcessor(uint8_t a, uint8_t x, uint8_t y, uint8_t s) {
    SnapshotArea[SnapA] = a;
    SnapshotArea[SnapX] = x;
    SnapshotArea[SnapY] = y;
    SnapshotArea[SnapS] = s;
    SnapshotPutLe32(SnapCycleBudget, static_cast<uint32_t>(CycleBudget));
    // The request that writes the snapshot must not fire again when it is resumed.
    PutLe16(SnapPendingRequests, static_cast<uint16_t>(PendingRequests & ~ReqSnapshotQuit));
    SnapshotArea[SnapUnused] = 0;
}

void SnapshotLoadProcessor(uint8_t* a, uint8_t* x, uint8_t* y, uint8_t* s) {
    *a = SnapshotArea[SnapA];
    *x = SnapshotArea[SnapX];
    *y = SnapshotArea[SnapY];
    *s = SnapshotArea[SnapS];
    CycleBudget = static_cast<int32_t>(SnapshotGetLe32(SnapCycleBudget));
    PendingRequests = GetLe16(SnapPendingRequests);
}

// The snapshot is always "Dump" in the current folder; the DumpFile setting names nothing,
// so a configuration written for earlier versions keeps finding its snapshot.
bool SaveSnapshot() {
    // A folder, device or FIFO called "Dump" is not ours to replace, nor is a read-only file.
    OutsideRefusal refusal;
    if (!MayReplace(SnapshotFileName, &refusal)) {
        std::fprintf(stderr, "Can't write the dump file %s: it %s\n", SnapshotFileName,
                     OutsideRefusalText(refusal));
        return false;
    }
    // A fresh temporary file of a unique name beside "Dump": nothing planted under a fixed
    // name can be followed or overwritten.
    char temporary[] = "Dump.XXXXXX";
    const int fd = mkstemp(temporary);
    int error = errno;
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !file) {
        error = errno;
        close(fd);
    }
    bool written = file && WriteAll(file);
    if (file && !written) error = errno;
    if (file && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary, SnapshotFileName) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        // Standard output is the listing file by now: the user is told on the console.
        std::fprintf(stderr, "Can't write the dump file %s: %s\n", SnapshotFileName, std::strerror(error));
        if (fd >= 0) std::remove(temporary);
    }
    return written;
}

bool ReadSnapshotFile(const char* name, const char** problem) {
    // Only the bytes of a snapshot are read, so a larger file costs nothing; a FIFO or a
    // device is refused before anything is read.
    OutsideRefusal refusal;
    FILE* file = OpenOutsideStream(name, OutsideAccess::Read, 0, &refusal);
    if (!file) {
        *problem = refusal == OutsideRefusal::NotFound ? "does not exist" : OutsideRefusalText(refusal);
        return false;
    }
    // A cut snapshot would resume a machine made of two different moments; it is refused
    // before anything of it reaches the machine.
    static uint8_t image[SnapshotFileSize];
    const size_t got = std::fread(image, 1, sizeof image, file);
    std::fclose(file);
    if (got != sizeof image) {
        *problem = "is incomplete";
        return false;
    }
    std::memcpy(MemoryImage, image, SnapshotRamSize);
    std::memcpy(SnapshotArea, image + SnapshotRamSize, SnapshotAreaSize);
    return true;
}

void LoadSnapshot(const char* name) {
    const char* problem = nullptr;
    if (!ReadSnapshotFile(name, &problem)) SnapshotUnusable(name, problem);
}
