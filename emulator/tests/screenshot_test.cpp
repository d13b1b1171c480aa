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

#include "core/machine.h"
#include "devices/video.h"
#include "media/png_screenshot.h"
#include "media/screenshot.h"
#include "png_decode.h"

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

// The PNG holds the same eight colours at the same places, and says so in a small file: an
// indexed picture of 4 bits a pixel.
TEST(ScreenshotLayout, PngDecodesToTheBitmapsPixels) {
    const std::vector<uint8_t> pixels = TestPicture();
    std::vector<uint8_t> bmp(ScreenshotFileSize);
    BuildScreenshot(pixels.data(), bmp.data());
    std::vector<uint8_t> png(ScreenshotFileSize);
    const size_t size = BuildPngScreenshot(pixels.data(), png.data(), png.size());
    ASSERT_GT(size, 0u);
    EXPECT_LT(size, 8000u);
    const auto decoded = png_test::DecodePng(std::string(png.begin(), png.begin() + static_cast<long>(size)));
    ASSERT_TRUE(decoded.Ok);
    EXPECT_EQ(decoded.Width, 240);
    EXPECT_EQ(decoded.Height, 224);
    EXPECT_EQ(decoded.ColourType, 3) << "indexed colour";
    EXPECT_EQ(decoded.BitDepth, 4);
    EXPECT_EQ(decoded.Pixels, png_test::BitmapPixels(std::string(bmp.begin(), bmp.end())));
    // Too small a buffer is an encoder failure, not a cut file.
    EXPECT_EQ(BuildPngScreenshot(pixels.data(), png.data(), 100), 0u);
}

TEST(ScreenshotSetting, FormatKey) {
    struct Case {
        const char* line;
        bool taken;
        ScreenshotFormat format;
    };
    const Case cases[] = {
        {"ScreenshotFormat=bmp", true, ScreenshotFormat::Bmp},
        {"ScreenshotFormat=PNG", true, ScreenshotFormat::Png},
        {"ScreenshotFormat=BMP", true, ScreenshotFormat::Bmp},
        {"ScreenshotFormat=gif", true, ScreenshotFormat::Png},
        {"ScreenshotFormat=", true, ScreenshotFormat::Png},
        {"screenshotformat=bmp", false, ScreenshotFormat::Png},
    };
    for (const Case& c : cases) {
        KeyScreenshotFormat = ScreenshotFormat::Png;
        EXPECT_EQ(ReadScreenshotSetting(c.line), c.taken) << c.line;
        EXPECT_EQ(KeyScreenshotFormat, c.format) << c.line;
    }
    KeyScreenshotFormat = ScreenshotFormat::Png;
}

class ScreenshotFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(saved_, sizeof saved_), nullptr);
        std::snprintf(dir_, sizeof dir_, "%s", "/tmp/screenshot_test_XXXXXX");
        ASSERT_NE(mkdtemp(dir_), nullptr);
        ASSERT_EQ(chdir(dir_), 0);
        // The desktop's encoder, as its start-up hands it over.
        PngScreenshotEncoder = BuildPngScreenshot;
    }
    void TearDown() override {
        PngScreenshotEncoder = nullptr;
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

// A number is taken by a file of either format, so the pictures sort in the order they were taken.
TEST_F(ScreenshotFiles, BothFormatsShareTheNumbers) {
    const std::vector<uint8_t> pixels = TestPicture();
    Touch("Screen1.bmp", "keep");
    Touch("Screen2.png", "keep");
    EXPECT_EQ(TakeScreenshot(pixels.data(), ScreenshotFormat::Png), 3);
    EXPECT_EQ(TakeScreenshot(pixels.data(), ScreenshotFormat::Bmp), 4);
    EXPECT_EQ(TakeScreenshot(pixels.data(), ScreenshotFormat::Png), 5);
    EXPECT_EQ(Read("Screen1.bmp").size(), 4u);
    EXPECT_EQ(Read("Screen2.png").size(), 4u);
    EXPECT_NE(access("Screen1.png", F_OK), 0);
    EXPECT_NE(access("Screen3.bmp", F_OK), 0);
    const std::vector<uint8_t> png = Read("Screen3.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(Read("Screen4.bmp").size(), 54838u);
}

// A host without a PNG encoder (the browser's page) writes the bitmap under the next number.
TEST_F(ScreenshotFiles, WithoutAPngEncoderAPngIsWrittenAsTheBitmap) {
    const std::vector<uint8_t> pixels = TestPicture();
    PngScreenshotEncoder = nullptr;
    EXPECT_EQ(TakeScreenshot(pixels.data(), ScreenshotFormat::Png), 1);
    std::vector<uint8_t> expected(ScreenshotFileSize);
    BuildScreenshot(pixels.data(), expected.data());
    EXPECT_EQ(Read("Screen1.bmp"), expected);
    EXPECT_NE(access("Screen1.png", F_OK), 0);
}

// The request names its formats: the keys' one and the events file's each get their file.
TEST_F(ScreenshotFiles, ARequestWritesEachFormatAskedFor) {
    const std::vector<uint8_t> pixels = TestPicture();
    TakeRequestedScreenshots(pixels.data());
    EXPECT_EQ(Read("Screen1.bmp").size(), 54838u) << "a request without a format is a bitmap";
    RequestScreenshot(ScreenshotFormat::Png);
    RequestScreenshot(ScreenshotFormat::Bmp);
    RequestScreenshot(ScreenshotFormat::Png);
    TakeRequestedScreenshots(pixels.data());
    EXPECT_EQ(Read("Screen2.bmp").size(), 54838u);
    EXPECT_GT(Read("Screen3.png").size(), 0u);
    EXPECT_NE(access("Screen4.png", F_OK), 0);
    TakeRequestedScreenshots(pixels.data());
    EXPECT_EQ(Read("Screen4.bmp").size(), 54838u);
    PendingRequests = 0;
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
