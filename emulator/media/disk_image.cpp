#include "media/disk_image.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "core/little_endian.h"
#include "media/hfe_image.h"
#include "media/oric_disk.h"
#include "media/outside_file.h"
#include "media/user_report.h"
#include "media/visible_text.h"
#include "media/whole_file.h"

DriveSlotRecord DriveSlots[DriveSlotCount];
uint8_t TrackBuffer[RawTrackSize];
int CurrentDrive;
bool TrackChanged;

namespace {

constexpr char Signature[8] = {'M', 'F', 'M', '_', 'D', 'I', 'S', 'K'};

// Which track of the current drive the buffer holds.
int BufferSide;
int BufferTrack;

// Tracks whose write the host refused, kept until it takes them: the buffer can move on to
// another track without losing them. The controller refuses new writes once this is full.
struct KeptTrack {
    int Drive;
    int Side;
    int Track;
    uint8_t Bytes[RawTrackSize];
};
constexpr int KeptTrackCapacity = 16;
KeptTrack KeptTracks[KeptTrackCapacity];
int KeptTrackCount;

bool ValidDrive(int drive) {
    return drive >= 0 && drive < DriveSlotCount;
}

// A drive whose image came from an HFE or ORICDISK file: the slot's file is a temporary
// MFM_DISK copy, and each track written to it is written back into the original.
struct ForeignImage {
    DiskFormat Format;
    FILE* Original;
    HfeLayout Hfe;
    OricDiskGeometry Old;
};
ForeignImage Foreign[DriveSlotCount];

// Larger files are no floppy disk in any of these formats.
constexpr uint64_t ForeignImageLimit = 64 << 20;

bool Convert(const std::vector<uint8_t>& bytes, DiskFormat format, std::vector<uint8_t>& image,
             std::string& problem) {
    if (format == DiskFormat::Hfe) {
        if (HfeToMfmDisk(bytes.data(), bytes.size(), image, problem)) return true;
        problem = "is an HFE image that " + problem;
        return false;
    }
    if (OricDiskToMfmDisk(bytes.data(), bytes.size(), image, problem)) return true;
    problem = "is an ORICDISK image that " + problem;
    return false;
}

DiskFormat FormatOf(const uint8_t* head, size_t size) {
    if (size >= 8 &&
        (std::memcmp(head, HfeSignature, 8) == 0 || std::memcmp(head, HfeVersion3Signature, 8) == 0))
        return DiskFormat::Hfe;
    if (size >= 8 && std::memcmp(head, OricDiskSignature, 8) == 0) return DiskFormat::OricDisk;
    return DiskFormat::MfmDisk;
}

// The whole MFM_DISK copy as it stands now.
bool ShadowBytes(const DriveSlotRecord& slot, std::vector<uint8_t>& bytes) {
    return ReadWholeStream(slot.File, ForeignImageLimit, bytes);
}

// Where the drive's file lies: its absolute path, which a change of the current folder does not
// move, else its name as given.
const char* PathOf(const DriveSlotRecord& slot) {
    return slot.Place.Path[0] ? slot.Place.Path : slot.Name;
}

// After a file was replaced whole, the original is opened again where it lies.
bool ReopenOriginal(int drive, const std::vector<uint8_t>& written) {
    ForeignImage& f = Foreign[drive];
    DriveSlotRecord& slot = DriveSlots[drive];
    const std::string path = PathOf(slot);
    FILE* file = OpenOutsideStream(path.c_str(), OutsideAccess::ReadWrite, 0, nullptr);
    if (!file) return false;
    std::fclose(f.Original);
    f.Original = file;
    AdoptMediumFile(file, path.c_str(), slot.Place);
    std::string problem;
    if (f.Format == DiskFormat::Hfe) return ReadHfeLayout(written.data(), written.size(), f.Hfe, problem);
    return ReadOricDiskGeometry(written.data(), written.size(), f.Old, problem);
}

bool WriteOriginalAt(FILE* file, uint64_t offset, const uint8_t* data, size_t size) {
    const bool written = fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                         std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
    std::clearerr(file);
    return written;
}

// The disk can no longer be held by its old-format file: it goes on as a new MFM_DISK image
// beside it, which the drive then uses. The old file keeps the disk as it was before.
bool MoveToMfmDisk(int drive, const std::string& why) {
    DriveSlotRecord& slot = DriveSlots[drive];
    std::vector<uint8_t> bytes;
    if (!ShadowBytes(slot, bytes)) return false;
    // The new name as the user gave the old one, made where the old file lies.
    const auto withoutExtension = [](std::string base) {
        const size_t slash = base.rfind('/');
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
        return base;
    };
    const std::string given = withoutExtension(slot.Name), where = withoutExtension(PathOf(slot));
    char name[DiskNameSize];
    char path[PATH_MAX];
    FILE* file = nullptr;
    for (int i = 1; i <= 9 && !file; ++i) {
        const char* pattern = i == 1 ? "%s-mfm.dsk" : "%s-mfm%d.dsk";
        if (std::snprintf(name, sizeof name, pattern, given.c_str(), i) >= static_cast<int>(sizeof name) ||
            std::snprintf(path, sizeof path, pattern, where.c_str(), i) >= static_cast<int>(sizeof path))
            return false;
        // Exclusive creation: a file of that name is never overwritten.
        file = std::fopen(path, "w+bx");
    }
    if (!file) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
        std::fclose(file);
        std::remove(path);
        return false;
    }
    ReportToUser("%s: %s; the disk's changes go to %s, an MFM_DISK image, from now on",
                 Visible(slot.Name).Text, why.c_str(), Visible(name).Text);
    std::fclose(slot.File);
    std::fclose(Foreign[drive].Original);
    Foreign[drive] = ForeignImage{};
    slot.File = file;
    std::memcpy(slot.Name, name, std::strlen(name) + 1);
    AdoptMediumFile(file, path, slot.Place);
    return true;
}

