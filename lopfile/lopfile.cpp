// lopfile: copies a file from a byte offset to its end into a new file. Its use is stripping the
// 20-byte header of an Oric tape image (.TAP): lopfile image.tap 20 image.raw
//
// Messages are French, Latin-1 encoded (\350 is e grave, \351 e acute), on standard output.
//
// Exit statuses:
//   0    the copy completed, or a one-argument form (--version, --date, any other word)
//   1    wrong number of arguments
//   2    the destination cannot be created, or is the source itself
//   3    a read or a write failed (disk full, I/O error); a regular destination is left as it was
//   255  the source is missing or unreadable (-1 in the code); no destination is created

// Offsets and file sizes past 2 GiB need a 64-bit off_t on every platform.
#define _FILE_OFFSET_BITS 64

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

static_assert(sizeof(off_t) == 8, "lopfile needs 64-bit file offsets");

constexpr const char* VersionText = "0.1";
constexpr const char* DateText = "21/11/2001";
constexpr std::size_t CopyBufferSize = 65516;

constexpr int ExitDone = 0;
constexpr int ExitParameters = 1;
constexpr int ExitDestination = 2;
constexpr int ExitReadWrite = 3;
constexpr int ExitNoSource = -1;

void PrintBanner() {
    printf("lopfile %s\n", VersionText);
    printf("Contact : projet Oric toolkit (quorvane, editor, lopfile)\n");
    printf("retire nom_fichier nombre nom_out\n");
    printf("Retirer une entete .TAP : nombre=20\n");
}

// Reads the offset the way atoi does: leading blanks, an optional sign, then decimal digits up to
// the first other character; no digits give 0. It reads into 64 bits so that offsets past 2 GiB
// work, and a number too large for that saturates where atoi would be undefined.
off_t ParseOffset(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        value = value > (INT64_MAX - digit) / 10 ? INT64_MAX : value * 10 + digit;
    }
    return negative ? -value : value;
}

// Moves the source's read position to offset. A negative offset is refused, as the seek would
// refuse it, and the whole source is copied. A source that cannot seek (a pipe) has its first
// offset bytes read and dropped instead, so the offset is never silently ignored. A regular
// file is sought no further than its end: some file systems (tmpfs) let the seek go to the
// largest offset, and a read there fails instead of finding the end.
bool SkipTo(FILE* source, off_t offset, unsigned char* buffer) {
    struct stat info;
    if (fstat(fileno(source), &info) == 0 && S_ISREG(info.st_mode) && offset > info.st_size)
        offset = info.st_size;
    if (offset <= 0 || fseeko(source, offset, SEEK_SET) == 0) return true;
    while (offset > 0) {
        const std::size_t wanted =
            offset < static_cast<off_t>(CopyBufferSize) ? static_cast<std::size_t>(offset) : CopyBufferSize;
        const std::size_t got = fread(buffer, 1, wanted, source);
        if (got == 0) return !ferror(source);
        offset -= static_cast<off_t>(got);
    }
    return true;
}

// Copies the source from its read position to its end, block by block. Returns the exit status.
int CopyRest(FILE* source, FILE* destination, unsigned char* buffer) {
    for (;;) {
        const std::size_t got = fread(buffer, 1, CopyBufferSize, source);
        if (got == 0) break;
        if (fwrite(buffer, 1, got, destination) != got) {
            printf("Erreur d'\351criture\n");
            return ExitReadWrite;
        }
    }
    if (ferror(source)) {
        printf("Erreur de lecture\n");
        return ExitReadWrite;
    }
    return ExitDone;
}

// True when name is the very regular file open as source: creating it would truncate the source
// before a byte is read. Devices and pipes lose nothing that way and are left alone.
bool IsSameFile(FILE* source, const char* name) {
    struct stat sourceInfo;
    struct stat destinationInfo;
    return fstat(fileno(source), &sourceInfo) == 0 && S_ISREG(sourceInfo.st_mode) &&
           stat(name, &destinationInfo) == 0 && sourceInfo.st_dev == destinationInfo.st_dev &&
           sourceInfo.st_ino == destinationInfo.st_ino;
}

bool IsDirectory(FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the copy is written. A regular file of one name (or a new file) gets the copy under a
// temporary name beside it, which takes its name only once the copy is complete and on the disk:
// a copy that fails leaves an earlier file of that name as it was, as the editors and the shells'
// safe writers do. A name that is a symbolic link has its target replaced, so the link stays. A
// device, a pipe or a file of several names is written where it is.
struct Destination {
    FILE* file = nullptr;
    std::string target;    // the name the copy ends up under
    std::string temporary; // empty when written in place
};

bool OpenDestination(const char* name, Destination& d) {
    struct stat info;
    const bool exists = stat(name, &info) == 0;
    if (exists && (!S_ISREG(info.st_mode) || info.st_nlink > 1)) {
        d.file = fopen(name, "wb");
        return d.file != nullptr;
    }
    char* resolved = exists ? realpath(name, nullptr) : nullptr;
    d.target = resolved ? resolved : name;
    std::free(resolved);
    d.temporary = d.target + ".XXXXXX";
    const int fd = mkstemp(d.temporary.data());
    if (fd < 0) return false;
    // The copy gets the earlier file's permissions, or those a new file gets.
    mode_t mode = info.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    d.file = fdopen(fd, "wb");
    if (d.file) return true;
    close(fd);
    unlink(d.temporary.c_str());
    return false;
}

// Completes the destination; false when any of it may be missing on the disk.
bool FinishDestination(Destination& d, bool copied) {
    bool ok = copied && fflush(d.file) == 0;
    if (!d.temporary.empty()) ok = ok && fsync(fileno(d.file)) == 0;
    ok = fclose(d.file) == 0 && ok;
    if (d.temporary.empty()) return ok;
    ok = ok && rename(d.temporary.c_str(), d.target.c_str()) == 0;
    if (!ok) unlink(d.temporary.c_str());
    return ok;
}

int Copy(const char* sourceName, const char* offsetText, const char* destinationName) {
    FILE* source = fopen(sourceName, "rb");
    // A directory opens but reads nothing: it is no more a source than a missing file.
    if (source != nullptr && IsDirectory(source)) {
        fclose(source);
        source = nullptr;
    }
    if (source == nullptr) {
        printf("Fichier inexistant\n");
        return ExitNoSource;
    }
    const off_t offset = ParseOffset(offsetText);

    if (IsSameFile(source, destinationName)) {
        fclose(source);
        printf("Fichier de sortie identique au fichier source\n");
        return ExitDestination;
    }
    Destination destination;
    if (!OpenDestination(destinationName, destination)) {
        fclose(source);
        printf("Impossible de cr\351er le fichier de sortie\n");
        return ExitDestination;
    }

    unsigned char buffer[CopyBufferSize];
    int status = ExitReadWrite;
    if (SkipTo(source, offset, buffer))
        status = CopyRest(source, destination.file, buffer);
    else
        printf("Erreur de lecture\n");
    fclose(source);
    // Buffered bytes reach the disk only here, so a full disk may show up at this last step.
    if (!FinishDestination(destination, status == ExitDone) && status == ExitDone) {
        printf("Erreur d'\351criture\n");
        status = ExitReadWrite;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        if (strcmp(argv[1], "--version") == 0) printf("%s\n", VersionText);
        if (strcmp(argv[1], "--date") == 0) printf("%s\n", DateText);
        return ExitDone;
    }
    PrintBanner();
    if (argc != 4) {
        printf("Erreur de param\350tres\n");
        return ExitParameters;
    }
    return Copy(argv[1], argv[2], argv[3]);
}
