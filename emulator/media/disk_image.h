// MFM_DISK images in the four drive slots A to D, and the one raw track buffer the floppy
// controller works on. A track moves between an image and the buffer as a whole. An HFE or an
// old ORICDISK image is worked on as an MFM_DISK copy of itself, and each track written goes
// back into the file in its own format; a change the old format cannot hold moves the disk to a
// new MFM_DISK image beside it, and the user is told so.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "media/medium_file.h"

inline constexpr int DriveSlotCount = 4;
inline constexpr int DiskNameSize = 256; // 255 characters and the terminator
inline constexpr uint32_t RawTrackSize = 6400;
inline constexpr uint32_t DiskHeaderSize = 256;   // the tracks start here
inline constexpr uint32_t DiskHeaderWritten = 20; // signature, sides, tracks, geometry

// The largest image whose layout a header may claim: every offset stays a positive 32-bit
// file position, as in the image files of other programs.
inline constexpr uint64_t DiskImageLimit = 0x7FFFFFFF;

struct DriveSlotRecord {
    FILE* File;
    bool ReadOnly;
    char Name[DiskNameSize]; // as given
    MediumPlaceRecord Place;
    uint32_t Sides;
    uint32_t Tracks;
    uint32_t Geometry;
    uint64_t TrackPosition; // file offset of the track last read: where a write back goes
    bool HeaderChanged;     // the counts grew but the header in the file could not be rewritten
};

extern DriveSlotRecord DriveSlots[DriveSlotCount];

enum class DiskFormat : uint8_t { MfmDisk, Hfe, OricDisk };
// The format of the file a drive's image was opened from.
DiskFormat DriveDiskFormat(int drive);
const char* DiskFormatName(DiskFormat format); // "MFM_DISK", "HFE", "ORICDISK"

// Any disk image quorvane reads, as the bytes of an MFM_DISK image. False with the reason after
// the name ("is not a disk image", "is an HFE image that has track 3 past the end of the file").
bool ReadDiskImageFile(const char* path, std::vector<uint8_t>& image, DiskFormat& format,
                       std::string& problem);
extern uint8_t TrackBuffer[RawTrackSize];
extern int CurrentDrive;

// The buffer holds changes its image file does not have yet: a write back the host refused.
// Every later write back, track change and quit tries again.
extern bool TrackChanged;

// Opens the image read-write, or read-only when the host refuses writing, when it has no write
// permission or when another program (or drive) writes it already (see OpenMediumFile), and
// only then closes what the drive held. A file that cannot be mounted leaves the drive as it
// was and is said in one line: "NAME is not a disk image" (no signature, no sides, no tracks,
// a layout too large to address, or no regular file), "Disk image NAME not found", ...
bool OpenDiskImage(const char* name, int drive);

// Writes back what the drive still owes its image first.
void CloseDiskImage(int drive);

// Creates the first free name of "________.dsk", "_______1.dsk" ... "_______9.dsk" in the
// current directory as an empty single-sided image.
bool NewDiskImage(int drive);

// Protect and unprotect act on the open image itself (see ProtectMediumFile).
void ProtectDiskImage(int drive);
void UnprotectDiskImage(int drive);

// Loads one track into the buffer (zeros where the image has none, and for NoDiskTrack) and
// makes the drive current. Changes the buffer still owes its image are written first, or kept
// aside when the host refuses them, and a track kept aside is what a later read of it finds.
inline constexpr int NoDiskTrack = -1;
void ReadTrack(int drive, int side, int track);

// Before a command fills the whole buffer anew: its changes are written, or kept aside.
void SaveTrackChanges();

// Puts the buffer back where the current drive's track was read from. False when the host
// refused the write (the buffer stays marked changed) or the drive has no writable image.
bool WriteBackTrack();

// Writes the buffer as the given track, growing the image's counts.
enum FormatResult : int { FormatWritten = 0, FormatRefused = 1, FormatFailed = 2 };
// FormatRefused: empty drive or read-only image; FormatFailed: the host refused the write
// (the track stays owed to the image, as after a refused write back).
int WriteFormattedTrack(int drive, int side, int track);

// Whether one more refused write could still be kept until the host takes it; when it could
// not, the controller refuses the write before changing anything.
bool DiskChangesCanBeKept();

// Writes every change still owed to any image (before quitting). False when some could not
// be written; each is reported on standard error.
bool FlushDiskImages();

// Byte offset of a raw track inside an image of the given track count.
inline uint64_t TrackOffset(uint32_t tracks, int side, int track) {
    return DiskHeaderSize +
           uint64_t{RawTrackSize} * (static_cast<uint64_t>(side) * tracks + static_cast<uint64_t>(track));
}