// The track just written to the MFM_DISK copy, written into the original file: in place when
// it fits there, else the file laid out anew (and replaced whole, never left half written).
bool WriteBackToOriginal(int drive, int side, int track, const uint8_t* bytes) {
    ForeignImage& f = Foreign[drive];
    const DriveSlotRecord& slot = DriveSlots[drive];
    if (f.Format == DiskFormat::Hfe) {
        const bool inside = static_cast<uint32_t>(side) < f.Hfe.Sides &&
                            static_cast<uint32_t>(track) < f.Hfe.Tracks && slot.Sides <= f.Hfe.Sides &&
                            slot.Tracks <= f.Hfe.Tracks;
        std::vector<uint8_t> cells;
        if (inside && HfeSideCells(f.Hfe, track, bytes, RawTrackSize, cells)) {
            for (size_t piece = 0; piece * 256 < cells.size(); ++piece) {
                const size_t n = std::min<size_t>(256, cells.size() - piece * 256);
                if (!WriteOriginalAt(f.Original, HfePiece(f.Hfe, track, side, piece),
                                     cells.data() + piece * 256, n))
                    return false;
            }
            return true;
        }
        std::vector<uint8_t> image;
        if (!ShadowBytes(slot, image)) return false;
        const std::vector<uint8_t> hfe = MfmDiskToHfe(image.data(), image.size(), f.Hfe.Version3 ? 3 : 1);
        std::string problem;
        if (hfe.empty()) return MoveToMfmDisk(drive, "an HFE image holds at most 255 tracks");
        return WriteWholeFile(PathOf(slot), hfe, problem) && ReopenOriginal(drive, hfe);
    }
    std::vector<uint8_t> sectors;
    const bool standard = StandardSectors(bytes, RawTrackSize, static_cast<uint8_t>(track),
                                          static_cast<uint8_t>(side), f.Old.Sectors, sectors);
    if (!standard) return MoveToMfmDisk(drive, "an ORICDISK image holds only standard sectors");
    if (slot.Sides <= f.Old.Sides && slot.Tracks <= f.Old.Tracks)
        return WriteOriginalAt(f.Original, OricDiskSectorOffset(f.Old, side, track, 1), sectors.data(),
                               sectors.size());
    // The disk grew: the old format puts side 1 after all of side 0, so the file is laid out anew.
    std::vector<uint8_t> image, old;
    std::string problem;
    if (!ShadowBytes(slot, image)) return false;
    if (!MfmDiskToOricDisk(image.data(), image.size(), f.Old.Sectors, old, problem))
        return MoveToMfmDisk(drive, "an ORICDISK image holds only standard sectors");
    return WriteWholeFile(PathOf(slot), old, problem) && ReopenOriginal(drive, old);
}

