#include "media/hfe_image.h"

#include <algorithm>
#include <cstring>

#include "core/little_endian.h"
#include "media/disk_image.h"
#include "media/mfm_track.h"

namespace {

constexpr size_t HeaderSize = 512;
constexpr uint8_t IsoIbmMfm = 0x00;
constexpr uint8_t IsoIbmFm = 0x02;
constexpr uint8_t EmuFm = 0x03;

// Version 3's opcodes, as the file holds them (the first cell in bit 0, so the bit-reversed
// forms of 0xF0 to 0xF4): four 1 cells in a row, which MFM never has.
constexpr uint8_t Nop = 0x0F;
constexpr uint8_t SetIndex = 0x8F;
constexpr uint8_t SetBitRate = 0x4F;
constexpr uint8_t SkipBits = 0xCF;
constexpr uint8_t Random = 0x2F;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
    return r;
}

size_t SideLength(const HfeLayout& layout, int track) {
    return layout.TrackPlaces[static_cast<size_t>(track)].Length / 2;
}

// A side's bytes as the file holds them, gathered from its halves of blocks.
std::vector<uint8_t> SideBytes(const uint8_t* hfe, const HfeLayout& layout, int track, int side) {
    const size_t length = SideLength(layout, track);
    std::vector<uint8_t> bytes(length);
    for (size_t piece = 0; piece * 256 < length; ++piece) {
        const size_t n = std::min<size_t>(256, length - piece * 256);
        std::memcpy(bytes.data() + piece * 256, hfe + HfePiece(layout, track, side, piece), n);
    }
    return bytes;
}

class CellWriter {
  public:
    void Put(int cell) {
        if (count_ % 8 == 0) cells_.push_back(0);
        if (cell) cells_.back() = static_cast<uint8_t>(cells_.back() | 1 << (count_ % 8));
        ++count_;
    }
    size_t Count() const { return count_; }
    std::vector<uint8_t>& Cells() { return cells_; }

  private:
    std::vector<uint8_t> cells_;
    size_t count_ = 0;
};

// The cells of a version-3 side with its opcodes carried out, turned so that the index comes
// first.
std::vector<uint8_t> PlayOpcodes(const std::vector<uint8_t>& bytes, size_t& cellCount) {
    CellWriter w;
    size_t index = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        if (b == Nop) continue;
        if (b == SetIndex) {
            index = w.Count();
            continue;
        }
        if (b == SetBitRate) {
            ++i;
            continue;
        }
        if (b == SkipBits) {
            if (i + 2 >= bytes.size()) break;
            // The count is stored like the data; a writer that stored it plainly is read too.
            int skip = Reversed(bytes[i + 1]);
            if (skip > 7) skip = bytes[i + 1] <= 7 ? bytes[i + 1] : 0;
            const uint8_t data = bytes[i + 2];
            for (int k = skip; k < 8; ++k) w.Put((data >> k) & 1);
            i += 2;
            continue;
        }
        if (b == Random) {
            // Weak bits read differently each turn; here they read as no flux.
            for (int k = 0; k < 8; ++k) w.Put(0);
            continue;
        }
        for (int k = 0; k < 8; ++k) w.Put((b >> k) & 1);
    }
    cellCount = w.Count();
    if (index == 0 || index >= cellCount) return std::move(w.Cells());
    CellWriter turned;
    const std::vector<uint8_t>& cells = w.Cells();
    for (size_t k = 0; k < cellCount; ++k) {
        const size_t from = (index + k) % cellCount;
        turned.Put((cells[from / 8] >> (from % 8)) & 1);
    }
    return std::move(turned.Cells());
}

constexpr uint8_t GapByte = 0x4E;

// The raw bytes of a track its cells must hold: a turn of the disk when what follows is gap
// (which is what a shorter track reads back as).
size_t RawLength(const uint8_t* raw) {
    const uint8_t* tail = raw + MfmDiskTurnBytes;
    const bool gap = std::all_of(tail, raw + MfmTrackBytes, [](uint8_t b) { return b == GapByte; });
    return gap ? MfmDiskTurnBytes : MfmTrackBytes;
}

