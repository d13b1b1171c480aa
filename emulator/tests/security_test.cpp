// The security promises of quorvane, end to end with the real program: a setuid start gives up
// its privilege before it opens a file; a link planted where it writes (the listing file, a tape
// save's name, the printer output, a screenshot, the Dump) is not followed; tape names cannot
// leave the current folder; nothing runs a shell, the file selector included; and a snapshot
// cannot name a file to open outside what the user gave.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::FindRow;
using quorvane_test::Joined;
using quorvane_test::TextScreen;

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

// Runs program (quorvane unless given) in dir; prepare runs in the child first, as the child's
// own set-up (a private /tmp, another user).
media_test::ChildResult RunProgram(
    const std::string& dir, const std::vector<std::string>& args,
    const std::function<bool()>& prepare = [] { return true; },
    const std::string& program = QUORVANE_BINARY) {
    return media_test::RunInChild([&] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        if (!prepare()) _exit(125);
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(60);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("ORIC");
        execv(program.c_str(), argv.data());
        _exit(127);
    });
}

// A private /tmp for the child, so that a link planted at the listing file's fixed name is seen
// by this run alone. It still shows everything /tmp holds (the build, the media and the test's
// folders may lie there): each entry is bound, or its link made again, into the new /tmp.
bool PrivateTmp(const std::string& planted) {
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    DIR* old = opendir("/tmp");
    if (!old) return false;
    const std::string oldPath = "/proc/self/fd/" + std::to_string(dirfd(old)) + "/";
    if (mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return false;
    while (const dirent* entry = readdir(old)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "quorvane.lst") continue;
        const std::string from = oldPath + name, to = "/tmp/" + name;
        struct stat st;
        if (lstat(from.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlink(from.c_str(), target, sizeof target - 1);
            if (n < 0) continue;
            target[n] = '\0';
            if (symlink(target, to.c_str()) != 0) return false;
            continue;
        }
        const bool made =
            S_ISDIR(st.st_mode) ? mkdir(to.c_str(), 0700) == 0 : mknod(to.c_str(), S_IFREG | 0600, 0) == 0;
        if (!made || mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    }
    closedir(old);
    return symlink(planted.c_str(), "/tmp/quorvane.lst") == 0;
}

// Tried in a child as the run does it: a superuser may still be refused, in a chroot whose root
// is no mount point for one.
bool CanMakeAPrivateTmp() {
    if (geteuid() != 0) return false;
    const auto r = media_test::RunInChild([] {
        _exit(unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") == 0
                  ? 0
                  : 1);
    });
    return r.exitCode == 0;
}

class Security : public testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_MEDIA_DIR(media);
        atmos = media + "/roms/basic11b.rom";
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
        WriteFile(victim / "precious", "precious");
    }
    std::string Precious() const { return ReadFile(victim / "precious"); }
    std::string atmos;
    TempDir dir, victim;
};

