#include "world/file_access.h"

#include "world/visible_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string& ProgramFolderStorage() {
    static std::string folder;
    return folder;
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a save really replaces: a symbolic link keeps pointing at the saved world.
std::string SaveTarget(const std::string& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) return resolved.string();
    }
    return path;
}

// Why a save must not replace what path names: a device, a pipe or a folder is not ours to replace, and
// a file the user may not write is refused rather than replaced by renaming over it. Nothing when the
// file does not exist yet or is a regular file the user may write.
std::optional<std::string> RefusedTarget(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt; // creating it reports its own failure
    if (S_ISDIR(info.st_mode)) return std::string("it is a folder");
    if (!S_ISREG(info.st_mode)) return std::string("it is not a regular file");
    if (::access(path.c_str(), W_OK) != 0 || (info.st_mode & 0222) == 0)
        return std::string("the file is read-only");
    return std::nullopt;
}

struct TemporaryFile {
    std::string target;
    std::string temporary;
};

} // namespace

const std::string& ProgramFolder() {
    std::string& folder = ProgramFolderStorage();
    if (folder.empty()) {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        folder = ec ? std::string(".") : exe.parent_path().string();
    }
    return folder;
}

void SetProgramFolder(std::string folder) {
    ProgramFolderStorage() = std::move(folder);
}

std::string ProgramFilePath(std::string_view name) {
    return JoinWindowsPath(ProgramFolder(), name);
}

std::string JoinWindowsPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string FindFileIgnoringCase(const std::string& path) {
    std::error_code ec;
    if (path.empty() || fs::exists(path, ec)) return path;
    const fs::path original(path);
    fs::path found = original.root_path();
    for (const fs::path& part : original.relative_path()) {
        const fs::path exact = found / part;
        if (part == "." || part == ".." || fs::exists(exact, ec)) {
            found = exact;
            continue;
        }
        const fs::path folder = found.empty() ? fs::path(".") : found;
        bool matched = false;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (EqualIgnoringCase(name, part.string())) {
                found /= name;
                matched = true;
                break;
            }
        }
        if (!matched) return path;
    }
    return found.string();
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(ErrnoText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return fail("file too large");
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int saved = errno;
            ::close(fd);
            return fail(ErrnoText(saved));
        }
        if (n == 0) break; // the file shrank while it was read
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

bool WriteFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files,
                          std::string& error) {
    std::vector<TemporaryFile> written;
    auto discard = [&](std::size_t from) {
        for (std::size_t i = from; i < written.size(); ++i) ::unlink(written[i].temporary.c_str());
    };
    for (const auto& [path, bytes] : files)
        if (const std::optional<std::string> why = RefusedTarget(SaveTarget(path))) {
            error = VisibleText(path) + ": " + *why;
            return false;
        }
    for (const auto& [path, bytes] : files) {
        TemporaryFile file{SaveTarget(path), {}};
        int fd = -1;
        for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            file.temporary =
                file.target + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            error = VisibleText(path) + ": " + ErrnoText(errno);
            discard(0);
            return false;
        }
        written.push_back(file);
        struct stat old {};
        if (::stat(file.target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
        const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
        const int saved = errno;
        if (::close(fd) != 0 || !ok) {
            error = VisibleText(path) + ": " + ErrnoText(ok ? errno : saved);
            discard(0);
            return false;
        }
    }
    // Keep the old files under backup names until every new file is in place, so that a failing rename
    // can put back the ones already replaced.
    std::vector<std::string> backups(written.size());
    std::vector<bool> existed(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        struct stat old {};
        existed[i] = ::lstat(written[i].target.c_str(), &old) == 0;
        const std::string backup = written[i].temporary + ".old";
        if (existed[i] && ::link(written[i].target.c_str(), backup.c_str()) == 0) backups[i] = backup;
    }
    auto dropBackups = [&] {
        for (const std::string& backup : backups)
            if (!backup.empty()) ::unlink(backup.c_str());
    };
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (::rename(written[i].temporary.c_str(), written[i].target.c_str()) != 0) {
            error = VisibleText(files[i].first) + ": " + ErrnoText(errno);
            discard(i);
            for (std::size_t j = 0; j < i; ++j) {
                if (!backups[j].empty() && ::rename(backups[j].c_str(), written[j].target.c_str()) == 0)
                    backups[j].clear();
                else if (!existed[j])
                    ::unlink(written[j].target.c_str()); // it did not exist before this save
            }
            dropBackups();
            return false;
        }
    }
    dropBackups();
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool FileExists(const std::string& path, Prompts& prompts) {
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) return !S_ISDIR(info.st_mode);
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            std::error_code ec;
            const fs::path folder = fs::path(path).parent_path();
            if (error == ENOTDIR || (!folder.empty() && !fs::is_directory(folder, ec)))
                prompts.Tell("This drive or path does not exist: " + VisibleText(path), Icon::Warning);
            return false;
        }
        if (error == ENOMEDIUM) {
            if (prompts.Ask("Disk not Ready", Buttons::OkCancel, Icon::Warning, {}) == Answer::Ok) continue;
            return false;
        }
        // Any other failure is reported and answered as "no file"; ending the program would lose the world.
        prompts.Tell("Unexpected error #" + std::to_string(error) + " occurred: " + ErrnoText(error),
                     Icon::Critical);
        return false;
    }
}
