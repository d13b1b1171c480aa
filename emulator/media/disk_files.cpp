#include "media/disk_files.h"

#include <set>
#include <utility>

#include "core/little_endian.h"
#include "media/mfm_track.h"

namespace {

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::string Trimmed(const uint8_t* text, size_t size) {
    std::string s(reinterpret_cast<const char*>(text), size);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    size_t first = 0;
    while (first < s.size() && s[first] == ' ') ++first;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return s.substr(first);
}

// The 256-byte sectors of an MFM_DISK image, found by their ID fields.
class SectorReader {
  public:
    explicit SectorReader(const std::vector<uint8_t>& image) : image_(image) {
        if (image.size() >= 20) {
            sides_ = GetLe32(image.data() + 8);
            tracks_ = GetLe32(image.data() + 12);
        }
    }

    uint32_t Tracks() const { return tracks_; }
    uint32_t Sides() const { return sides_; }

    bool Read(uint32_t side, uint32_t track, uint8_t number, const uint8_t*& data,
              std::string& problem) const {
        const std::string where = "track " + std::to_string(track) + (side ? " of side 1" : "") + " sector " +
                                  std::to_string(number);
        const uint64_t at = 256 + uint64_t{MfmTrackBytes} * (uint64_t{side} * tracks_ + track);
        if (side >= sides_ || track >= tracks_ || at + MfmTrackBytes > image_.size()) {
            problem = where + " is not on the disk (is the image cut short?)";
            return false;
        }
        const uint8_t* raw = image_.data() + at;
        const MfmSector* found = nullptr;
        const std::vector<MfmSector> sectors = MfmSectors(raw, MfmTrackBytes);
        for (const MfmSector& s : sectors)
            if (s.Number == number && s.DataOffset && (!found || s.Track == track)) found = &s;
        if (!found) {
            problem = where + " is missing";
            return false;
        }
        if (found->Size != 256) {
            problem = where + " holds " + std::to_string(found->Size) + " bytes, not 256";
            return false;
        }
        if (!found->DataCrcGood) {
            problem = where + " has a bad CRC";
            return false;
        }
        data = raw + found->DataOffset;
        return true;
    }

  private:
    const std::vector<uint8_t>& image_;
    uint32_t sides_ = 0, tracks_ = 0;
};

// A directory or descriptor chain longer than a disk has sectors has looped.
constexpr size_t ChainLimit = 4096;

std::pair<uint32_t, uint32_t> SedoricPlace(uint8_t track) {
    return {track >> 7, track & 0x7Fu};
}

std::pair<uint32_t, uint32_t> FtDosPlace(const SectorReader& disk, uint8_t track) {
    return track >= disk.Tracks() ? std::pair{1u, track - disk.Tracks()} : std::pair{0u, uint32_t{track}};
}

std::string Place(uint8_t track, uint8_t sector) {
    return "track " + std::to_string(track) + " sector " + std::to_string(sector);
}

std::string SedoricType(uint8_t type) {
    if (type & 0x80) return "BASIC";
    if (type & 0x40) return "code";
    return "type " + std::to_string(type);
}

bool ReadSedoric(const SectorReader& disk, DiskDirectory& d, std::string& problem) {
    const uint8_t *name, *map;
    if (!disk.Read(0, 20, 1, name, problem) || !disk.Read(0, 20, 2, map, problem)) return false;
    d.System = DiskFileSystem::Sedoric;
    d.Title = Trimmed(name + 9, 21);
    d.FreeSectors = Le16(map + 2);
    d.Geometry =
        std::string(map[9] & 0x80 ? "D" : "S") + "/" + std::to_string(map[6]) + "/" + std::to_string(map[7]);
    std::set<std::pair<uint8_t, uint8_t>> seen;
    uint8_t track = 20, sector = 4;
    while (track || sector) {
        if (!seen.insert({track, sector}).second || seen.size() > ChainLimit) {
            problem = "the directory loops back to " + Place(track, sector);
            return false;
        }
        const auto [side, t] = SedoricPlace(track);
        const uint8_t* dir;
        if (!disk.Read(side, t, sector, dir, problem)) {
            problem = "the directory's " + problem;
            return false;
        }
        for (int e = 16; e < 256; e += 16) {
            const uint8_t* entry = dir + e;
            if (entry[0] == 0) continue;
            DiskFileEntry f;
            const std::string base = Trimmed(entry, 9), extension = Trimmed(entry + 9, 3);
            f.Name = extension.empty() ? base : base + "." + extension;
            f.DescriptorTrack = entry[12];
            f.DescriptorSector = entry[13];
            f.Sectors = entry[14];
            f.Locked = (entry[15] & 0x80) != 0;
            const auto [ds, dt] = SedoricPlace(entry[12]);
            const uint8_t* descriptor;
            std::string why;
            if (!disk.Read(ds, dt, entry[13], descriptor, why)) {
                f.Problem = "its descriptor: " + why;
            } else if (descriptor[2] != 0xFF) {
                f.Problem = "its descriptor at " + Place(entry[12], entry[13]) + " is no Sedoric descriptor";
            } else {
                f.Described = true;
                f.Type = SedoricType(descriptor[3]);
                f.AutoRun = (descriptor[3] & 0x01) != 0;
                f.Start = Le16(descriptor + 4);
                f.End = Le16(descriptor + 6);
                f.Exec = Le16(descriptor + 8);
            }
            d.Files.push_back(f);
        }
        track = dir[0];
        sector = dir[1];
    }
    return true;
}

bool LooksLikeFtDos(const uint8_t* dir) {
    const uint8_t* entry = dir + 4;
    return (entry[2] == 'U' || entry[2] == 'L') && entry[11] == '.';
}

bool ReadFtDos(const SectorReader& disk, DiskDirectory& d, std::string& problem) {
    const uint8_t *map, *first;
    if (!disk.Read(0, 20, 1, map, problem) || !disk.Read(0, 20, 2, first, problem)) return false;
    d.System = DiskFileSystem::FtDos;
    d.Title = Trimmed(map + 0xF8, 8);
    std::set<std::pair<uint8_t, uint8_t>> seen;
    uint8_t track = 20, sector = 2;
    uint64_t used = 0;
    while (track != 0xFF) {
        if (!seen.insert({track, sector}).second || seen.size() > ChainLimit) {
            problem = "the directory loops back to " + Place(track, sector);
            return false;
        }
        const auto [side, t] = FtDosPlace(disk, track);
        const uint8_t* dir;
        if (!disk.Read(side, t, sector, dir, problem)) {
            problem = "the directory's " + problem;
            return false;
        }
        for (int e = 4; e + 18 <= 256; e += 18) {
            const uint8_t* entry = dir + e;
            if ((entry[2] != 'U' && entry[2] != 'L') || entry[0] == 0xFF) continue;
            DiskFileEntry f;
            const std::string base = Trimmed(entry + 3, 8), extension = Trimmed(entry + 12, 3);
            f.Name = extension.empty() ? base : base + "." + extension;
            f.Locked = entry[2] == 'L';
            f.Type = std::string(1, static_cast<char>(entry[15] >= 32 && entry[15] < 127 ? entry[15] : '?'));
            f.Sectors = Le16(entry + 16);
            f.DescriptorTrack = entry[0];
            f.DescriptorSector = entry[1];
            used += f.Sectors;
            const uint8_t* descriptor;
            std::string why;
            const auto [ds, dt] = FtDosPlace(disk, entry[0]);
            if (entry[0] == 0 && entry[1] == 0) {
                f.Problem = "the system itself, on the disk's first tracks";
            } else if (!disk.Read(ds, dt, entry[1], descriptor, why)) {
                f.Problem = "its descriptor: " + why;
            } else {
                f.Described = true;
                f.Start = Le16(descriptor + 2);
                const uint16_t length = Le16(descriptor + 4);
                f.End = static_cast<uint16_t>(f.Start + length - 1);
            }
            d.Files.push_back(f);
        }
        track = dir[2];
        sector = dir[3];
    }
    // As FT-DOS counts them: the disk's sectors less the files' and two of its own.
    uint32_t perTrack = 0;
    const uint8_t* probe;
    std::string ignored;
    for (uint8_t n = 1; n < 64 && disk.Read(0, 20, n, probe, ignored); ++n) perTrack = n;
    const uint64_t total = uint64_t{disk.Sides()} * disk.Tracks() * perTrack;
    d.FreeSectors = total > used + 2 ? static_cast<uint32_t>(total - used - 2) : 0;
    return true;
}

} // namespace