// Started setuid root by another user, quorvane is that user before it opens a single file: a
// ROM only root may read is refused, and what it writes belongs to the user.
TEST_F(Security, ASetuidStartGivesUpItsPrivilegeBeforeOpeningAFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to make a setuid program";
    struct statvfs fsInfo;
    ASSERT_EQ(statvfs(dir.path().c_str(), &fsInfo), 0);
    if (fsInfo.f_flag & ST_NOSUID) GTEST_SKIP() << "the temporary folder is mounted nosuid";
    const std::string program = dir / "quorvane";
    fs::copy_file(QUORVANE_BINARY, program);
    ASSERT_EQ(chown(program.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(program.c_str(), 04755), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    fs::copy_file(atmos, dir / "root.rom");
    ASSERT_EQ(chmod((dir / "root.rom").c_str(), 0600), 0);
    const auto asNobody = [] {
        return setgroups(0, nullptr) == 0 && setresgid(Nobody, Nobody, Nobody) == 0 &&
               setresuid(Nobody, Nobody, Nobody) == 0;
    };
    WriteFile(dir / "e", "150 dump\n");

    WriteFile(dir / "quorvane.ini", "AtmosRom=" + dir / "root.rom" + "\n");
    ASSERT_EQ(chmod((dir / "quorvane.ini").c_str(), 0644), 0);
    auto run = RunProgram(dir.path(), {"--headless", "--warp", "--events", "e"}, asNobody, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Rom " + dir / "root.rom" + " is not accessible (permission denied)"),
              std::string::npos)
        << run.output;

    // The settings file itself, only root's, is not read either.
    ASSERT_EQ(chmod((dir / "quorvane.ini").c_str(), 0600), 0);
    run = RunProgram(dir.path(), {"--headless", "--warp", "--events", "e"}, asNobody, program);
    EXPECT_EQ(run.exitCode, 1) << run.output;

    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    ASSERT_EQ(chmod((dir / "quorvane.ini").c_str(), 0644), 0);
    run = RunProgram(dir.path(), {"--headless", "--warp", "--events", "e"}, asNobody, program);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    struct stat st;
    ASSERT_EQ(stat((dir / "Dump").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, Nobody) << "the snapshot is the user's";
}

struct PlantedCase {
    const char* where;
    const char* settings; // more lines of quorvane.ini
    const char* link;     // the name planted in the run's folder ("" for the listing file)
    const char* events;
    int exitCode;
};

// A link planted where quorvane writes points at another file of the user's: that file stays as
// it was, whichever writer meets the link.
TEST_F(Security, PlantedLinksAreNotFollowed) {
    const PlantedCase cases[] = {
        {"a tape save's name", "", "LINK", "150 type 10 REM\\n\n250 type CSAVE\"LINK\"\\n\n450 dump\n", 0},
        {"the printer output", "Printer=yes\nPrinterOutput=printed\n", "printed", "150 dump\n", 1},
        {"a screenshot", "", "Screen1.bmp", "150 screenshot\n200 dump\n", 0},
        {"the Dump", "", "Dump", "150 dump\n", 0},
    };
    for (const PlantedCase& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir run;
        WriteFile(run / "quorvane.ini", "AtmosRom=" + atmos + "\n" + c.settings);
        WriteFile(run / "e", c.events);
        ASSERT_EQ(symlink((victim / "precious").c_str(), (run / c.link).c_str()), 0);
        const auto r = RunProgram(run.path(), {"--headless", "--warp", "--events", "e"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_EQ(Precious(), "precious");
    }
}

// The listing file has a fixed name in a folder everybody writes: a link planted there is not
// followed, and the listing goes to a private file of the user's instead.
TEST_F(Security, APlantedListingFileIsNotFollowed) {
    if (!CanMakeAPrivateTmp())
        GTEST_SKIP()
            << "needs the superuser, in a root that is a mount point, to give the run a /tmp of its own";
    TempDir outside;
    WriteFile(outside / "precious", "precious");
    fs::create_directory(outside / "runtime");
    fs::create_directory(outside / "run");
    WriteFile(outside / "run/quorvane.ini", "AtmosRom=" + atmos + "\n");
    WriteFile(outside / "run/e", "150 dump\n");
    const auto r = RunProgram(".", {"--headless", "--warp", "--events", "e"}, [&] {
        setenv("XDG_RUNTIME_DIR", (outside / "runtime").c_str(), 1);
        return chdir((outside / "run").c_str()) == 0 && PrivateTmp(outside / "precious");
    });
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(ReadFile(outside / "precious"), "precious");
    EXPECT_TRUE(fs::exists(outside / "runtime/quorvane.lst")) << "listed where it is the user's own";
}

// Names from the emulated program stay in the current folder, for saving and for loading: a
// program cannot read a file beside the folder, nor write one there.
TEST_F(Security, TapeNamesCannotLeaveTheFolder) {
    const std::string work = dir / "work";
    fs::create_directory(work);
    fs::copy_file(dir / "quorvane.ini", work + "/quorvane.ini");
    // A BASIC program whose one line prints OUTSIDE, saved beside the folder and linked into it.
    WriteFile(dir / "e", "150 type 10 PRINT \"OUTSIDE\"\\n\n300 type CSAVE\"P\"\\n\n450 dump\n");
    ASSERT_EQ(quorvane_test::RunQuorvane(dir.path(), {"--headless", "--warp", "--events", "e"}).exitCode, 0);
    ASSERT_TRUE(fs::exists(dir / "P"));
    ASSERT_EQ(symlink((dir / "P").c_str(), (work + "/LINKED").c_str()), 0);
    WriteFile(work + "/e", "150 type CSAVE\"../ESCAPED\"\\n\n250 type CSAVE\"/tmp/ESCAPED\"\\n\n400 dump\n");
    auto r = quorvane_test::RunQuorvane(work, {"--headless", "--warp", "--events", "e"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(fs::exists(dir / "ESCAPED"));
    EXPECT_FALSE(fs::exists("/tmp/ESCAPED"));
    // A load that finds no file leaves the ROM searching the tape; the program from outside is
    // nowhere in memory.
    const auto loaded = [](const std::string& folder, const char* name) {
        WriteFile(folder + "/e", std::string("150 type CLOAD\"") + name + "\"\\n\n300 dump\n");
        const auto run = quorvane_test::RunQuorvane(folder, {"--headless", "--warp", "--events", "e"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadFile(folder + "/Dump").substr(0, 0xB000).find("OUTSIDE") != std::string::npos;
    };
    EXPECT_TRUE(loaded(dir.path(), "P")) << "in its own folder the program loads";
    for (const char* name : {"../P", "LINKED", "/tmp/../"}) EXPECT_FALSE(loaded(work, name)) << name;
}

// quorvane never starts another program: it imports none of the functions that would, and a file
// whose name is a shell command, chosen in the file selector, is only a name.
TEST_F(Security, NothingRunsAShell) {
    const auto symbols = RunProgram(
        dir.path(), {"-D", "--undefined-only", QUORVANE_BINARY}, [] { return true; }, "/usr/bin/nm");
    if (symbols.exitCode == 127) GTEST_SKIP() << "no nm to list the program's symbols";
    ASSERT_EQ(symbols.exitCode, 0) << symbols.output;
    for (const char* call :
         {"system", "popen", "execl", "execlp", "execle", "execv", "execvp", "execvpe", "execve", "fexecve",
          "posix_spawn", "posix_spawnp", "fork", "vfork", "wordexp"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(symbols.output.find(std::string(" U ") + call + "\n"), std::string::npos);
        EXPECT_EQ(symbols.output.find(std::string(" U ") + call + "@"), std::string::npos);
    }
    // The first file of the selector after ".." is the command, mounted as the tape.
    const std::string command = "$(touch PWNED);touch PWNED2;`touch PWNED3`";
    WriteFile(dir / command, std::string("\x16\x16\x16\x24", 4));
    // F1 (the bar on drive A); Down past the tape mode to the tape file and Return (the selector),
    // Down to the first file and Return (mounted in fast mode), F1.
    WriteFile(dir / "e",
              "150 tap F1\n160 tap DOWN\n168 tap DOWN\n176 tap RETURN\n184 tap DOWN\n192 tap RETURN\n"
              "200 tap F1\n300 dump\n");
    const auto r = quorvane_test::RunQuorvane(dir.path(), {"--headless", "--warp", "--events", "e"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* made : {"PWNED", "PWNED2", "PWNED3"}) EXPECT_FALSE(fs::exists(dir / made)) << made;
    EXPECT_NE(ReadFile(dir / "Dump").find(command, 0x10000), std::string::npos) << "the selector mounted it";
}

// A snapshot names its tape; resumed, only a file of the snapshot's own folder is opened, and
// read-only. A tape the user gave from elsewhere is named, not opened again.
TEST_F(Security, ASnapshotCannotNameAFileOutsideWhatTheUserGave) {
    WriteFile(victim / "secret.tap", std::string(4000, '\x55'));
    WriteFile(dir / "e", "150 tap F9\n");
    auto r = quorvane_test::RunQuorvane(
        dir.path(), {"--headless", "--warp", "--events", "e", "--tape", victim / "secret.tap"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    WriteFile(dir / "e", "50 dump\n");
    r = quorvane_test::RunQuorvane(dir.path(), {"-r", "--headless", "--warp", "--events", "e"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("The snapshot's tape " + victim / "secret.tap" +
                            " is not a file of the snapshot's folder: no tape is mounted"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(ReadFile(victim / "secret.tap"), std::string(4000, '\x55'));
}

} // namespace
