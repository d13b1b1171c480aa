// Shared by the media tests: temporary folders and files, running a fatal path in a child
// process with its standard output captured, and finding the real firmware.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace media_test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvmedia.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

inline std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

struct ChildResult {
    int exitCode; // -1 when the child did not exit normally
    std::string output;
};

// Runs body in a child process whose standard output is captured; a body that returns
// ends the child with status 0.
template <class Body>
ChildResult RunInChild(Body body) {
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        body();
        std::fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    ChildResult result{-1, {}};
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// Runs body in this process with its standard output captured.
template <class Body>
std::string CaptureStdout(Body body) {
    std::fflush(stdout);
    char name[] = "/tmp/qvstdout.XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    body();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(fd);
    std::string out = ReadFile(name);
    unlink(name);
    return out;
}

// Changes the current folder for the life of the object.
class WorkingDir {
  public:
    explicit WorkingDir(const std::string& path) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingDir() { std::filesystem::current_path(saved_); }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;

  private:
    std::filesystem::path saved_;
};

// The folder of real Oric media, or "" when it is absent (the caller skips, or fails when
// ORIC_MEDIA_REQUIRED=1).
inline std::string MediaDir() {
    const char* env = std::getenv("ORIC_MEDIA");
    std::string dir = env && *env ? env : ORIC_MEDIA_DEFAULT;
    return std::filesystem::is_directory(dir + "/roms") ? dir : std::string();
}

inline bool MediaRequired() {
    const char* env = std::getenv("ORIC_MEDIA_REQUIRED");
    return env && std::strcmp(env, "1") == 0;
}

} // namespace media_test

// Skips the test when the real media are missing, or fails it when CI requires them.
#define REQUIRE_MEDIA_FILE(var, relative)                                                                    \
    const std::string var =                                                                                  \
        media_test::MediaDir().empty() ? std::string() : media_test::MediaDir() + "/" + (relative);          \
    if (var.empty() || !std::filesystem::exists(var)) {                                                      \
        if (media_test::MediaRequired()) FAIL() << "real media missing: " << (relative);                     \
        GTEST_SKIP() << "real media not found (set ORIC_MEDIA): " << (relative);                             \
    }

// The same for a test that needs the whole media folder: var is its path.
#define REQUIRE_MEDIA_DIR(var)                                                                               \
    const std::string var = media_test::MediaDir();                                                          \
    if (var.empty()) {                                                                                       \
        if (media_test::MediaRequired()) FAIL() << "real media missing";                                     \
        GTEST_SKIP() << "real media not found (set ORIC_MEDIA)";                                             \
    }