bool ImageCounts(const uint8_t* image, size_t size, uint32_t& sides, uint32_t& tracks) {
    if (size < DiskHeaderSize || std::memcmp(image, "MFM_DISK", 8) != 0) return false;
    sides = GetLe32(image + 8);
    tracks = GetLe32(image + 12);
    return sides >= 1 && sides <= 2 && tracks <= 255;
}

} // namespace

bool ReadHfeLayout(const uint8_t* hfe, size_t size, HfeLayout& layout, std::string& problem) {
    if (size < HeaderSize ||
        (std::memcmp(hfe, HfeSignature, 8) != 0 && std::memcmp(hfe, HfeVersion3Signature, 8) != 0)) {
        problem = "is not an HFE image";
        return false;
    }
    layout = HfeLayout{};
    layout.Version3 = std::memcmp(hfe, HfeVersion3Signature, 8) == 0;
    layout.Tracks = hfe[9];
    layout.Sides = hfe[10];
    layout.WriteAllowed = hfe[20] != 0x00;
    if (layout.Tracks == 0 || layout.Sides == 0 || layout.Sides > 2) {
        problem = "claims " + std::to_string(layout.Tracks) + " tracks and " + std::to_string(layout.Sides) +
                  " sides";
        return false;
    }
    if (hfe[11] == IsoIbmFm || hfe[11] == EmuFm) {
        problem = "holds FM tracks; the Oric's controllers read MFM";
        return false;
    }
    const size_t table = size_t{Le16(hfe + 18)} * 512;
    if (table < HeaderSize || table + size_t{layout.Tracks} * 4 > size) {
        problem = std::string("has its track table ") +
                  (table < HeaderSize ? "inside its header" : "past the end of the file");
        return false;
    }
    for (int t = 0; t < layout.Tracks; ++t) {
        const uint8_t* entry = hfe + table + 4 * t;
        const HfeLayout::Track place{uint32_t{Le16(entry)} * 512, Le16(entry + 2)};
        // The side-1 half of the last block is the farthest byte a track uses.
        const size_t side = place.Length / 2;
        const size_t pieces = (side + 255) / 256;
        const size_t last =
            pieces ? place.Offset + (pieces - 1) * 512 + 256 + (side - (pieces - 1) * 256) : 0;
        if (place.Offset < HeaderSize || last > size) {
            problem = "has track " + std::to_string(t) +
                      (place.Offset < HeaderSize ? " inside its header" : " past the end of the file");
            return false;
        }
        layout.TrackPlaces.push_back(place);
    }
    return true;
}

bool HfeToMfmDisk(const uint8_t* hfe, size_t size, std::vector<uint8_t>& image, std::string& problem) {
    HfeLayout layout;
    if (!ReadHfeLayout(hfe, size, layout, problem)) return false;
    image.assign(DiskHeaderSize + MfmTrackBytes * layout.Sides * layout.Tracks, 0);
    std::memcpy(image.data(), "MFM_DISK", 8);
    PutLe32(image.data() + 8, layout.Sides);
    PutLe32(image.data() + 12, layout.Tracks);
    PutLe32(image.data() + 16, 1);
    for (int side = 0; side < layout.Sides; ++side) {
        for (int track = 0; track < layout.Tracks; ++track) {
            const std::vector<uint8_t> bytes = SideBytes(hfe, layout, track, side);
            size_t cellCount = bytes.size() * 8;
            const std::vector<uint8_t> cells = layout.Version3 ? PlayOpcodes(bytes, cellCount) : bytes;
            const std::vector<uint8_t> raw = MfmBytes(cells.data(), cellCount);
            uint8_t* out = image.data() + TrackOffset(layout.Tracks, side, track);
            const size_t n = std::min(raw.size(), MfmTrackBytes);
            std::memcpy(out, raw.data(), n);
            // A turn shorter than the image's track ends in gap.
            std::memset(out + n, GapByte, MfmTrackBytes - n);
        }
    }
    return true;
}

