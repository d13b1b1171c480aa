#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/video.h"
#include "media/screenshot.h"

namespace {

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

std::vector<uint8_t> TestPicture() {
    std::vector<uint8_t> pixels(ScreenWidth * ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            pixels[y * ScreenWidth + x] = static_cast<uint8_t>((x / 6 + y) & 7);
    return pixels;
}

TEST(ScreenshotLayout, HeaderPaletteAndBottomUpRows) {
    const std::vector<uint8_t> pixels = TestPicture();
    std::vector<uint8_t> file(ScreenshotFileSize);
    BuildScreenshot(pixels.data(), file.data());
    const uint8_t* f = file.data();
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    struct Field {
        int offset, size;
        uint32_t value;
    };
    for (const Field& field :
         {Field{2, 4, 54838}, Field{6, 2, 0}, Field{8, 2, 0}, Field{10, 4, 1078}, Field{14, 4, 40},
          Field{18, 4, 240}, Field{22, 4, 224}, Field{26, 2, 1}, Field{28, 2, 8}, Field{30, 4, 0},
          Field{34, 4, 0}, Field{38, 4, 0}, Field{42, 4, 0}, Field{46, 4, 0}, Field{50, 4, 0}})
        EXPECT_EQ(field.size == 4 ? Le32(f + field.offset) : Le16(f + field.offset), field.value)
            << "offset " << field.offset;

    // Blue, green, red, 0 for each entry; only the eight Oric colours are used.
    const uint8_t bgr0[8][4] = {{0, 0, 0, 0},   {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
                                {255, 0, 0, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(f[54 + 4 * c + i], bgr0[c][i]) << c << " " << i;
    for (int i = 54 + 32; i < 1078; ++i) ASSERT_EQ(f[i], 0) << i;

    for (int row = 0; row < ScreenHeight; ++row)
        ASSERT_EQ(std::memcmp(f + 1078 + row * ScreenWidth,
                              pixels.data() + (ScreenHeight - 1 - row) * ScreenWidth, ScreenWidth),
                  0)
            << row;
    EXPECT_EQ(f[1078], pixels[223 * ScreenWidth]); // the bottom-left pixel comes first
}

class ScreenshotFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
        std::snprintf(dir_, sizeof dir_, "%s", "/tmp/screenshot_test_XXXXXX");
        ASSERT_NE(mkdtemp(dir_), nullptr);
        ASSERT_EQ(chdir(dir_), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(saved_), 0);
        std::filesystem::remove_all(dir_);
    }
    static void Touch(const char* name, const char* contents = "x") {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(contents, f);
        std::fclose(f);
    }
    static std::vector<uint8_t> Read(const char* name) {
        std::vector<uint8_t> data;
        FILE* f = std::fopen(name, "rb");
        if (!f) return data;
        int c;
        while ((c = std::fgetc(f)) != EOF) data.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        return data;
    }
    char saved_[PATH_MAX];
    char dir_[64];
};

TEST_F(ScreenshotFiles, WritesTheFirstFreeNumberWithoutTouchingEarlierFiles) {
    const std::vector<uint8_t> pixels = TestPicture();
    EXPECT_EQ(TakeScreenshot(pixels.data()), 1);
    std::vector<uint8_t> expected(ScreenshotFileSize);
    BuildScreenshot(pixels.data(), expected.data());
    EXPECT_EQ(Read("Screen1.bmp"), expected);

    Touch("Screen3.bmp", "keep");
    EXPECT_EQ(TakeScreenshot(pixels.data()), 2);
    EXPECT_EQ(TakeScreenshot(pixels.data()), 4);
    EXPECT_EQ(Read("Screen3.bmp"), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(Read("Screen4.bmp").size(), 54838u);
}

TEST_F(ScreenshotFiles, ANameTakenByALinkIsNotFollowed) {
    ASSERT_EQ(symlink("elsewhere.bmp", "Screen1.bmp"), 0);
    const std::vector<uint8_t> pixels = TestPicture();
    EXPECT_EQ(TakeScreenshot(pixels.data()), 2);
    struct stat st;
    EXPECT_NE(lstat("elsewhere.bmp", &st), 0);
}

TEST_F(ScreenshotFiles, AllNinetyNineTakenWritesNothing) {
    char name[16];
    for (int n = 1; n <= 99; ++n) {
        std::snprintf(name, sizeof name, "Screen%d.bmp", n);
        Touch(name);
    }
    const std::vector<uint8_t> pixels = TestPicture();
    EXPECT_EQ(TakeScreenshot(pixels.data()), 0);
    EXPECT_NE(access("Screen100.bmp", F_OK), 0);
    EXPECT_EQ(Read("Screen99.bmp").size(), 1u);
}

TEST_F(ScreenshotFiles, AFolderThatCannotTakeTheFileLeavesNothing) {
    // A name that exists as a folder is skipped; a file that cannot be created ends the attempt.
    ASSERT_EQ(mkdir("Screen1.bmp", 0755), 0);
    ASSERT_EQ(chdir("Screen1.bmp"), 0);
    ASSERT_EQ(rmdir((std::string(dir_) + "/Screen1.bmp").c_str()), 0); // the current folder is gone
    const std::vector<uint8_t> pixels = TestPicture();
    EXPECT_EQ(TakeScreenshot(pixels.data()), 0);
    ASSERT_EQ(chdir(dir_), 0);
}

} // namespace
