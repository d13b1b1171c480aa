#include "media/oric_disk.h"

#include <cstring>

#include "core/little_endian.h"
#include "media/disk_image.h"
#include "media/mfm_track.h"

namespace {

std::string Count(uint32_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

} // namespace

bool ReadOricDiskGeometry(const uint8_t* bytes, size_t size, OricDiskGeometry& g, std::string& problem) {
    if (size < OricDiskHeaderSize || std::memcmp(bytes, OricDiskSignature, 8) != 0) {
        problem = "is not an ORICDISK image";
        return false;
    }
    g = {GetLe32(bytes + 8), GetLe32(bytes + 12), GetLe32(bytes + 16)};
    if (g.Sides < 1 || g.Sides > 2 || g.Tracks < 1 || g.Tracks > 255 || g.Sectors < 1 ||
        g.Sectors > OricDiskMaxSectors) {
        problem = "claims " + Count(g.Sides, "side") + " of " + Count(g.Tracks, "track") + " of " +
                  Count(g.Sectors, "sector") + ", which no disk has";
        return false;
    }
    const uint64_t needed = OricDiskSectorOffset(g, g.Sides - 1, g.Tracks - 1, g.Sectors) + 256;
    if (size < needed) {
        problem = "holds " + std::to_string((size - OricDiskHeaderSize) / 256) + " of its " +
                  std::to_string((needed - OricDiskHeaderSize) / 256) + " sectors";
        return false;
    }
    return true;
}

bool OricDiskToMfmDisk(const uint8_t* bytes, size_t size, std::vector<uint8_t>& image, std::string& problem) {
    OricDiskGeometry g;
    if (!ReadOricDiskGeometry(bytes, size, g, problem)) return false;
    image.assign(DiskHeaderSize + MfmTrackBytes * g.Sides * g.Tracks, 0);
    std::memcpy(image.data(), "MFM_DISK", 8);
    PutLe32(image.data() + 8, g.Sides);
    PutLe32(image.data() + 12, g.Tracks);
    PutLe32(image.data() + 16, 1);
    uint8_t track[MfmTrackBytes];
    for (uint32_t side = 0; side < g.Sides; ++side)
        for (uint32_t t = 0; t < g.Tracks; ++t) {
            BuildMfmTrack(track, static_cast<uint8_t>(t), static_cast<uint8_t>(side),
                          static_cast<int>(g.Sectors), bytes + OricDiskSectorOffset(g, side, t, 1));
            std::memcpy(image.data() + TrackOffset(g.Tracks, static_cast<int>(side), static_cast<int>(t)),
                        track, MfmTrackBytes);
        }
    return true;
}

bool StandardSectors(const uint8_t* track, size_t size, uint8_t trackNumber, uint8_t side, uint32_t count,
                     std::vector<uint8_t>& sectors) {
    sectors.assign(size_t{count} * 256, 0);
    std::vector<bool> seen(count, false);
    for (const MfmSector& s : MfmSectors(track, size)) {
        if (s.Track != trackNumber || s.Side != side || s.Number < 1 || s.Number > count || s.SizeCode != 1 ||
            !s.IdCrcGood || !s.DataOffset || !s.DataCrcGood || seen[s.Number - 1])
            return false;
        seen[s.Number - 1] = true;
        std::memcpy(sectors.data() + (s.Number - 1u) * 256u, track + s.DataOffset, 256);
    }
    for (const bool b : seen)
        if (!b) return false;
    return true;
}

bool MfmDiskToOricDisk(const uint8_t* image, size_t size, uint32_t sectors, std::vector<uint8_t>& out,
                       std::string& problem) {
    if (size < DiskHeaderSize || std::memcmp(image, "MFM_DISK", 8) != 0) {
        problem = "is not an MFM_DISK image";
        return false;
    }
    const uint32_t sides = GetLe32(image + 8), tracks = GetLe32(image + 12);
    if (sides < 1 || sides > 2 || tracks < 1 || tracks > 255 || sectors < 1 ||
        sectors > static_cast<uint32_t>(OricDiskMaxSectors)) {
        problem = "has a layout the ORICDISK format cannot hold";
        return false;
    }
    out.assign(OricDiskHeaderSize, 0);
    std::memcpy(out.data(), OricDiskSignature, 8);
    PutLe32(out.data() + 8, sides);
    PutLe32(out.data() + 12, tracks);
    PutLe32(out.data() + 16, sectors);
    std::vector<uint8_t> data;
    for (uint32_t side = 0; side < sides; ++side)
        for (uint32_t t = 0; t < tracks; ++t) {
            const uint64_t at = TrackOffset(tracks, static_cast<int>(side), static_cast<int>(t));
            // A track not formatted yet (a disk being formatted side by side) holds zeros.
            if (at + MfmTrackBytes > size || MfmSectors(image + at, MfmTrackBytes).empty()) {
                out.resize(out.size() + size_t{sectors} * 256, 0);
                continue;
            }
            if (!StandardSectors(image + at, MfmTrackBytes, static_cast<uint8_t>(t),
                                 static_cast<uint8_t>(side), sectors, data)) {
                problem = "track " + std::to_string(t) + " of side " + std::to_string(side) +
                          " holds other than " + std::to_string(sectors) + " standard sectors";
                return false;
            }
            out.insert(out.end(), data.begin(), data.end());
        }
    return true;
}
