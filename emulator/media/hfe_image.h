// HFE images, the format of the HxC and Gotek floppy emulators that stand in for a real Oric's
// drive: a 512-byte header, a table of where each track lies, then each track's bit cells, in
// 512-byte blocks of 256 bytes of side 0 and 256 of side 1, the first cell of each byte in its
// bit 0. Version 3 ("HXCHFEV3") may put opcodes in a track's stream: padding, the index's
// place, a change of bit rate, bits to skip, random (weak) bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char HfeSignature[] = "HXCPICFE";
inline constexpr char HfeVersion3Signature[] = "HXCHFEV3";

struct HfeLayout {
    bool Version3;
    uint8_t Tracks, Sides;
    bool WriteAllowed;
    struct Track {
        uint32_t Offset; // in bytes
        uint32_t Length; // of both sides' cells together, in bytes
    };
    std::vector<Track> TrackPlaces;
};

// The header and the track table, checked against the file's size.
bool ReadHfeLayout(const uint8_t* hfe, size_t size, HfeLayout& layout, std::string& problem);

// An HFE image as an MFM_DISK image (header and 6400-byte raw tracks). False with the reason:
// not MFM, a track past the end of the file, too many tracks or sides.
bool HfeToMfmDisk(const uint8_t* hfe, size_t size, std::vector<uint8_t>& image, std::string& problem);

// An MFM_DISK image as an HFE image of the given version (1 or 3), double density at
// 250 kbit/s and 300 turns a minute. A track's cells cover a turn (6250 bytes) when what lies
// past it is gap, else all 6400 bytes. Empty when the image is no MFM_DISK image.
std::vector<uint8_t> MfmDiskToHfe(const uint8_t* image, size_t size, int version = 1);

// One side of a track encoded for the place the layout gives it: the bytes to put at each of
// its 256-byte halves of blocks, in order. False when the track's content does not fit there
// (the file must then be laid out anew).
bool HfeSideCells(const HfeLayout& layout, int track, const uint8_t* raw, size_t rawSize,
                  std::vector<uint8_t>& cells);
// Where a side's n-th 256-byte piece lies in the file.
inline uint64_t HfePiece(const HfeLayout& layout, int track, int side, size_t piece) {
    return uint64_t{layout.TrackPlaces[static_cast<size_t>(track)].Offset} + piece * 512 + side * 256;
}
