#include "board/snapshot.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "board/snapshot_trailer.h"
#include "core/machine.h"
#include "media/outside_file.h"
#include "media/settings.h"
#include "media/visible_text.h"

uint8_t SnapshotArea[SnapshotAreaSize];

namespace {

void PutLe16(int offset, uint16_t value) {
    SnapshotArea[offset] = static_cast<uint8_t>(value);
    SnapshotArea[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetLe16(int offset) {
    return static_cast<uint16_t>(SnapshotArea[offset] | (SnapshotArea[offset + 1] << 8));
}

bool WriteAll(FILE* file, const char* name) {
    const std::vector<uint8_t> trailer = BuildSnapshotTrailer(name);
    return std::fwrite(MemoryImage, 1, SnapshotRamSize, file) == SnapshotRamSize &&
           std::fwrite(SnapshotArea, 1, SnapshotAreaSize, file) == SnapshotAreaSize &&
           std::fwrite(trailer.data(), 1, trailer.size(), file) == trailer.size();
}

constexpr char MissingProblem[] = "does not exist";

// The whole file as read.
uint8_t FileBytes[SnapshotFileSize + SnapshotTrailerMax + 1];

[[noreturn]] void SnapshotUnusable(const std::string& problem) {
    std::printf("Dump file %s %s\n", Visible(SnapshotName()).Text, problem.c_str());
    std::printf("(Please check quorvane.ini)\n");
    std::exit(1);
}

// No snapshot to resume is no fault of the settings: the line says where it was looked for.
[[noreturn]] void SnapshotMissing() {
    // Nothing on the heap lives on into exit (a fuzzing harness takes exit back).
    char folder[PATH_MAX];
    {
        std::error_code error;
        const std::string path = std::filesystem::absolute(SnapshotName(), error).parent_path().string();
        std::snprintf(folder, sizeof folder, "%s", path.c_str());
    }
    std::printf("Dump file %s does not exist in %s (F9 saves one there)\n", Visible(SnapshotName()).Text,
                Visible(folder).Text);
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
    // The request that writes the snapshot must not fire again when it is resumed, nor a quit
    // that was to follow it.
    PutLe16(SnapPendingRequests, static_cast<uint16_t>(PendingRequests & ~(ReqSnapshotQuit | ReqQuit)));
    SnapshotArea[SnapUnused] = 0;
}

void SnapshotLoadProcessor(uint8_t* a, uint8_t* x, uint8_t* y, uint8_t* s) {
    *a = SnapshotArea[SnapA];
    *x = SnapshotArea[SnapX];
    *y = SnapshotArea[SnapY];
    *s = SnapshotArea[SnapS];
    CycleBudget = static_cast<int32_t>(SnapshotGetLe32(SnapCycleBudget));
    // A snapshot resumes a machine to go on with: a save or quit request it still holds is dropped.
    PendingRequests = static_cast<uint16_t>(GetLe16(SnapPendingRequests) & ~(ReqSnapshotQuit | ReqQuit));
}

bool SaveSnapshot(const char* name, std::string* reason) {
    // A folder, device or FIFO of the snapshot's name is not ours to replace, nor is a
    // read-only file.
    OutsideRefusal refusal;
    if (!MayReplace(name, &refusal)) {
        std::fprintf(stderr, "Can't write the dump file %s: it %s\n", Visible(name).Text,
                     OutsideRefusalText(refusal));
        if (reason) *reason = std::string("it ") + OutsideRefusalText(refusal);
        return false;
    }
    // A fresh temporary file of a unique name beside the snapshot: nothing planted under a
    // fixed name can be followed or overwritten.
    std::string temporaryName = std::string(name) + ".XXXXXX";
    char* temporary = temporaryName.data();
    const int fd = mkstemp(temporary);
    int error = errno;
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !file) {
        error = errno;
        close(fd);
    }
    // Flushed and synced before it takes the name: a crash or a power cut then leaves either the
    // earlier snapshot or this one, never a cut one.
    bool written = file && WriteAll(file, name) && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    if (file && !written) error = errno;
    if (file && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary, name) != 0) {
        written = false;
        error = errno;
    }
    if (written) SyncFolderOf(name);
    if (!written) {
        // Standard output is the listing file by now: the user is told on the console.
        std::fprintf(stderr, "Can't write the dump file %s: %s\n", Visible(name).Text, std::strerror(error));
        if (reason) *reason = std::strerror(error);
        if (fd >= 0) std::remove(temporary);
    }
    return written;
}

bool ReadSnapshotFile(std::string& problem, const char* name) {
    // A FIFO or a device is refused before anything is read.
    OutsideRefusal refusal;
    FILE* file = OpenOutsideStream(name, OutsideAccess::Read, 0, &refusal);
    if (!file) {
        problem = refusal == OutsideRefusal::NotFound ? MissingProblem : OutsideRefusalText(refusal);
        return false;
    }
    const size_t got = std::fread(FileBytes, 1, sizeof FileBytes, file);
    std::fclose(file);
    // A cut snapshot would resume a machine made of two different moments, an overlong one
    // is something else: both are refused before anything of them reaches the machine.
    if (got < SnapshotFileSize) {
        problem = "is incomplete";
        return false;
    }
    if (got == sizeof FileBytes) {
        problem = "is too long";
        return false;
    }
    return ParseSnapshotTrailer(FileBytes + SnapshotFileSize, got - SnapshotFileSize, name, problem) &&
           CheckSnapshotArea(FileBytes + SnapshotRamSize, problem);
}

void PrepareSnapshot() {
    // A file that cannot be resumed is reported by LoadSnapshot, in its place after the ROMs.
    std::string problem;
    if (!ReadSnapshotFile(problem)) return;
    const std::string note = ApplySnapshotMachine();
    if (!note.empty()) std::printf("Dump file %s: %s\n", Visible(SnapshotName()).Text, note.c_str());
}

void LoadSnapshot() {
    std::string problem;
    if (!ReadSnapshotFile(problem)) {
        if (problem == MissingProblem) SnapshotMissing();
        SnapshotUnusable(problem);
    }
    std::memcpy(MemoryImage, FileBytes, SnapshotRamSize);
    std::memcpy(SnapshotArea, FileBytes + SnapshotRamSize, SnapshotAreaSize);
}

bool LoadSnapshotWhileRunning(const char* name, std::string& problem) {
    if (!ReadSnapshotFile(problem, name)) return false;
    if (!SnapshotMachineIsRunning()) {
        problem = "was saved on another machine; start quorvane with -r on it instead";
        ClearSnapshotTrailer();
        return false;
    }
    std::memcpy(MemoryImage, FileBytes, SnapshotRamSize);
    std::memcpy(SnapshotArea, FileBytes + SnapshotRamSize, SnapshotAreaSize);
    return true;
}