bool ReadDiskDirectory(const std::vector<uint8_t>& image, DiskDirectory& directory, std::string& problem) {
    directory = DiskDirectory{};
    const SectorReader disk(image);
    if (disk.Sides() == 0 || disk.Tracks() <= 20) {
        problem = "has no track 20, where Sedoric and FT-DOS keep their directories";
        return false;
    }
    const uint8_t* map;
    if (!disk.Read(0, 20, 2, map, problem)) return false;
    if (map[0] == 0xFF && map[1] == 0x00) return ReadSedoric(disk, directory, problem);
    if (LooksLikeFtDos(map)) return ReadFtDos(disk, directory, problem);
    problem = "holds no Sedoric or FT-DOS directory";
    return false;
}

bool ReadDiskFile(const std::vector<uint8_t>& image, const DiskDirectory& directory,
                  const DiskFileEntry& file, std::vector<uint8_t>& data, std::string& problem) {
    data.clear();
    if (!file.Described) {
        problem = file.Name + ": " + file.Problem;
        return false;
    }
    const SectorReader disk(image);
    const bool sedoric = directory.System == DiskFileSystem::Sedoric;
    const size_t length = file.End >= file.Start ? size_t{file.End} - file.Start + 1 : 0;
    std::set<std::pair<uint8_t, uint8_t>> seen;
    uint8_t track = file.DescriptorTrack, sector = file.DescriptorSector;
    size_t pair = sedoric ? 12 : 6;
    while (data.size() < length) {
        if (!seen.insert({track, sector}).second || seen.size() > ChainLimit) {
            problem = file.Name + ": its descriptors loop back to " + Place(track, sector);
            return false;
        }
        const auto [side, t] = sedoric ? SedoricPlace(track) : FtDosPlace(disk, track);
        const uint8_t* descriptor;
        if (!disk.Read(side, t, sector, descriptor, problem)) {
            problem = file.Name + ": its descriptor's " + problem;
            return false;
        }
        for (; pair + 1 < 256 && data.size() < length; pair += 2) {
            const uint8_t dataTrack = descriptor[pair], dataSector = descriptor[pair + 1];
            if (!sedoric && dataTrack == 0xFF) break;
            const auto [dataSide, dt] = sedoric ? SedoricPlace(dataTrack) : FtDosPlace(disk, dataTrack);
            const uint8_t* bytes;
            if (!disk.Read(dataSide, dt, dataSector, bytes, problem)) {
                problem = file.Name + ": its " + problem;
                return false;
            }
            data.insert(data.end(), bytes, bytes + 256);
        }
        if (data.size() >= length) break;
        track = descriptor[0];
        sector = descriptor[1];
        if ((sedoric && track == 0 && sector == 0) || (!sedoric && track == 0xFF)) {
            problem = file.Name + ": its sectors end before its " + std::to_string(length) + " bytes";
            return false;
        }
        pair = 2;
    }
    data.resize(length);
    return true;
}