// Whether an image of these counts can be addressed whole.
bool LayoutFits(uint64_t sides, uint64_t tracks) {
    return sides * tracks <= (DiskImageLimit - DiskHeaderSize) / RawTrackSize;
}

void EmptySlot(DriveSlotRecord& slot) {
    slot.File = nullptr;
    slot.ReadOnly = false;
    slot.Name[0] = '\0';
    slot.Place.Path[0] = '\0';
    slot.Place.RemovedWriteBits = 0;
    slot.Sides = slot.Tracks = slot.Geometry = 0;
    slot.TrackPosition = 0;
    slot.HeaderChanged = false;
}

bool Seek(FILE* file, uint64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// Each write is flushed at once: the image on disk is the disk, whatever happens next.
bool WriteAt(FILE* file, uint64_t offset, const uint8_t* data, size_t size) {
    const bool written =
        Seek(file, offset) && std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
    std::clearerr(file);
    return written;
}

bool WriteHeader(DriveSlotRecord& slot) {
    uint8_t header[DiskHeaderWritten];
    std::memcpy(header, Signature, sizeof Signature);
    PutLe32(header + 8, slot.Sides);
    PutLe32(header + 12, slot.Tracks);
    PutLe32(header + 16, slot.Geometry);
    return WriteAt(slot.File, 0, header, sizeof header);
}

// A track goes to the file only after the header that counts it. A track the layout does not
// count has no place in the file: written where it would lie, it would grow the file past what
// the header says (so that the image no longer opens) or go over another side's tracks.
bool WriteSlotTrack(DriveSlotRecord& slot, int side, int track, const uint8_t* bytes) {
    if (side < 0 || track < 0 || static_cast<uint32_t>(side) >= slot.Sides ||
        static_cast<uint32_t>(track) >= slot.Tracks) {
        errno = EINVAL;
        return false;
    }
    if (slot.HeaderChanged) {
        if (!WriteHeader(slot)) return false;
        slot.HeaderChanged = false;
    }
    if (!WriteAt(slot.File, TrackOffset(slot.Tracks, side, track), bytes, RawTrackSize)) return false;
    const int drive = static_cast<int>(&slot - DriveSlots);
    return !Foreign[drive].Original || WriteBackToOriginal(drive, side, track, bytes);
}

// Tries the drive's kept tracks again; those written leave the store.
void WriteKeptTracks(int drive) {
    DriveSlotRecord& slot = DriveSlots[drive];
    if (!slot.File || slot.ReadOnly) return;
    int left = 0;
    for (int i = 0; i < KeptTrackCount; ++i) {
        const KeptTrack& kept = KeptTracks[i];
        if (kept.Drive == drive && WriteSlotTrack(slot, kept.Side, kept.Track, kept.Bytes)) continue;
        if (left != i) KeptTracks[left] = kept;
        ++left;
    }
    KeptTrackCount = left;
}

void ReportUnwritten(int drive, int side, int track) {
    std::fprintf(stderr, "Could not write track %d of side %d back to %s\n", track, side,
                 Visible(DriveSlots[drive].Name).Text);
}

// The first write the host refuses is said at once (a disk full while a disk operating system
// formats would otherwise show only at quitting); once writes go through again, a later
// refusal is said again.
bool WriteRefusalSaid[DriveSlotCount];

void ReportWriteOutcome(int drive, bool written, int error) {
    if (written || WriteRefusalSaid[drive]) {
        if (written) WriteRefusalSaid[drive] = false;
        return;
    }
    WriteRefusalSaid[drive] = true;
    ReportToUser("Disk image %s: a write was refused (%s); the disk gets a write fault and the track is kept "
                 "to be written again",
                 Visible(DriveSlots[drive].Name).Text, std::strerror(error));
}

// The buffer's changes move aside so that the buffer can take another track.
void KeepBuffer() {
    TrackChanged = false;
    if (KeptTrackCount == KeptTrackCapacity) {
        // The controller refuses writes before the store can fill up; this is the last resort.
        ReportUnwritten(CurrentDrive, BufferSide, BufferTrack);
        return;
    }
    KeptTrack& kept = KeptTracks[KeptTrackCount++];
    kept.Drive = CurrentDrive;
    kept.Side = BufferSide;
    kept.Track = BufferTrack;
    std::memcpy(kept.Bytes, TrackBuffer, RawTrackSize);
}

// A track formatted anew makes any kept copy of it stale.
void DropKeptTrack(int drive, int side, int track) {
    for (int i = 0; i < KeptTrackCount; ++i) {
        const KeptTrack& kept = KeptTracks[i];
        if (kept.Drive != drive || kept.Side != side || kept.Track != track) continue;
        if (i != KeptTrackCount - 1) KeptTracks[i] = KeptTracks[KeptTrackCount - 1];
        --KeptTrackCount;
        return;
    }
}

// A kept copy of the track is newer than the file: it becomes the buffer again.
bool TakeKeptTrack(int drive, int side, int track) {
    for (int i = 0; i < KeptTrackCount; ++i) {
        KeptTrack& kept = KeptTracks[i];
        if (kept.Drive != drive || kept.Side != side || kept.Track != track) continue;
        std::memcpy(TrackBuffer, kept.Bytes, RawTrackSize);
        if (i != KeptTrackCount - 1) kept = KeptTracks[KeptTrackCount - 1];
        --KeptTrackCount;
        TrackChanged = true;
        return true;
    }
    return false;
}

struct ImageHeader {
    uint32_t Sides, Tracks, Geometry;
};

// The counts of an MFM_DISK header at the start of file; false, with the line said, for a file
// that is none. An image cut inside its counts, or whose counts give no layout to go by, is no
// disk image either: nothing is guessed. One side and no track is a new image not yet formatted.
bool ReadImageHeader(FILE* file, const char* name, ImageHeader& h) {
    uint8_t header[DiskHeaderWritten];
    const size_t got = std::fread(header, 1, sizeof header, file);
    h.Sides = got == sizeof header ? GetLe32(header + 8) : 0;
    h.Tracks = got == sizeof header ? GetLe32(header + 12) : 0;
    h.Geometry = got == sizeof header ? GetLe32(header + 16) : 0;
    const bool newImage = h.Sides == 1 && h.Tracks == 0;
    const bool layout = h.Sides > 0 && h.Tracks > 0 && LayoutFits(h.Sides, h.Tracks);
    if (got == sizeof header && std::memcmp(header, Signature, sizeof Signature) == 0 && (newImage || layout))
        return true;
    ReportToUser("%s is not a disk image", Visible(name).Text);
    return false;
}

void ReportRefusal(const char* name, OutsideRefusal refusal) {
    if (refusal == OutsideRefusal::NotRegular)
        ReportToUser("%s is not a disk image", Visible(name).Text);
    else
        ReportToUser("Disk image %s %s", Visible(name).Text, OutsideRefusalText(refusal));
}

// Looked at from the file's start wherever the stream stands (a drive's stream stands at its
// track), and left at the start.
DiskFormat FormatOfFile(FILE* file) {
    uint8_t head[8];
    std::rewind(file);
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::rewind(file);
    return FormatOf(head, got);
}

// An HFE or ORICDISK file as a temporary MFM_DISK copy for the drive, at its start, with what
// the write back needs to know of the file; null with the line said when it cannot be.
FILE* MfmDiskCopyOf(FILE* file, const char* name, DiskFormat format, ForeignImage& f) {
    std::vector<uint8_t> bytes, image;
    std::string problem;
    FILE* copy = nullptr;
    bool converted = ReadWholeStream(file, ForeignImageLimit, bytes);
    if (!converted) problem = "is larger than any floppy disk";
    converted = converted && Convert(bytes, format, image, problem);
    if (converted) {
        copy = std::tmpfile();
        converted = copy && std::fwrite(image.data(), 1, image.size(), copy) == image.size() &&
                    std::fflush(copy) == 0;
        if (!converted) problem = "cannot be copied for the drive (the temporary folder refused it)";
    }
    if (!converted) {
        ReportToUser("%s %s", Visible(name).Text, problem.c_str());
        if (copy) std::fclose(copy);
        return nullptr;
    }
    f = ForeignImage{format, nullptr, {}, {}};
    if (format == DiskFormat::Hfe)
        ReadHfeLayout(bytes.data(), bytes.size(), f.Hfe, problem);
    else
        ReadOricDiskGeometry(bytes.data(), bytes.size(), f.Old, problem);
    std::rewind(copy);
    return copy;
}

// The MFM_DISK image the drive works on, from the file: the file itself, or for an HFE or
// ORICDISK file its copy. Null with the line said for what is no disk image.
FILE* DriveImageOf(FILE* file, const char* name, ForeignImage& f, ImageHeader& h) {
    f = ForeignImage{};
    const DiskFormat format = FormatOfFile(file);
    FILE* image = format == DiskFormat::MfmDisk ? file : MfmDiskCopyOf(file, name, format, f);
    if (!image) return nullptr;
    if (ReadImageHeader(image, name, h)) return image;
    if (image != file) std::fclose(image);
    return nullptr;
}

// Read-write when the host allows it, unless asked for read-only (or an HFE image's header
// keeps it from being written). The file is looked at before the drive lets go of its disk: a
// file that cannot be mounted leaves the drive as it was.
bool OpenImage(const char* name, int drive, bool readOnly) {
    if (!ValidDrive(drive)) return false;
    // The name is kept whole so the image can be reopened by it; a longer one cannot be.
    if (std::strlen(name) >= DiskNameSize) {
        ReportToUser("Disk image %s: a name of more than %d bytes cannot be mounted", Visible(name).Text,
                     DiskNameSize - 1);
        return false;
    }
    // Only a regular file is a disk image: a FIFO, a folder or a device is refused at once.
    OutsideRefusal refusal;
    ImageHeader h;
    ForeignImage foreign;
    FILE* look = OpenOutsideStream(name, OutsideAccess::Read, 0, &refusal);
    if (!look) {
        ReportRefusal(name, refusal);
        return false;
    }
    FILE* looked = DriveImageOf(look, name, foreign, h);
    if (looked && looked != look) std::fclose(looked);
    std::fclose(look);
    if (!looked) return false;
    // A disk the emulator's header keeps from being written is a protected disk.
    if (foreign.Format == DiskFormat::Hfe && !foreign.Hfe.WriteAllowed) readOnly = true;

    CloseDiskImage(drive);
    WriteRefusalSaid[drive] = false;
    DriveSlotRecord& slot = DriveSlots[drive];
    MediumPlaceRecord place;
    FILE* file = OpenMediumFile(name, "Disk image", readOnly, place, &refusal);
    if (!file) {
        ReportRefusal(name, refusal);
        return false;
    }
    // Read again from the file opened: it is the one the drive keeps (for an HFE or ORICDISK
    // file, the one each track written goes back into).
    FILE* image = DriveImageOf(file, name, Foreign[drive], h);
    if (!image) {
        Foreign[drive] = ForeignImage{};
        std::fclose(file);
        return false;
    }
    if (image != file) Foreign[drive].Original = file;
    slot.File = image;
    slot.ReadOnly = readOnly;
    std::memcpy(slot.Name, name, std::strlen(name) + 1);
    slot.Place = place;
    slot.Sides = h.Sides;
    slot.Tracks = h.Tracks;
    slot.Geometry = h.Geometry;
    slot.TrackPosition = DiskHeaderSize;
    return true;
}

} // namespace

