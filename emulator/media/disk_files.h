// The files of a Sedoric or FT-DOS disk, read from an MFM_DISK image: the directory, what each
// file is, and its bytes.
//
// Sedoric: track 20 holds the disk's name (sector 1), its sector map with the count of free
// sectors and files (sector 2) and the first directory sector (sector 4). A directory sector
// links to the next (track and sector in bytes 0-1) and holds 16-byte entries from byte 16:
// name (9), extension (3), the descriptor's track and sector, the sector count, the protection.
// A descriptor links to the next, then 0xFF, the type (bit 7 BASIC, bit 6 code, bit 0 auto-run),
// start, end, exec and the count of data sectors, then track and sector pairs (from byte 12,
// from byte 2 in the next ones). Bit 7 of a track number is side 1.
//
// FT-DOS: the directory starts at track 20 sector 2; each directory sector holds in bytes 2-3
// the next one (0xFF: none) and 18-byte entries from byte 4: the descriptor's track and sector
// (track 0xFF: a deleted file), 'U' or 'L' (unlocked, locked), name (8), '.', extension (3), the
// type letter and the sector count. A descriptor links to the next (bytes 0-1), then start and
// length (little-endian), then track and sector pairs. Tracks of side 1 follow those of side 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class DiskFileSystem : uint8_t { Sedoric, FtDos };

struct DiskFileEntry {
    std::string Name; // "NAME.EXT" without the padding
    std::string Type; // "BASIC", "code", ... or FT-DOS's letter
    bool AutoRun = false;
    bool Locked = false;
    bool Described = false; // start, end and exec were read from its descriptor
    uint16_t Start = 0, End = 0, Exec = 0;
    uint32_t Sectors = 0;
    std::string Problem; // why its descriptor could not be read, empty when it was
    uint8_t DescriptorTrack = 0, DescriptorSector = 0;
};

struct DiskDirectory {
    DiskFileSystem System;
    std::string Title;    // the disk's name, spaces trimmed
    std::string Geometry; // Sedoric's "D/80/17"
    uint32_t FreeSectors = 0;
    std::vector<DiskFileEntry> Files;
};

// False with one line in problem when the disk has no directory of either system, or its
// directory cannot be read: a sector missing (an image cut short), one whose CRC is bad, a
// directory that loops.
bool ReadDiskDirectory(const std::vector<uint8_t>& image, DiskDirectory& directory, std::string& problem);

// The bytes of a file (as many as its descriptor says). False when a sector of it is missing or
// its CRC is bad, or its descriptors loop.
bool ReadDiskFile(const std::vector<uint8_t>& image, const DiskDirectory& directory,
                  const DiskFileEntry& file, std::vector<uint8_t>& data, std::string& problem);
