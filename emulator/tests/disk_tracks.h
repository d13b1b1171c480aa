// Small hand-made MFM_DISK tracks and images for the disk tests, laid out as the Oric disk
// operating systems format them: gaps of 0x4E, twelve 0x00, the address marks, the ID field
// and the data field each followed by two CRC bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/floppy_controller.h"
#include "media/disk_image.h"

namespace disk_test {

using Track = std::vector<uint8_t>;

struct SectorLayout {
    uint8_t track;
    uint8_t side;
    uint8_t sector;
    uint8_t size;         // the ID's size byte: 128 << size data bytes
    uint8_t fill;         // data byte i is fill + i
    bool dataMark = true; // false: an ID without its data field
    bool realCrc = false; // false: the placeholder 0xF7 0xF7 of a careless write track
    int zerosBeforeId = 12;
};

inline uint16_t Crc(uint16_t crc, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) crc = FloppyCrcUpdate(crc, b);
    return crc;
}

inline void Append(Track& t, size_t count, uint8_t value) {
    t.insert(t.end(), count, value);
}

inline void AppendCrc(Track& t, bool real, const std::vector<uint8_t>& field) {
    const uint16_t crc = real ? Crc(0xFFFF, field) : 0xF7F7;
    t.push_back(static_cast<uint8_t>(crc >> 8));
    t.push_back(static_cast<uint8_t>(crc));
}

inline std::vector<uint8_t> SectorData(const SectorLayout& s) {
    std::vector<uint8_t> data(128u << s.size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(s.fill + i);
    return data;
}

// The sectors in order, then 0x4E up to 6400 bytes (a track that does not fit is cut there).
inline Track MakeTrack(const std::vector<SectorLayout>& sectors, size_t leadIn = 80) {
    Track t;
    Append(t, leadIn, 0x4E);
    for (const SectorLayout& s : sectors) {
        Append(t, static_cast<size_t>(s.zerosBeforeId), 0x00);
        std::vector<uint8_t> id = {0xA1, 0xA1, 0xA1, 0xFE, s.track, s.side, s.sector, s.size};
        t.insert(t.end(), id.begin(), id.end());
        AppendCrc(t, s.realCrc, id);
        Append(t, 22, 0x4E);
        if (s.dataMark) {
            Append(t, 12, 0x00);
            std::vector<uint8_t> field = {0xA1, 0xA1, 0xA1, 0xFB};
            const std::vector<uint8_t> data = SectorData(s);
            field.insert(field.end(), data.begin(), data.end());
            t.insert(t.end(), field.begin(), field.end());
            AppendCrc(t, s.realCrc, field);
        }
        Append(t, 40, 0x4E);
    }
    t.resize(RawTrackSize, 0x4E);
    return t;
}

// A track of the given sectors numbered 1 up, 256 bytes each, as Sedoric lays out its disks.
inline Track StandardTrack(uint8_t track, uint8_t side, int sectors = 17) {
    std::vector<SectorLayout> layouts;
    for (int s = 1; s <= sectors; ++s)
        layouts.push_back(
            {track, side, static_cast<uint8_t>(s), 1, static_cast<uint8_t>(track * 16 + s + side * 128)});
    return MakeTrack(layouts);
}

inline std::string ImageHeader(uint32_t sides, uint32_t tracks) {
    std::string h = "MFM_DISK";
    for (uint32_t v : {sides, tracks, 1u})
        for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(v >> (8 * i)));
    h.append(DiskHeaderSize - DiskHeaderWritten, '\0');
    return h;
}

// The bytes of an image file: side 0's tracks, then side 1's (as many as side 0, when given).
inline std::string ImageBytes(const std::vector<Track>& side0, const std::vector<Track>& side1 = {}) {
    std::string bytes = ImageHeader(side1.empty() ? 1 : 2, static_cast<uint32_t>(side0.size()));
    for (const auto* side : {&side0, &side1})
        for (const Track& t : *side) bytes.append(t.begin(), t.end());
    return bytes;
}

} // namespace disk_test
