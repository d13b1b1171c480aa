// What a file handed to quorvane is, told by its content rather than its name: a tape (the
// byte stream of the ROM's tape routines, a recording of the signal's levels, a recording of a
// cassette), a disk image (MFM_DISK, HFE, ORICDISK), a snapshot, or a ROM image. For a disk
// image, which controller's boot it is made for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class MediaKind : uint8_t {
    Tape,      // sync bytes 0x16 (at least three) and the 0x24 that ends them, near the start
    LevelTape, // one bit per signal level, as signal mode records it
    Recording, // a sound file (WAV, AIFF, FLAC, Ogg) or a CSW of a cassette
    Disk,      // the "MFM_DISK", "HXCPICFE", "HXCHFEV3" or "ORICDISK" signature
    Snapshot,  // exactly the size of a "Dump"
    Firmware,  // 2, 8 or 16 KiB whose last word is a reset vector into the image
    Unknown,
};

// How much of the start of a file the recognition looks at.
inline constexpr size_t RecognitionHeadSize = 16384;

// head holds the first min(fileSize, RecognitionHeadSize) bytes of the file; afterSnapshot the
// (up to) four bytes that follow the first SnapshotFileSize bytes, when the file is that long.
MediaKind RecogniseMedia(const uint8_t* head, size_t headSize, uint64_t fileSize,
                         const uint8_t* afterSnapshot = nullptr, size_t afterSize = 0);

// Reads the start of the file. False, with "NAME not found", "NAME is not a regular file" and
// the like in error, when it cannot be opened or read.
bool RecogniseMediaFile(const char* path, MediaKind& kind, std::string& error);

// The one line for a file that is none of the kinds quorvane plays.
std::string NotPlayableMessage(const char* path, MediaKind kind);

enum class DiskSystem : uint8_t {
    Microdisc, // what the Microdisc EPROM boots (Sedoric and the like), and any other disk
    Jasmin,    // a boot sector that drives the Jasmin's registers (FT-DOS)
};

// From the raw track 0 of side 0: the Jasmin's EPROM loads sector 1 to 0x0400 and runs it, so a
// sector 1 whose code addresses the Jasmin's registers (0x03F4-0x03FF) and not the Microdisc's
// (0x0310-0x031F) is a Jasmin boot sector. A Microdisc system disk keeps data there.
DiskSystem RecogniseDiskSystem(const uint8_t* track, size_t size);

// The same from an image file; a file that cannot be read gives Microdisc.
DiskSystem RecogniseDiskFile(const char* path);
