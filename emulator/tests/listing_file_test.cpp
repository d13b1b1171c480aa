#include "media/listing_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "media_test_support.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

// $XDG_RUNTIME_DIR and $TMPDIR point at folders of the test's own for its life.
class ListingFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Save("XDG_RUNTIME_DIR", savedXdg);
        Save("TMPDIR", savedTmp);
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        setenv("TMPDIR", temp.path().c_str(), 1);
        preferred = shared / "quorvane.lst";
    }
    void TearDown() override {
        Restore("XDG_RUNTIME_DIR", savedXdg);
        Restore("TMPDIR", savedTmp);
    }

    static void Save(const char* name, std::string& into) {
        const char* v = std::getenv(name);
        into = v ? std::string("=") + v : std::string();
    }
    static void Restore(const char* name, const std::string& from) {
        if (from.empty())
            unsetenv(name);
        else
            setenv(name, from.c_str() + 1, 1);
    }

    // Opens the listing file, writes a line into it and returns the path chosen.
    std::string OpenAndWrite() {
        const int fd = OpenListingFile(preferred.c_str());
        if (fd < 0) return "";
        EXPECT_EQ(write(fd, "listed\n", 7), 7);
        close(fd);
        return ListingFilePath();
    }

    TempDir shared, runtime, temp;
    std::string preferred, savedXdg, savedTmp;
};

TEST_F(ListingFileTest, NewFileIsPrivateAndKeepsItsName) {
    EXPECT_EQ(OpenAndWrite(), preferred);
    struct stat st;
    ASSERT_EQ(stat(preferred.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(preferred), "listed\n");
}

TEST_F(ListingFileTest, OwnFileIsTruncatedAndReused) {
    WriteFile(preferred, "an older and longer listing\n");
    EXPECT_EQ(OpenAndWrite(), preferred);
    EXPECT_EQ(ReadFile(preferred), "listed\n");
}

TEST_F(ListingFileTest, PlantedNamesAreNeverWrittenThrough) {
    const std::string victim = shared / "victim";
    const std::string fallback = runtime / "quorvane.lst";
    const struct {
        const char* name;
        std::function<bool()> plant; // false when this host cannot plant it
    } cases[] = {
        {"symbolic link to a file of ours", [&] { return symlink(victim.c_str(), preferred.c_str()) == 0; }},
        {"dangling symbolic link",
         [&] { return symlink((shared / "not-yet").c_str(), preferred.c_str()) == 0; }},
        {"second name of a file of ours", [&] { return link(victim.c_str(), preferred.c_str()) == 0; }},
        {"named pipe", [&] { return mkfifo(preferred.c_str(), 0666) == 0; }},
        {"folder", [&] { return mkdir(preferred.c_str(), 0777) == 0; }},
        {"file of another user",
         [&] {
             WriteFile(preferred, "theirs");
             return chown(preferred.c_str(), 65534, 65534) == 0 && geteuid() != 65534;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(preferred);
        std::filesystem::remove(fallback);
        std::filesystem::remove(shared / "not-yet");
        WriteFile(victim, "precious");
        if (!c.plant()) {
            ADD_FAILURE() << "could not plant the name";
            continue;
        }
        EXPECT_EQ(OpenAndWrite(), fallback);
        EXPECT_EQ(ReadFile(victim), "precious");
        EXPECT_FALSE(std::filesystem::exists(shared / "not-yet"));
        EXPECT_EQ(ReadFile(fallback), "listed\n");
    }
}

TEST_F(ListingFileTest, FallsBackToTmpdirThenGivesUp) {
    ASSERT_EQ(symlink("/dev/null", preferred.c_str()), 0);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(OpenAndWrite(), temp / "quorvane.lst");

    setenv("TMPDIR", "relative/folder", 1);
    EXPECT_EQ(OpenListingFile(preferred.c_str()), -1);
    EXPECT_STREQ(ListingFilePath(), "");
}

// Every run of quorvane (other tests', other users') truncates and writes the fixed name, so the
// file's content may change at any moment; what this run wrote is known by its own descriptor: it
// is the file of the name chosen, and its own position says that the line written after the
// redirection, and nothing before it, went to the file's start.
TEST_F(ListingFileTest, StandardOutputMovesToTheFile) {
    const std::string pathFile = temp / "path";
    const auto r = media_test::RunInChild([&] {
        std::printf("before\n");
        if (!RedirectToListingFile()) std::exit(2);
        struct stat out, named;
        if (fstat(STDOUT_FILENO, &out) != 0 || stat(ListingFilePath(), &named) != 0) std::exit(3);
        if (out.st_dev != named.st_dev || out.st_ino != named.st_ino) std::exit(4);
        std::printf("after\n");
        std::fflush(stdout);
        if (lseek(STDOUT_FILENO, 0, SEEK_CUR) != 6) std::exit(5);
        WriteFile(pathFile, ListingFilePath());
        std::exit(0);
    });
    // 3: no file of the chosen name; 4: standard output is another file; 5: the file got more
    // or less than the line printed after the redirection.
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "before\n");
    const std::string chosen = ReadFile(pathFile);
    // The fixed name when it was safe here, else the private one.
    EXPECT_TRUE(chosen == ListingFileName || chosen == runtime / "quorvane.lst") << chosen;
}

} // namespace