std::vector<uint8_t> MfmDiskToHfe(const uint8_t* image, size_t size, int version) {
    uint32_t sides, tracks;
    if (!ImageCounts(image, size, sides, tracks) || tracks == 0) return {};
    static const uint8_t Empty[MfmTrackBytes] = {};
    const auto rawTrack = [&](uint32_t side, uint32_t track) {
        const uint64_t at = TrackOffset(tracks, static_cast<int>(side), static_cast<int>(track));
        return at + MfmTrackBytes <= size ? image + at : Empty;
    };
    const bool v3 = version == 3;
    const size_t tableBlocks = (tracks * 4 + 511) / 512;
    std::vector<uint8_t> out(HeaderSize * (1 + tableBlocks), 0xFF);
    std::memcpy(out.data(), v3 ? HfeVersion3Signature : HfeSignature, 8);
    out[8] = 0;
    out[9] = static_cast<uint8_t>(tracks);
    out[10] = static_cast<uint8_t>(sides);
    out[11] = IsoIbmMfm;
    PutLe16(out.data() + 12, 250); // kbit/s
    PutLe16(out.data() + 14, 300); // turns a minute
    out[16] = 0x07;                // a generic Shugart interface, as the Oric's drives have
    out[17] = 0x01;
    PutLe16(out.data() + 18, 1); // the track table in block 1
    out[20] = 0xFF;              // writes allowed
    out[21] = 0xFF;              // one step a track
    out[22] = out[24] = 0xFF;    // no other encoding for track 0
    for (uint32_t track = 0; track < tracks; ++track) {
        // Both sides turn together: each holds as many of its own bytes as the longer needs.
        size_t rawLength = 0;
        for (uint32_t side = 0; side < sides; ++side)
            rawLength = std::max(rawLength, RawLength(rawTrack(side, track)));
        const size_t sideLength = 2 * rawLength + (v3 ? 1 : 0);
        const size_t blocks = (sideLength + 255) / 256;
        const size_t offset = out.size();
        out.resize(offset + blocks * 512, 0x00);
        uint8_t* entry = out.data() + HeaderSize + 4 * track;
        PutLe16(entry, static_cast<uint16_t>(offset / 512));
        PutLe16(entry + 2, static_cast<uint16_t>(2 * sideLength));
        for (uint32_t side = 0; side < sides; ++side) {
            std::vector<uint8_t> c = MfmCells(rawTrack(side, track), rawLength);
            // Version 3 has the index where its opcode stands: at the start, as version 1.
            if (v3) c.insert(c.begin(), SetIndex);
            for (size_t piece = 0; piece < blocks; ++piece) {
                const size_t n = std::min<size_t>(256, sideLength - piece * 256);
                std::memcpy(out.data() + offset + piece * 512 + side * 256, c.data() + piece * 256, n);
            }
        }
    }
    return out;
}

bool HfeSideCells(const HfeLayout& layout, int track, const uint8_t* raw, size_t rawSize,
                  std::vector<uint8_t>& cells) {
    const size_t length = SideLength(layout, track);
    const size_t room = length - (layout.Version3 && length ? 1 : 0);
    // Two bytes of cells a raw byte; what does not fit must be gap, and a longer place is
    // filled on with gap.
    const size_t fits = std::min(rawSize, room / 2);
    if (!std::all_of(raw + fits, raw + rawSize, [](uint8_t b) { return b == GapByte; })) return false;
    std::vector<uint8_t> bytes(raw, raw + fits);
    bytes.resize(room / 2 + 1, GapByte);
    cells = MfmCells(bytes.data(), bytes.size());
    if (layout.Version3 && length) cells.insert(cells.begin(), SetIndex);
    cells.resize(length);
    return true;
}