bool OpenDiskImage(const char* name, int drive) {
    return OpenImage(name, drive, false);
}

void CloseDiskImage(int drive) {
    if (!ValidDrive(drive)) return;
    DriveSlotRecord& slot = DriveSlots[drive];
    if (slot.File) {
        if (drive == CurrentDrive) SaveTrackChanges();
        WriteKeptTracks(drive);
        // What the host still refuses is lost with the image: said, never silently.
        int left = 0;
        for (int i = 0; i < KeptTrackCount; ++i) {
            if (KeptTracks[i].Drive == drive) {
                ReportUnwritten(drive, KeptTracks[i].Side, KeptTracks[i].Track);
                continue;
            }
            if (left != i) KeptTracks[left] = KeptTracks[i];
            ++left;
        }
        KeptTrackCount = left;
        std::fclose(slot.File);
        if (Foreign[drive].Original) std::fclose(Foreign[drive].Original);
    }
    Foreign[drive] = ForeignImage{};
    if (drive == CurrentDrive) TrackChanged = false;
    EmptySlot(slot);
}

bool NewDiskImage(int drive) {
    if (!ValidDrive(drive)) return false;
    CloseDiskImage(drive);
    char name[16];
    bool found = false;
    for (int i = 0; i <= 9 && !found; ++i) {
        if (i == 0)
            std::snprintf(name, sizeof name, "________.dsk");
        else
            std::snprintf(name, sizeof name, "_______%d.dsk", i);
        FILE* probe = std::fopen(name, "rb");
        if (probe)
            std::fclose(probe);
        else
            found = true;
    }
    if (!found) return false;
    // Exclusive creation: a file that appeared since the probe is never overwritten.
    FILE* file = std::fopen(name, "w+bx");
    if (!file) return false;
    DriveSlotRecord& slot = DriveSlots[drive];
    slot.File = file;
    slot.ReadOnly = false;
    std::memcpy(slot.Name, name, std::strlen(name) + 1);
    AdoptMediumFile(file, name, slot.Place);
    slot.Sides = 1;
    slot.Tracks = 0;
    slot.Geometry = 1;
    slot.TrackPosition = DiskHeaderSize;
    if (!WriteHeader(slot)) {
        CloseDiskImage(drive);
        return false;
    }
    return true;
}

