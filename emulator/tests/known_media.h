// What the tests know of the visible media, read here on their own, apart from the program's
// readers: the files of a fast-mode tape and the files of a Sedoric disk.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace known_media {

struct TapeBlock {
    uint16_t start;
    std::string data; // the bytes the tape holds, fewer when it ends early
};

// The files of a fast-mode tape, read as the ROM reads them: three sync bytes, any more of
// them, 0x24, nine header bytes (end and start big-endian at 4 and 6), the name, then
// end - start + 1 bytes.
inline std::vector<TapeBlock> TapeBlocks(const std::string& tape) {
    std::vector<TapeBlock> blocks;
    size_t i = 0;
    for (;;) {
        int run = 0;
        while (i < tape.size() && run < 3) run = tape[i++] == 0x16 ? run + 1 : 0;
        while (i < tape.size() && tape[i] == 0x16) ++i;
        if (i + 10 > tape.size()) return blocks;
        if (tape[i++] != 0x24) continue;
        const auto header = [&](size_t k) { return static_cast<uint8_t>(tape[i + k]); };
        const int end = header(4) << 8 | header(5);
        const int start = header(6) << 8 | header(7);
        i += 9;
        i = tape.find('\0', i);
        if (i == std::string::npos) return blocks;
        ++i;
        const size_t length = end >= start ? static_cast<size_t>(end - start + 1) : 0;
        blocks.push_back({static_cast<uint16_t>(start), tape.substr(i, length)});
        i += length;
    }
}

// A file of a Sedoric disk in an MFM_DISK image, as its descriptor gives it: where it loads and
// its bytes. The image holds 6400-byte tracks after a 256-byte header, side 0's first; in a
// track each sector is an ID field (A1 A1 A1 FE track side sector size) and a data field
// (A1 A1 A1 FB and the data). The directory starts at track 20 sector 4, 16-byte entries from
// byte 16 (name, extension, descriptor's track and sector); a descriptor holds the next
// descriptor's place, 0xFF, the type, start, end, exec and count, then track and sector pairs
// (from byte 12 in the first descriptor, from byte 2 in the next ones). Track bit 7 is side 1.
class SedoricDisk {
  public:
    explicit SedoricDisk(std::string image) : image_(std::move(image)) {}

    bool Find(const std::string& wanted, TapeBlock& file) const {
        std::string name = wanted.substr(0, wanted.find('.'));
        std::string extension =
            wanted.find('.') == std::string::npos ? "" : wanted.substr(wanted.find('.') + 1);
        name.resize(9, ' ');
        extension.resize(3, ' ');
        std::string dir = Sector(20, 4);
        for (int sectors = 0; dir.size() == 256 && sectors < 64;
             ++sectors, dir = Sector(Byte(dir, 0), Byte(dir, 1))) {
            for (size_t e = 16; e < 256; e += 16) {
                if (dir.compare(e, 12, name + extension) != 0) continue;
                std::string descriptor = Sector(Byte(dir, e + 12), Byte(dir, e + 13));
                if (descriptor.size() != 256) return false;
                file.start = static_cast<uint16_t>(Byte(descriptor, 4) | Byte(descriptor, 5) << 8);
                const int end = Byte(descriptor, 6) | Byte(descriptor, 7) << 8;
                const size_t length = static_cast<size_t>(end - file.start + 1);
                file.data.clear();
                for (size_t pair = 12; file.data.size() < length; pair += 2) {
                    if (pair == 256) {
                        descriptor = Sector(Byte(descriptor, 0), Byte(descriptor, 1));
                        if (descriptor.size() != 256) return false;
                        pair = 2;
                    }
                    const std::string data = Sector(Byte(descriptor, pair), Byte(descriptor, pair + 1));
                    if (data.size() != 256) return false;
                    file.data += data;
                }
                file.data.resize(length);
                return true;
            }
        }
        return false;
    }

  private:
    static uint8_t Byte(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }

    uint32_t Le32(size_t at) const {
        return Byte(image_, at) | Byte(image_, at + 1) << 8 | Byte(image_, at + 2) << 16 |
               static_cast<uint32_t>(Byte(image_, at + 3)) << 24;
    }

    // The 256 bytes of the sector, or "" when the image has no such sector.
    std::string Sector(uint8_t trackAndSide, uint8_t sector) const {
        if (trackAndSide == 0 && sector == 0) return "";
        const uint32_t side = trackAndSide >> 7, track = trackAndSide & 0x7F;
        if (image_.size() < 256 || image_.compare(0, 8, "MFM_DISK") != 0 || side >= Le32(8) ||
            track >= Le32(12))
            return "";
        const size_t at = 256 + 6400 * (side * Le32(12) + track);
        if (at + 6400 > image_.size()) return "";
        const std::string raw = image_.substr(at, 6400);
        const std::string id = std::string("\xA1\xA1\xA1\xFE", 4) + static_cast<char>(track);
        for (size_t mark = raw.find(id); mark != std::string::npos; mark = raw.find(id, mark + 1)) {
            if (mark + 8 > raw.size() || Byte(raw, mark + 6) != sector || Byte(raw, mark + 7) != 1) continue;
            const size_t data = raw.find(std::string("\xA1\xA1\xA1\xFB", 4), mark + 8);
            if (data == std::string::npos || data + 4 + 256 > raw.size()) return "";
            return raw.substr(data + 4, 256);
        }
        return "";
    }

    std::string image_;
};

} // namespace known_media
