#include "media/disk_image.h"

#include <sys/stat.h>

#include <cstring>

#include "media/outside_file.h"
#include "media/visible_text.h"

DriveSlotRecord DriveSlots[DriveSlotCount];
uint8_t TrackBuffer[RawTrackSize];
int CurrentDrive;

namespace {

constexpr char Signature[8] = {'M', 'F', 'M', '_', 'D', 'I', 'S', 'K'};

bool ValidDrive(int drive) {
    return drive >= 0 && drive < DriveSlotCount;
}

uint32_t GetLe32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void EmptySlot(DriveSlotRecord& slot) {
    slot.File = nullptr;
    slot.ReadOnly = false;
    slot.Name[0] = '\0';
    slot.Sides = slot.Tracks = slot.Geometry = 0;
    slot.TrackPosition = 0;
}

bool Seek(FILE* file, uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Each write is flushed at once: the image on disk is the disk, whatever happens next.
bool WriteAt(FILE* file, uint64_t offset, const uint8_t* data, size_t size) {
    return Seek(file, offset) && std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
}

bool WriteHeader(DriveSlotRecord& slot) {
    uint8_t header[DiskHeaderWritten];
    std::memcpy(header, Signature, sizeof Signature);
    PutLe32(header + 8, slot.Sides);
    PutLe32(header + 12, slot.Tracks);
    PutLe32(header + 16, slot.Geometry);
    return WriteAt(slot.File, 0, header, sizeof header);
}

// Read-write when the host allows it, unless asked for read-only.
bool OpenImage(const char* name, int drive, bool readOnly) {
    if (!ValidDrive(drive)) return false;
    CloseDiskImage(drive);
    DriveSlotRecord& slot = DriveSlots[drive];
    // The name is kept whole so the image can be reopened by it; a longer one cannot be.
    if (std::strlen(name) >= DiskNameSize) return false;
    // Only a regular file is a disk image: a FIFO, a folder or a device is refused at once.
    OutsideRefusal refusal = OutsideRefusal::NoPermission;
    FILE* file = readOnly ? nullptr : OpenOutsideStream(name, OutsideAccess::ReadWrite, 0, &refusal);
    if (!file && refusal != OutsideRefusal::NotFound && refusal != OutsideRefusal::NotRegular) {
        file = OpenOutsideStream(name, OutsideAccess::Read, 0, &refusal);
        readOnly = true;
    }
    if (!file) {
        if (refusal == OutsideRefusal::NotRegular)
            std::printf("%s is not a disk image\n", Visible(name).Text);
        return false;
    }
    uint8_t header[DiskHeaderWritten];
    const size_t got = std::fread(header, 1, sizeof header, file);
    // An image cut inside its counts has no layout to go by: it is no disk image either.
    if (got < sizeof header || std::memcmp(header, Signature, sizeof Signature) != 0) {
        std::printf("%s is not a disk image\n", Visible(name).Text);
        std::fclose(file);
        return false;
    }
    slot.File = file;
    slot.ReadOnly = readOnly;
    std::memcpy(slot.Name, name, std::strlen(name) + 1);
    slot.Sides = GetLe32(header + 8);
    slot.Tracks = GetLe32(header + 12);
    slot.Geometry = GetLe32(header + 16);
    slot.TrackPosition = DiskHeaderSize;
    return true;
}

// Reopens an image by its stored name after its permissions changed.
void Reopen(int drive, mode_t mode, bool readOnly) {
    char name[DiskNameSize];
    std::memcpy(name, DriveSlots[drive].Name, sizeof name);
    CloseDiskImage(drive);
    chmod(name, mode);
    OpenImage(name, drive, readOnly);
}

} // namespace

bool OpenDiskImage(const char* name, int drive) {
    return OpenImage(name, drive, false);
}

void CloseDiskImage(int drive) {
    if (!ValidDrive(drive)) return;
    DriveSlotRecord& slot = DriveSlots[drive];
    if (slot.File) std::fclose(slot.File);
    EmptySlot(slot);
}

bool NewDiskImage(int drive) {
    if (!ValidDrive(drive)) return false;
    CloseDiskImage(drive);
    char name[16];
    bool found = false;
    for (int i = 0; i <= 9 && !found; ++i) {
        if (i == 0)
            std::snprintf(name, sizeof name, "________.dsk");
        else
            std::snprintf(name, sizeof name, "_______%d.dsk", i);
        FILE* probe = std::fopen(name, "rb");
        if (probe)
            std::fclose(probe);
        else
            found = true;
    }
    if (!found) return false;
    // Exclusive creation: a file that appeared since the probe is never overwritten.
    FILE* file = std::fopen(name, "w+bx");
    if (!file) return false;
    DriveSlotRecord& slot = DriveSlots[drive];
    slot.File = file;
    slot.ReadOnly = false;
    std::memcpy(slot.Name, name, std::strlen(name) + 1);
    slot.Sides = 1;
    slot.Tracks = 0;
    slot.Geometry = 1;
    slot.TrackPosition = DiskHeaderSize;
    if (!WriteHeader(slot)) {
        CloseDiskImage(drive);
        return false;
    }
    return true;
}

void ProtectDiskImage(int drive) {
    if (!ValidDrive(drive) || !DriveSlots[drive].File) return;
    // A protected disk is read-only for this program too, even where the host would still
    // let this user write to a file of mode 0444.
    Reopen(drive, 0444, true);
}

void UnprotectDiskImage(int drive) {
    if (!ValidDrive(drive) || !DriveSlots[drive].File) return;
    Reopen(drive, 0644, false);
}

void ReadTrack(int drive, int side, int track) {
    std::memset(TrackBuffer, 0, sizeof TrackBuffer);
    if (!ValidDrive(drive)) return;
    CurrentDrive = drive;
    DriveSlotRecord& slot = DriveSlots[drive];
    if (!slot.File || side < 0 || track < 0) return;
    slot.TrackPosition = TrackOffset(slot.Tracks, side, track);
    if (!Seek(slot.File, slot.TrackPosition)) return;
    size_t n = 0;
    while (n < RawTrackSize) {
        const size_t got = std::fread(TrackBuffer + n, 1, RawTrackSize - n, slot.File);
        if (got == 0) break;
        n += got;
    }
    std::clearerr(slot.File);
    Seek(slot.File, slot.TrackPosition);
}

void WriteBackTrack() {
    DriveSlotRecord& slot = DriveSlots[CurrentDrive];
    if (!slot.File || slot.ReadOnly) return;
    WriteAt(slot.File, slot.TrackPosition, TrackBuffer, RawTrackSize);
    Seek(slot.File, slot.TrackPosition);
}

int WriteFormattedTrack(int drive, int side, int track) {
    if (!ValidDrive(drive) || side < 0 || track < 0) return 1;
    DriveSlotRecord& slot = DriveSlots[drive];
    if (!slot.File || slot.ReadOnly) return 1;
    // Side-1 tracks sit after all side-0 tracks, so a side-0 track added after side 1 was
    // formatted moves where side 1 is expected; the disk operating systems format side 0
    // completely first, and the layout is left to that order.
    if (slot.Sides < static_cast<uint32_t>(side) + 1) slot.Sides = static_cast<uint32_t>(side) + 1;
    if (slot.Tracks < static_cast<uint32_t>(track) + 1) slot.Tracks = static_cast<uint32_t>(track) + 1;
    if (!WriteHeader(slot)) return 1;
    slot.TrackPosition = TrackOffset(slot.Tracks, side, track);
    return WriteAt(slot.File, slot.TrackPosition, TrackBuffer, RawTrackSize) ? 0 : 1;
}
