#include "board/machine_image.h"

#include <cstring>

#include "board/machine_state.h"
#include "board/snapshot.h"
#include "board/snapshot_trailer.h"

// An image in memory stands for a snapshot of the current folder: a tape there is named by its
// name alone, and the tape mounted when it is restored stays mounted.
static constexpr char InMemoryImagePath[] = "./in-memory";
#include "core/cpu.h"
#include "core/machine.h"

void CaptureMachineImage(std::vector<uint8_t>& out) {
    // The snapshot pushes the program counter and the status below S: those three bytes and S
    // are put back, so taking the image leaves no trace in the machine.
    const uint8_t s = Cpu.S;
    uint8_t below[3];
    for (int i = 0; i < 3; ++i) below[i] = MemoryImage[0x100 + static_cast<uint8_t>(s - i)];
    CaptureSnapshot();
    const std::vector<uint8_t> trailer = BuildSnapshotTrailer(InMemoryImagePath);
    out.resize(SnapshotFileSize + trailer.size());
    std::memcpy(out.data(), MemoryImage, SnapshotRamSize);
    std::memcpy(out.data() + SnapshotRamSize, SnapshotArea, SnapshotAreaSize);
    std::memcpy(out.data() + SnapshotFileSize, trailer.data(), trailer.size());
    Cpu.S = s;
    for (int i = 0; i < 3; ++i) MemoryImage[0x100 + static_cast<uint8_t>(s - i)] = below[i];
}

bool RestoreMachineImage(const uint8_t* bytes, size_t size, std::string& problem) {
    if (size < SnapshotFileSize) {
        problem = "is incomplete";
        return false;
    }
    if (size > SnapshotFileSize + SnapshotTrailerMax) {
        problem = "is too long";
        return false;
    }
    if (!ParseSnapshotTrailer(bytes + SnapshotFileSize, size - SnapshotFileSize, InMemoryImagePath,
                              problem) ||
        !CheckSnapshotArea(bytes + SnapshotRamSize, problem)) {
        ClearSnapshotTrailer();
        return false;
    }
    if (!SnapshotMachineIsRunning()) {
        problem = "was saved on another machine; start quorvane with -r on it instead";
        ClearSnapshotTrailer();
        return false;
    }
    std::memcpy(MemoryImage, bytes, SnapshotRamSize);
    std::memcpy(SnapshotArea, bytes + SnapshotRamSize, SnapshotAreaSize);
    RestartFromSnapshot();
    ClearSnapshotTrailer();
    // A snapshot taken by the quit keys holds their requests: going back to it must not quit.
    ClearRequest(ReqQuit | ReqSnapshotQuit);
    return true;
}

bool SaveMachineImageFile(const char* name, std::string& reason) {
    const uint8_t s = Cpu.S;
    uint8_t below[3];
    for (int i = 0; i < 3; ++i) below[i] = MemoryImage[0x100 + static_cast<uint8_t>(s - i)];
    CaptureSnapshot();
    const bool written = SaveSnapshot(name, &reason);
    Cpu.S = s;
    for (int i = 0; i < 3; ++i) MemoryImage[0x100 + static_cast<uint8_t>(s - i)] = below[i];
    return written;
}

bool LoadMachineImageFile(const char* name, std::string& problem) {
    if (!LoadSnapshotWhileRunning(name, problem)) return false;
    RestartFromSnapshot();
    ClearSnapshotTrailer();
    ClearRequest(ReqQuit | ReqSnapshotQuit);
    return true;
}
