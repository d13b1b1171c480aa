#include "program/media_recognition.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/snapshot.h"
#include "media/csw_file.h"
#include "media/disk_image.h"
#include "media/hfe_image.h"
#include "media/oric_disk.h"
#include "media/outside_file.h"
#include "media/tap_format.h"
#include "media/tape_audio.h"
#include "media/visible_text.h"

namespace {

// A recorded signal changes level every one or two levels (a little more where the recording
// clock drifts), so nearly all its runs of equal levels are short; other data, even random,
// has one run in eight of four levels or more. Silence before the signal is skipped.
bool IsLevelRecording(const uint8_t* head, size_t size) {
    size_t start = 0;
    while (start < size && (head[start] == 0x00 || head[start] == 0xFF)) ++start;
    uint32_t runs = 0, longRuns = 0, length = 0;
    int previous = -1;
    for (size_t i = start; i < size; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            const int level = (head[i] >> bit) & 1;
            if (level == previous) {
                ++length;
                continue;
            }
            if (previous >= 0) {
                ++runs;
                if (length > 3) ++longRuns;
            }
            previous = level;
            length = 1;
        }
    }
    constexpr uint32_t MinimumRuns = 4000; // about a second of signal
    return runs >= MinimumRuns && longRuns * 100 <= runs;
}

// A snapshot our own program wrote with its trailer: the trailer's mark follows the 65600 bytes.
bool HasSnapshotTrailer(uint64_t fileSize, const uint8_t* after, size_t afterSize) {
    return fileSize > SnapshotFileSize && fileSize <= SnapshotFileSize + SnapshotTrailerMax && after &&
           afterSize >= 4 && std::memcmp(after, "QVTR", 4) == 0;
}

bool IsFirmware(const uint8_t* head, size_t size, uint64_t fileSize) {
    if (fileSize != size || (size != 0x800 && size != 0x2000 && size != 0x4000)) return false;
    const uint32_t reset = head[size - 4] | head[size - 3] << 8;
    return reset >= 0x10000 - size;
}

} // namespace

MediaKind RecogniseMedia(const uint8_t* head, size_t headSize, uint64_t fileSize,
                         const uint8_t* afterSnapshot, size_t afterSize) {
    if (headSize >= 8 &&
        (std::memcmp(head, "MFM_DISK", 8) == 0 || std::memcmp(head, HfeSignature, 8) == 0 ||
         std::memcmp(head, HfeVersion3Signature, 8) == 0 || std::memcmp(head, OricDiskSignature, 8) == 0))
        return MediaKind::Disk;
    // The trailer's mark is the surer sign, a snapshot's bare size the weaker one: RAM may start
    // with anything, a tape with its sync bytes.
    if (HasSnapshotTrailer(fileSize, afterSnapshot, afterSize)) return MediaKind::Snapshot;
    if (LooksLikeSoundFile(head, headSize) || LooksLikeCsw(head, headSize)) return MediaKind::Recording;
    if (LooksLikeTapStream(head, headSize)) return MediaKind::Tape;
    if (fileSize == SnapshotFileSize) return MediaKind::Snapshot;
    if (IsFirmware(head, headSize, fileSize)) return MediaKind::Firmware;
    if (IsLevelRecording(head, headSize)) return MediaKind::LevelTape;
    return MediaKind::Unknown;
}

bool RecogniseMediaFile(const char* path, MediaKind& kind, std::string& error) {
    // A FIFO or a device is refused before anything is read, so a drop never waits for ever.
    OutsideRefusal refusal;
    FILE* file = OpenOutsideStream(path, OutsideAccess::Read, 0, &refusal);
    if (!file) {
        error = std::string(Visible(path).Text) + " " + OutsideRefusalText(refusal);
        return false;
    }
    struct stat info;
    std::vector<uint8_t> head(RecognitionHeadSize);
    const bool sized = fstat(fileno(file), &info) == 0;
    const size_t got = std::fread(head.data(), 1, head.size(), file);
    uint8_t after[4];
    size_t afterSize = 0;
    if (sized && static_cast<uint64_t>(info.st_size) > SnapshotFileSize &&
        std::fseek(file, SnapshotFileSize, SEEK_SET) == 0)
        afterSize = std::fread(after, 1, sizeof after, file);
    const bool failed = !sized || std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = std::string(Visible(path).Text) + " cannot be read";
        return false;
    }
    kind = RecogniseMedia(head.data(), got, static_cast<uint64_t>(info.st_size), after, afterSize);
    return true;
}

std::string NotPlayableMessage(const char* path, MediaKind kind) {
    if (kind == MediaKind::Firmware)
        return std::string(Visible(path).Text) +
               ": a ROM image; quorvane.ini names the firmware (AtmosRom=, Oric1Rom=, MicrodiscEprom=, "
               "JasminEprom=, Bank1= to Bank7=)";
    return std::string(Visible(path).Text) +
           ": not a tape, a recording of one or a disk image, nor a snapshot";
}

namespace {

struct Sector {
    const uint8_t* Data;
    size_t Size;
};

// Sector 1 of track 0 side 0 in a raw track: its ID field, then the data after the first 0xFB.
bool FindBootSector(const uint8_t* track, size_t size, Sector& out) {
    static constexpr uint8_t IdMark[] = {0xA1, 0xA1, 0xA1, 0xFE};
    for (size_t i = 0; i + 10 <= size; ++i) {
        if (std::memcmp(track + i, IdMark, sizeof IdMark) != 0) continue;
        const uint8_t* id = track + i + 4;
        if (id[0] != 0 || id[2] != 1 || id[3] > 3) continue;
        const size_t length = size_t{128} << id[3];
        for (size_t j = i + 10; j < size; ++j) {
            if (track[j] != 0xFB) continue;
            if (j + 1 + length > size) return false;
            out = {track + j + 1, length};
            return true;
        }
        return false;
    }
    return false;
}

} // namespace

DiskSystem RecogniseDiskSystem(const uint8_t* track, size_t size) {
    Sector boot{};
    if (!FindBootSector(track, size, boot)) return DiskSystem::Microdisc;
    bool jasmin = false, microdisc = false;
    for (size_t i = 0; i + 2 < boot.Size; ++i) {
        const uint8_t op = boot.Data[i];
        // STY, STA, STX, LDY, LDA, LDX absolute.
        const bool absolute =
            op == 0x8C || op == 0x8D || op == 0x8E || op == 0xAC || op == 0xAD || op == 0xAE;
        if (!absolute || boot.Data[i + 2] != 0x03) continue;
        const uint8_t low = boot.Data[i + 1];
        if (low >= 0xF4) jasmin = true;
        if (low >= 0x10 && low <= 0x1F) microdisc = true;
    }
    return jasmin && !microdisc ? DiskSystem::Jasmin : DiskSystem::Microdisc;
}

DiskSystem RecogniseDiskFile(const char* path) {
    std::vector<uint8_t> image;
    DiskFormat format;
    std::string problem;
    if (!ReadDiskImageFile(path, image, format, problem) || image.size() <= DiskHeaderSize)
        return DiskSystem::Microdisc;
    return RecogniseDiskSystem(image.data() + DiskHeaderSize,
                               std::min<size_t>(image.size() - DiskHeaderSize, RawTrackSize));
}
