// Raw tracks as the MFM_DISK image holds them (6400 bytes, as the controller sees them pass
// under the head), and the same track as the bit cells on the disk's surface: what the HFE
// files of floppy emulators store. Also the sectors of a track, for the formats that keep only
// sectors and for reading a disk's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t MfmTrackBytes = 6400;
// A double-density track at 300 turns a minute and 250 kbit/s holds this many bytes.
inline constexpr size_t MfmDiskTurnBytes = 6250;

// CRC-16-CCITT (polynomial 0x1021) from the given value, as the controller computes it over
// the three 0xA1 sync bytes, the mark and the field.
uint16_t MfmCrc(const uint8_t* bytes, size_t size, uint16_t crc = 0xFFFF);

struct MfmSector {
    uint8_t Track, Side, Number, SizeCode;
    bool IdCrcGood;
    size_t IdOffset;   // in the track, of the ID's first byte (the track number)
    size_t DataOffset; // in the track, of the first data byte; 0 when the sector has no data field
    size_t Size;       // 128 << SizeCode
    bool DataCrcGood;
};

// The sectors of a raw track in the order they pass: each ID field (four or more 0x00, then
// 0xA1 0xA1 0xA1 0xFE, four ID bytes and the CRC) with the data field after the first 0xFB or
// 0xF8 that follows it.
std::vector<MfmSector> MfmSectors(const uint8_t* track, size_t size);

// A track formatted as Sedoric formats one (the layout of the Oric's disks): gaps of 0x4E, the
// index mark, each sector's ID and data field with their CRCs. sectors * 256 bytes of data.
// The gap between sectors shrinks so that more sectors still fit in a turn of the disk.
void BuildMfmTrack(uint8_t (&track)[MfmTrackBytes], uint8_t trackNumber, uint8_t side, int sectors,
                   const uint8_t* data);

// The bit cells of a raw track, 16 a byte, the first cell in time first, packed eight a byte
// with the first cell in bit 0 (the HFE order). 0xA1 bytes of the sync runs before an address
// mark, and 0xC2 before the index mark, get their missing clock, as the controller writes them.
std::vector<uint8_t> MfmCells(const uint8_t* track, size_t size);

// Back from cells to bytes: the bytes are framed at each sync pattern found (and before the
// first one, at its framing). Returns the bytes of the whole stream of cells.
std::vector<uint8_t> MfmBytes(const uint8_t* cells, size_t cellCount);
