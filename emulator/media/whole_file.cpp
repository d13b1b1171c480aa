#include "media/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "media/outside_file.h"

bool ReadWholeStream(std::FILE* file, uint64_t maxSize, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::rewind(file);
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        if (bytes.size() > maxSize) return false;
    }
    const bool read = !std::ferror(file);
    std::rewind(file);
    return read;
}

bool ReadWholeFile(const char* path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& problem) {
    bytes.clear();
    OutsideRefusal refusal;
    const int fd = OpenOutsideFile(path, OutsideAccess::Read, maxSize, &refusal);
    if (fd < 0) {
        problem = OutsideRefusalText(refusal);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot be read: ") + std::strerror(errno);
            close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        // A file that grows while it is read is held to the same limit.
        if (maxSize && bytes.size() > maxSize) {
            problem = OutsideRefusalText(OutsideRefusal::TooLarge);
            close(fd);
            bytes.clear();
            return false;
        }
    }
    close(fd);
    return true;
}

namespace {

struct BytesToWrite {
    const std::vector<uint8_t>* Bytes;
};

bool WriteBytes(const char* temporary, void* context) {
    const std::vector<uint8_t>& bytes = *static_cast<BytesToWrite*>(context)->Bytes;
    FILE* file = std::fopen(temporary, "wb");
    if (!file) return false;
    // An empty file is written by writing nothing (an empty vector may have no data at all).
    bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0) written = false;
    return written;
}

} // namespace

bool WriteFileThrough(const char* path, bool (*write)(const char* temporary, void* context), void* context,
                      std::string& problem) {
    OutsideRefusal refusal;
    if (!MayReplace(path, &refusal)) {
        problem = std::string("it ") + OutsideRefusalText(refusal);
        return false;
    }
    // A fresh name of its own beside the target: nothing planted under a fixed name is followed.
    std::string temporary = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    // The new file gets the permissions of the one it replaces, else those of any new file.
    struct stat old;
    if (stat(path, &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    bool written = write(temporary.c_str(), context);
    int error = written ? 0 : errno;
    if (written) {
        // On the disk before it takes the name, so a crash leaves the old file or the new one.
        const int sync = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        if (sync < 0 || fsync(sync) != 0) {
            written = false;
            error = errno;
        }
        if (sync >= 0) close(sync);
    }
    if (written && std::rename(temporary.c_str(), path) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        problem = error ? std::strerror(error) : "the write failed";
        std::remove(temporary.c_str());
    }
    return written;
}

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string& problem) {
    BytesToWrite context{&bytes};
    return WriteFileThrough(path, WriteBytes, &context, problem);
}