namespace {

// The user's file of the drive's disk: the image itself, or the HFE or ORICDISK file its copy
// is written back into.
FILE*& MediumFileOf(int drive) {
    return Foreign[drive].Original ? Foreign[drive].Original : DriveSlots[drive].File;
}

bool OwesTracks(int drive) {
    for (int i = 0; i < KeptTrackCount; ++i)
        if (KeptTracks[i].Drive == drive) return true;
    return false;
}

// The image the drive works on, taken again from its file (for an HFE or ORICDISK file, a new
// copy); false, with the line said, for a file that is no disk image.
bool RereadDriveImage(int drive) {
    DriveSlotRecord& slot = DriveSlots[drive];
    FILE* file = MediumFileOf(drive);
    // What the stream read before may have been written over since: its buffer goes.
    std::fflush(file);
    const bool hadCopy = Foreign[drive].Original != nullptr;
    ForeignImage foreign;
    ImageHeader h;
    FILE* image = DriveImageOf(file, slot.Name, foreign, h);
    if (!image) return false;
    if (hadCopy) std::fclose(slot.File);
    if (image != file) foreign.Original = file;
    Foreign[drive] = foreign;
    slot.File = image;
    slot.Sides = h.Sides;
    slot.Tracks = h.Tracks;
    slot.Geometry = h.Geometry;
    return true;
}

} // namespace

