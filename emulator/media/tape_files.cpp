#include "media/tape_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/outside_file.h"

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
               };
               return lower(x) == lower(y);
           });
}

// The names of the current folder's entries, sorted so that a choice among several is the same
// from run to run.
std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens a regular file for reading. O_NONBLOCK keeps a FIFO from blocking the open; it does
// not matter for a regular file.
FILE* OpenRegular(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

// A file of the current folder, the way a name from the emulated program may reach it.
FILE* OpenInFolder(const char* name) {
    return ResolvesWithin(name, ".") ? OpenRegular(name) : nullptr;
}

FILE* OpenIgnoringCase(const std::string& wanted, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (EqualIgnoringCase(n, wanted))
            if (FILE* file = OpenInFolder(n.c_str())) return file;
    return nullptr;
}

bool HasTapEnding(const std::string& n) {
    return n.size() > 4 && EqualIgnoringCase(n.substr(n.size() - 4), ".tap");
}

FILE* OpenOnlyTapFile() {
    std::string only;
    int count = 0;
    for (const std::string& n : FolderNames()) {
        struct stat st;
        if (!HasTapEnding(n) || stat(n.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        only = n;
        ++count;
    }
    return count == 1 ? OpenInFolder(only.c_str()) : nullptr;
}

} // namespace

bool TapeNameConfined(const char* name) {
    return name[0] != '.' && std::strchr(name, '/') == nullptr;
}

bool SkipToTapeSync(FILE* file) {
    unsigned char block[16384];
    int run = 0;
    for (long searched = 0; searched < TapeSyncSearchLimit;) {
        const size_t want = static_cast<size_t>(std::min<long>(sizeof block, TapeSyncSearchLimit - searched));
        const size_t got = std::fread(block, 1, want, file);
        for (size_t i = 0; i < got; ++i) {
            run = block[i] == 0x16 ? run + 1 : 0;
            if (run == 3) {
                // Back to the byte after the sync: the ROM reads on from there.
                std::fseek(file, -static_cast<long>(got - i - 1), SEEK_CUR);
                return true;
            }
        }
        if (got < want) return false;
        searched += static_cast<long>(got);
    }
    return false;
}

FILE* OpenTapePrograms(const std::vector<uint8_t>& programs) {
    static std::vector<uint8_t> copy;
    copy = programs;
    if (copy.empty()) return nullptr;
    return fmemopen(copy.data(), copy.size(), "rb");
}

FILE* OpenTapeForLoad(const char* name, const char* fallback, const std::vector<uint8_t>* fallbackPrograms) {
    if (name[0] == '\0') {
        if (FILE* file = OpenInFolder(UnnamedTapeFile)) return file;
        if (fallbackPrograms) return OpenTapePrograms(*fallbackPrograms);
        if (fallback)
            if (FILE* file = OpenRegular(fallback)) return file;
        return OpenOnlyTapFile();
    }
    if (!TapeNameConfined(name)) return nullptr;
    if (FILE* file = OpenInFolder(name)) return file;
    const std::vector<std::string> names = FolderNames();
    if (FILE* file = OpenIgnoringCase(name, names)) return file;
    return OpenIgnoringCase(std::string(name) + ".tap", names);
}

bool BeginTapeSave(TapeSaveRecord& save, const char* name, bool append, const char** why) {
    save = TapeSaveRecord{};
    *why = nullptr;
    if (std::strlen(name) >= sizeof save.Name) {
        *why = "the name is too long";
        return false;
    }
    std::strcpy(save.Name, name);

    // The file being replaced: only a regular file that may be written, reached without
    // following a link.
    struct stat old = {};
    bool exists = false;
    int oldFd = open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (oldFd >= 0) {
        exists = fstat(oldFd, &old) == 0 && S_ISREG(old.st_mode);
        close(oldFd);
        if (!exists) {
            *why = "it is not a regular file";
            return false;
        }
        // A file without write permission is the user's own protection, also for a superuser.
        if ((old.st_mode & 0222) == 0) {
            *why = "it is read-only";
            return false;
        }
    } else if (errno != ENOENT) {
        *why = errno == ELOOP                                        ? "it is a symbolic link"
               : errno == EACCES || errno == EPERM || errno == EROFS ? "it is read-only"
               : errno == EISDIR || errno == ENXIO                   ? "it is not a regular file"
                                                                     : std::strerror(errno);
        return false;
    }

    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::snprintf(save.TemporaryName, sizeof save.TemporaryName, ".quorvane-save.%d.%d",
                      static_cast<int>(getpid()), attempt);
        fd = open(save.TemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    save.Replacing = exists;
    // The new file keeps the permissions of the one it replaces.
    if (exists) fchmod(fd, old.st_mode & 07777);
    save.File = fdopen(fd, "wb");
    if (!save.File) {
        *why = std::strerror(errno);
        close(fd);
        unlink(save.TemporaryName);
        return false;
    }
    if (append && exists) {
        const int in = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        int error = in < 0 ? errno : 0;
        char buffer[4096];
        ssize_t n = 0;
        while (in >= 0 && !error && (n = read(in, buffer, sizeof buffer)) > 0)
            if (std::fwrite(buffer, 1, static_cast<size_t>(n), save.File) != static_cast<size_t>(n))
                error = errno;
        if (in >= 0 && n < 0 && !error) error = errno;
        if (in >= 0) close(in);
        if (error) {
            *why = std::strerror(error);
            std::fclose(save.File);
            unlink(save.TemporaryName);
            save = TapeSaveRecord{};
            return false;
        }
    }
    return true;
}

namespace {

void Refused(TapeSaveRecord& save) {
    if (!save.Failed) save.Error = errno;
    save.Failed = true;
}

} // namespace

void WriteTapeSave(TapeSaveRecord& save, int byte) {
    if (!save.File) return;
    if (std::fputc(byte, save.File) == EOF) Refused(save);
    save.WrittenAfterCommit = save.Committed;
}

bool CommitTapeSave(TapeSaveRecord& save) {
    if (!save.File) return false;
    if (save.Committed) return !save.Failed;
    if (std::fflush(save.File) != 0 || fsync(fileno(save.File)) != 0) Refused(save);
    if (!save.Failed && std::rename(save.TemporaryName, save.Name) != 0) Refused(save);
    if (!save.Failed) SyncFolderOf(save.Name);
    if (save.Failed) {
        std::fclose(save.File);
        unlink(save.TemporaryName);
        const int error = save.Error;
        save = TapeSaveRecord{};
        save.Error = error;
        return false;
    }
    save.Committed = true;
    return true;
}

bool FinishTapeSave(TapeSaveRecord& save) {
    if (!save.File) return false;
    const bool unsynced = save.WrittenAfterCommit;
    bool ok = CommitTapeSave(save);
    int error = save.Error;
    // A committed file was synced: a close that fails loses nothing of it but the bytes that
    // went into it after the commit.
    if (save.File && std::fclose(save.File) != 0 && unsynced) {
        ok = false;
        error = errno;
    }
    save = TapeSaveRecord{};
    save.Error = error;
    return ok;
}

void AbandonTapeSave(TapeSaveRecord& save) {
    if (!save.File) return;
    std::fclose(save.File);
    if (!save.Committed) unlink(save.TemporaryName);
    save = TapeSaveRecord{};
}
