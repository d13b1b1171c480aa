// A whole copy of a source larger than 2 GiB, compared byte for byte.
#include "lopfile_runner.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/statvfs.h>

namespace {

class LargeFile : public ScratchFolder {};

TEST_F(LargeFile, CopyAcross2GiB) {
    constexpr std::uintmax_t Size = (std::uintmax_t{1} << 31) + (1 << 20);
    constexpr std::uintmax_t Offset = 20;
    struct statvfs space;
    if (statvfs(dir_.c_str(), &space) != 0 || space.f_bavail * space.f_frsize < 3 * Size)
        GTEST_SKIP() << "less than 6 GiB free in " << dir_;

    // Mostly holes, with data at the start, across the 2 GiB mark and at the end.
    const std::string chunk = PatternBytes(1 << 19, 11);
    { std::ofstream file(dir_ / "src", std::ios::binary); }
    std::filesystem::resize_file(dir_ / "src", Size);
    {
        std::fstream file(dir_ / "src", std::ios::binary | std::ios::in | std::ios::out);
        for (std::uintmax_t at :
             {std::uintmax_t{0}, (std::uintmax_t{1} << 31) - chunk.size() / 2, Size - chunk.size()}) {
            file.seekp(static_cast<std::streamoff>(at));
            file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
        ASSERT_TRUE(file.good());
    }

    const RunResult r = Run({"src", std::to_string(Offset), "out"});
    EXPECT_EQ(r.out, Banner);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(std::filesystem::file_size(dir_ / "out"), Size - Offset);

    std::ifstream source(dir_ / "src", std::ios::binary);
    std::ifstream copy(dir_ / "out", std::ios::binary);
    source.seekg(static_cast<std::streamoff>(Offset));
    std::string expected(1 << 20, '\0');
    std::string actual(1 << 20, '\0');
    for (std::uintmax_t done = 0; done < Size - Offset;) {
        const std::streamsize n =
            static_cast<std::streamsize>(std::min<std::uintmax_t>(expected.size(), Size - Offset - done));
        source.read(expected.data(), n);
        copy.read(actual.data(), n);
        ASSERT_TRUE(source && copy) << "short read at " << done;
        ASSERT_EQ(std::memcmp(expected.data(), actual.data(), static_cast<std::size_t>(n)), 0)
            << "copy differs in the MiB at " << done;
        done += static_cast<std::uintmax_t>(n);
    }
}

} // namespace
