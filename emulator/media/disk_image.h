// MFM_DISK images in the four drive slots A to D, and the one raw track buffer the floppy
// controller works on. A track moves between an image and the buffer as a whole.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int DriveSlotCount = 4;
inline constexpr int DiskNameSize = 256; // 255 characters and the terminator
inline constexpr uint32_t RawTrackSize = 6400;
inline constexpr uint32_t DiskHeaderSize = 256;   // the tracks start here
inline constexpr uint32_t DiskHeaderWritten = 20; // signature, sides, tracks, geometry

struct DriveSlotRecord {
    FILE* File;
    bool ReadOnly;
    char Name[DiskNameSize];
    uint32_t Sides;
    uint32_t Tracks;
    uint32_t Geometry;
    uint64_t TrackPosition; // file offset of the track last read: where a write back goes
};

extern DriveSlotRecord DriveSlots[DriveSlotCount];
extern uint8_t TrackBuffer[RawTrackSize];
extern int CurrentDrive;

// Closes what the drive holds, then opens the image read-write, or read-only when the host
// refuses writing. A file without the signature prints "%s is not a disk image\n".
bool OpenDiskImage(const char* name, int drive);
void CloseDiskImage(int drive);

// Creates the first free name of "________.dsk", "_______1.dsk" ... "_______9.dsk" in the
// current directory as an empty single-sided image.
bool NewDiskImage(int drive);

void ProtectDiskImage(int drive);
void UnprotectDiskImage(int drive);

// Loads one track into the buffer (zeros where the image has none) and makes the drive current.
void ReadTrack(int drive, int side, int track);

// Puts the buffer back where the current drive's track was read from.
void WriteBackTrack();

// Writes the buffer as the given track, growing the image's counts; 0 when written, 1 when
// the drive is empty, read-only or the host refused the write.
int WriteFormattedTrack(int drive, int side, int track);

// Byte offset of a raw track inside an image of the given track count.
inline uint64_t TrackOffset(uint32_t tracks, int side, int track) {
    return DiskHeaderSize +
           uint64_t{RawTrackSize} * (static_cast<uint64_t>(side) * tracks + static_cast<uint64_t>(track));
}
