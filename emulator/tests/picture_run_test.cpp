// The picture as a run of quorvane writes it: screenshots in both formats from the built-in
// firmware's HIRES test picture, and the window's looks drawn from the headless render of a
// HIRES title against pictures the test builds.
#include <gtest/gtest.h>

#include <filesystem>

#include "picture_look_support.h"
#include "png_decode.h"
#include "quorvane_run.h"

using media_test::TempDir;
using media_test::WriteFile;

namespace {

class PictureRun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"quorvane.ini", "quorvane-firmware.rom"})
            std::filesystem::copy_file(std::string(QV_DEFAULT_DIR) + "/" + name, dir / name);
    }
    void AddSetting(const std::string& line) {
        WriteFile(dir / "quorvane.ini", media_test::ReadFile(dir / "quorvane.ini") + line + "\n");
    }
    void Run(const std::string& events, std::vector<std::string> extra = {}) {
        WriteFile(dir / "e", events);
        for (const char* a : {"--headless", "--warp", "--events", "e"}) extra.push_back(a);
        const auto run = quorvane_test::RunQuorvane(dir.path(), extra);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    std::string Read(const char* name) { return media_test::ReadFile(dir / name); }
    TempDir dir;
};

// Ctrl+H shows the firmware's HIRES picture; a tap of F12 is released three frames later.
constexpr char ShowHires[] = "50 key LCTRL down\n50 key H down\n53 key H up\n53 key LCTRL up\n";

TEST_F(PictureRun, ScriptedAndKeyScreenshotsInBothFormats) {
    Run(std::string(ShowHires) + "65 screenshot\n65 screenshot png\n66 tap F12\n75 quit\n");
    const std::string bmp = Read("Screen1.bmp");
    const std::string golden = media_test::ReadFile(std::string(QV_TEST_DATA) + "/firmware_hires.bmp");
    EXPECT_TRUE(bmp == golden) << "the events file's screenshot stays the bitmap the tests know";
    const auto pixels = png_test::BitmapPixels(bmp);
    for (const char* name : {"Screen2.png", "Screen3.png"}) {
        SCOPED_TRACE(name);
        const auto png = png_test::DecodePng(Read(name));
        ASSERT_TRUE(png.Ok);
        EXPECT_EQ(png.Width, 240);
        EXPECT_EQ(png.Height, 224);
        EXPECT_EQ(png.Pixels, pixels);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "Screen3.bmp"));
}

TEST_F(PictureRun, ScreenshotFormatBmpKeepsTheKeysBitmap) {
    AddSetting("ScreenshotFormat=bmp");
    Run(std::string(ShowHires) + "66 tap F12\n75 quit\n");
    EXPECT_TRUE(Read("Screen1.bmp") ==
                media_test::ReadFile(std::string(QV_TEST_DATA) + "/firmware_hires.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Screen1.png"));
}

// In a window the F1 menu has the look's rows: Left, Right, Return and Space change them, and
// the picture follows at once (the menu's own picture is drawn with the new look).
TEST_F(PictureRun, TheMenuChangesTheWindowsLook) {
    std::string events = "10 tap F1\n";
    int frame = 20;
    // From drive A, the first item (offered without a controller): the tape mode and file, the
    // speed, the sound, the state slot, then the look.
    for (const char* key : {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "DOWN", "RETURN", "DOWN",
                            "RIGHT", "RIGHT", "DOWN", "SPACE", "DOWN"}) {
        events += std::to_string(frame) + " tap " + key + "\n";
        frame += 8;
    }
    events += std::to_string(frame) + " dump\n";
    WriteFile(dir / "e", events);
    const auto run = media_test::RunInChild([&] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        alarm(60);
        execl(QUORVANE_BINARY, QUORVANE_BINARY, "--warp", "--events", "e", static_cast<char*>(nullptr));
        _exit(127);
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto rows = quorvane_test::TextScreen(Read("Dump"));
    for (const char* shown : {"Aspect: 4:3 (TV)", "Scaling: fill", "Scanlines: 50%", "CRT look: on",
                              "Paste: the clipboard's text"})
        EXPECT_GE(quorvane_test::FindRow(rows, shown), 0) << shown << "\n" << quorvane_test::Joined(rows);
    EXPECT_EQ(quorvane_test::FindRow(rows, "Return: type it into the Oric"), 27)
        << quorvane_test::Joined(rows);
}

// A headless run has no look and no clipboard: its menu is the Oric's.
TEST_F(PictureRun, AHeadlessMenuHasNoLookRows) {
    Run("10 tap F1\n20 dump\n");
    const auto rows = quorvane_test::TextScreen(Read("Dump"));
    EXPECT_EQ(quorvane_test::FindRow(rows, "Aspect: square"), -1) << quorvane_test::Joined(rows);
    EXPECT_EQ(quorvane_test::FindRow(rows, "Sound: off"), 14) << quorvane_test::Joined(rows);
}

// Swiv's title, rendered headless: its screenshot stays exact pixels whatever look the window
// has, and the looks drawn from it are the pictures built by the look's own description.
TEST(PictureLookOfATitle, AspectAndScanlinesOfSwivsTitle) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    REQUIRE_MEDIA_FILE(swiv, "tapes/swiv.tap");
    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\nPixelAspect=tv\nScanlines=70\nCrtLook=yes\n");
    WriteFile(dir / "e", "150 type CLOAD\"\"\\n\n460 screenshot\n470 quit\n");
    const auto run =
        quorvane_test::RunQuorvane(dir.path(), {"--headless", "--warp", "--tape", swiv, "--events", "e"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string bmp = media_test::ReadFile(dir / "Screen1.bmp");
    ASSERT_EQ(bmp.size(), 54838u) << "the screenshot is the exact 240 x 224 bitmap";
    const look_test::Field field = look_test::FromPixels(png_test::BitmapPixels(bmp), 240, 224);
    int colours = 0;
    for (uint32_t c = 0; c < 8; ++c)
        colours += std::count(field.Pixels.begin(), field.Pixels.end(),
                              look_test::OricColour(static_cast<int>(c))) > 0;
    ASSERT_GE(colours, 3) << "the title is on the screen";

    for (int scale : {2, 3}) {
        for (int strength : {0, 70}) {
            SCOPED_TRACE(std::to_string(scale) + "x, scanlines " + std::to_string(strength));
            const auto square = look_test::Render(field, {.Scanlines = strength}, 240 * scale, 224 * scale);
            EXPECT_EQ(look_test::CompareBlocksWithScanlines(field, scale, strength, square), "");
        }
        const PictureLook tv{.Aspect = PixelAspect::Television};
        const PictureRect rect = FitPicture(240, 224, tv, 4000, 224 * scale);
        const auto wide = look_test::Render(field, tv, rect.Width, rect.Height);
        EXPECT_EQ(look_test::CompareSharpTelevisionColumns(field, scale, rect.Width, wide), "") << scale;
    }
}

} // namespace
