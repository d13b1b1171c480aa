// The old ORICDISK image: a 256-byte header (the signature, then sides, tracks and sectors a
// track as 32-bit little-endian numbers) and the 256-byte sectors, all of side 0 first, track by
// track, sector 1 up. It holds no gaps, marks or CRCs: only disks of standard sectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char OricDiskSignature[] = "ORICDISK";
inline constexpr size_t OricDiskHeaderSize = 256;
// More sectors of 256 bytes do not fit in a track.
inline constexpr int OricDiskMaxSectors = 19;

struct OricDiskGeometry {
    uint32_t Sides, Tracks, Sectors;
};

bool ReadOricDiskGeometry(const uint8_t* bytes, size_t size, OricDiskGeometry& g, std::string& problem);

// Where a sector (1 up) lies in the file.
inline uint64_t OricDiskSectorOffset(const OricDiskGeometry& g, uint32_t side, uint32_t track,
                                     uint32_t sector) {
    return OricDiskHeaderSize + ((uint64_t{side} * g.Tracks + track) * g.Sectors + (sector - 1)) * 256;
}

// The image as an MFM_DISK image, each track formatted as Sedoric formats it.
bool OricDiskToMfmDisk(const uint8_t* bytes, size_t size, std::vector<uint8_t>& image, std::string& problem);

// The sectors 1 to count of a raw track, each with its ID (track and side as given, 256 bytes)
// and good CRCs: what the old format can hold. False when the track holds anything else.
bool StandardSectors(const uint8_t* track, size_t size, uint8_t trackNumber, uint8_t side, uint32_t count,
                     std::vector<uint8_t>& sectors);

// An MFM_DISK image in the old format, when every track is standard (a track without any
// sector, not formatted yet, holds zeros); otherwise false, with the first track that is not.
bool MfmDiskToOricDisk(const uint8_t* image, size_t size, uint32_t sectors, std::vector<uint8_t>& out,
                       std::string& problem);