void ProtectDiskImage(int drive) {
    if (!ValidDrive(drive) || !DriveSlots[drive].File) return;
    DriveSlotRecord& slot = DriveSlots[drive];
    // What the drive still owes the image goes there before it becomes read-only.
    if (drive == CurrentDrive) SaveTrackChanges();
    WriteKeptTracks(drive);
    ProtectMediumFile(MediumFileOf(drive), slot.Place, "Disk image");
    slot.ReadOnly = true;
}

void UnprotectDiskImage(int drive) {
    if (!ValidDrive(drive) || !DriveSlots[drive].File) return;
    DriveSlotRecord& slot = DriveSlots[drive];
    const bool wasReadOnly = slot.ReadOnly;
    slot.ReadOnly = !UnprotectMediumFile(MediumFileOf(drive), slot.Place, "Disk image");
    if (slot.ReadOnly || !wasReadOnly || slot.HeaderChanged || OwesTracks(drive)) return;
    // While the drive only read the file, another writer (another drive or another program) may
    // have changed it, formatted more tracks above all: the drive's image is taken from the file
    // again, or its first write would go by the old layout and put side 1 over the other
    // writer's tracks. A file that is no disk image any more stays read-only.
    if (!RereadDriveImage(drive)) {
        slot.ReadOnly = true;
        return;
    }
    // The buffer holds the track as it was read before.
    if (drive == CurrentDrive) ReadTrack(drive, BufferSide, BufferTrack);
}

void ReadTrack(int drive, int side, int track) {
    if (TrackChanged && !WriteBackTrack() && TrackChanged) {
        // The buffer is already the newest copy of the very track asked for.
        if (drive == CurrentDrive && side == BufferSide && track == BufferTrack) return;
        KeepBuffer();
    }
    std::memset(TrackBuffer, 0, sizeof TrackBuffer);
    if (!ValidDrive(drive)) return;
    CurrentDrive = drive;
    BufferSide = side;
    BufferTrack = track;
    DriveSlotRecord& slot = DriveSlots[drive];
    if (!slot.File || side < 0 || track < 0) return;
    slot.TrackPosition = TrackOffset(slot.Tracks, side, track);
    if (TakeKeptTrack(drive, side, track)) {
        WriteBackTrack();
        return;
    }
    if (!Seek(slot.File, slot.TrackPosition)) return;
    size_t n = 0;
    while (n < RawTrackSize) {
        const size_t got = std::fread(TrackBuffer + n, 1, RawTrackSize - n, slot.File);
        if (got == 0) break;
        n += got;
    }
    std::clearerr(slot.File);
    Seek(slot.File, slot.TrackPosition);
}

void SaveTrackChanges() {
    if (TrackChanged && !WriteBackTrack() && TrackChanged) KeepBuffer();
}

bool WriteBackTrack() {
    DriveSlotRecord& slot = DriveSlots[CurrentDrive];
    // With no writable image the changes have nowhere to go.
    if (!slot.File || slot.ReadOnly) {
        TrackChanged = false;
        return false;
    }
    WriteKeptTracks(CurrentDrive);
    TrackChanged = !WriteSlotTrack(slot, BufferSide, BufferTrack, TrackBuffer);
    const int error = errno;
    Seek(slot.File, slot.TrackPosition);
    ReportWriteOutcome(CurrentDrive, !TrackChanged, error);
    return !TrackChanged;
}

int WriteFormattedTrack(int drive, int side, int track) {
    if (!ValidDrive(drive) || side < 0 || track < 0) return FormatRefused;
    DriveSlotRecord& slot = DriveSlots[drive];
    if (!slot.File || slot.ReadOnly) return FormatRefused;
    const uint32_t sides = slot.Sides < static_cast<uint32_t>(side) + 1 ? side + 1 : slot.Sides;
    const uint32_t tracks = slot.Tracks < static_cast<uint32_t>(track) + 1 ? track + 1 : slot.Tracks;
    if (!LayoutFits(sides, tracks)) return FormatRefused;
    // The buffer now holds this track, whatever it held before.
    if (drive != CurrentDrive || side != BufferSide || track != BufferTrack) {
        TrackChanged = false;
        CurrentDrive = drive;
        BufferSide = side;
        BufferTrack = track;
    }
    // Side-1 tracks sit after all side-0 tracks, so a side-0 track added after side 1 was
    // formatted moves where side 1 is expected; the disk operating systems format side 0
    // completely first, and the layout is left to that order.
    slot.Sides = sides;
    slot.Tracks = tracks;
    slot.HeaderChanged = true;
    DropKeptTrack(drive, side, track);
    slot.TrackPosition = TrackOffset(slot.Tracks, side, track);
    TrackChanged = true;
    return WriteBackTrack() ? FormatWritten : FormatFailed;
}

bool DiskChangesCanBeKept() {
    return KeptTrackCount < KeptTrackCapacity;
}

bool FlushDiskImages() {
    if (TrackChanged) WriteBackTrack();
    for (int d = 0; d < DriveSlotCount; ++d) WriteKeptTracks(d);
    if (TrackChanged) ReportUnwritten(CurrentDrive, BufferSide, BufferTrack);
    for (int i = 0; i < KeptTrackCount; ++i)
        ReportUnwritten(KeptTracks[i].Drive, KeptTracks[i].Side, KeptTracks[i].Track);
    return !TrackChanged && KeptTrackCount == 0;
}

DiskFormat DriveDiskFormat(int drive) {
    return ValidDrive(drive) && Foreign[drive].Original ? Foreign[drive].Format : DiskFormat::MfmDisk;
}

const char* DiskFormatName(DiskFormat format) {
    switch (format) {
    case DiskFormat::Hfe: return "HFE";
    case DiskFormat::OricDisk: return "ORICDISK";
    case DiskFormat::MfmDisk: break;
    }
    return "MFM_DISK";
}

bool ReadDiskImageFile(const char* path, std::vector<uint8_t>& image, DiskFormat& format,
                       std::string& problem) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, DiskImageLimit, bytes, problem)) return false;
    format = FormatOf(bytes.data(), bytes.size());
    if (format != DiskFormat::MfmDisk) {
        if (bytes.size() > ForeignImageLimit) {
            problem = "is larger than any floppy disk";
            return false;
        }
        return Convert(bytes, format, image, problem);
    }
    if (bytes.size() < DiskHeaderWritten || std::memcmp(bytes.data(), Signature, sizeof Signature) != 0) {
        problem = "is not a disk image";
        return false;
    }
    image = std::move(bytes);
    return true;
}
