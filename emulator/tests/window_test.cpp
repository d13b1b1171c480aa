// quorvane in a real window under Xvfb, driven with xdotool as a person would: typing, a
// screenshot with Print Screen (a PNG), and F10 to quit; and the look drawn by OpenGL (Mesa's,
// on Xvfb) in a window, as a screenshot of the screen shows it; and a run recorded with
// --record-events, replayed headless.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devices/video.h"
#include "host/display.h"
#include "host/sdl_display.h"
#include "media/settings.h"
#include "picture_look_support.h"
#include "png_decode.h"
#include "quorvane_run.h"

using media_test::TempDir;
using media_test::WriteFile;

namespace {

// The shell's exit status tells whether the tool was found. The name enters the command unquoted,
// so it must be a plain word.
bool OnPath(const char* tool) {
    std::string command = "command -v ";
    command.append(tool).append(" >/dev/null 2>&1");
    return std::system(command.c_str()) == 0;
}

// An X server of our own on a free display number, stopped with the test.
class Xvfb {
  public:
    // Tries displays 71 to 119 in turn, skipping those with a lock file, until a server answers.
    // If none does, display_ stays empty, which is how the test learns of the failure.
    Xvfb() {
        for (int n = 71; n < 120 && display_.empty(); ++n) {
            const std::string number = std::to_string(n);
            const std::string lock = "/tmp/.X" + number + "-lock";
            struct stat st;
            if (stat(lock.c_str(), &st) == 0) continue;
            pid_ = fork();
            if (pid_ == 0) {
                std::string d = ":";
                d.append(number);
                execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                // Reached only when Xvfb could not be started. _exit leaves the child without
                // running the exit handlers or flushing the output buffers copied from the test
                // process.
                _exit(127);
            }
            const std::string socket = "/tmp/.X11-unix/X" + number;
            // Waits up to 100 * 50 ms = 5 seconds for the socket through which clients connect;
            // the name is stored only once it exists.
            for (int i = 0; i < 100; ++i) {
                if (stat(socket.c_str(), &st) == 0) {
                    display_.push_back(':');
                    display_ += number;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // The next round overwrites pid_, so a server that never came up has to be stopped
            // first.
            if (display_.empty()) Stop();
        }
    }
    ~Xvfb() { Stop(); }
    const std::string& display() const { return display_; }

  private:
    void Stop() {
        // A failed fork leaves -1 here, and kill(-1) would signal every process it may reach.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        // Makes a second call do nothing, as when the destructor follows a failed constructor.
        pid_ = -1;
    }
    pid_t pid_ = -1;
    std::string display_;
};

// The arguments pass through a shell, so the caller quotes them: the single quotes around PRINT
// "HELLO" keep its double quotes.
int Xdotool(const std::string& display, const std::string& arguments) {
    std::string command = "DISPLAY=";
    command.append(display).append(" xdotool ").append(arguments).append(" >/dev/null 2>&1");
    return std::system(command.c_str());
}

constexpr int Width = 240;

// The 240 pixels of screen row y of a picture, as 0xRRGGBB.
std::vector<uint32_t> PixelRow(const std::vector<uint32_t>& pixels, int y) {
    return std::vector<uint32_t>(pixels.begin() + y * Width, pixels.begin() + (y + 1) * Width);
}

TEST(Window, TypedLineScreenshotAndQuit) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    if (!OnPath("Xvfb") || !OnPath("xdotool")) {
        if (media_test::MediaRequired())
            FAIL() << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
        GTEST_SKIP() << "Xvfb or xdotool not installed";
    }
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "no X server could be started";

    // The same keys typed by a script in a headless run give the picture to compare with.
    TempDir reference;
    WriteFile(reference / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    WriteFile(reference / "e", "150 type PRINT \"HELLO\"\\n\n260 screenshot\n270 dump\n");
    ASSERT_EQ(
        quorvane_test::RunQuorvane(reference.path(), {"--headless", "--warp", "--events", "e"}).exitCode, 0);
    const auto rows = quorvane_test::TextScreen(media_test::ReadFile(reference / "Dump"));
    const int typed = quorvane_test::FindRow(rows, "PRINT \"HELLO\"");
    ASSERT_GE(typed, 0) << quorvane_test::Joined(rows);
    ASSERT_EQ(quorvane_test::FindRow(rows, "HELLO", typed + 1), typed + 1) << quorvane_test::Joined(rows);
    const std::string bmp = media_test::ReadFile(reference / "Screen1.bmp");
    ASSERT_EQ(bmp.size(), 54838u);
    const std::vector<uint32_t> expected = png_test::BitmapPixels(bmp);

    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    setenv("DISPLAY", x.display().c_str(), 1);
    quorvane_test::RunResult run;
    std::thread emulator([&] { run = quorvane_test::RunQuorvane(dir.path(), {}, 60); });
    const bool found =
        Xdotool(x.display(), "search --sync --onlyvisible --name quorvane windowfocus --sync") == 0;
    if (found) {
        std::this_thread::sleep_for(std::chrono::seconds(4)); // the ROM's start-up
        Xdotool(x.display(), "type --delay 200 'PRINT \"HELLO\"'");
        Xdotool(x.display(), "key --delay 200 Return");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Xdotool(x.display(), "key Print");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    Xdotool(x.display(), "key F10");
    emulator.join();
    unsetenv("DISPLAY");
    ASSERT_TRUE(found) << "no quorvane window appeared: " << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // Print Screen writes a PNG unless quorvane.ini asks for a bitmap.
    const auto shot = png_test::DecodePng(media_test::ReadFile(dir / "Screen1.png"));
    ASSERT_TRUE(shot.Ok);
    ASSERT_EQ(shot.Pixels.size(), expected.size());
    // The typed line and the answer under it, pixel for pixel as in the scripted run.
    for (int y = typed * 8; y < (typed + 2) * 8; ++y)
        EXPECT_EQ(PixelRow(shot.Pixels, y), PixelRow(expected, y)) << y;
}

// A clipboard owner of our own: xclip in the foreground, serving the text until it is stopped.
class Clipboard {
  public:
    Clipboard(const std::string& display, const std::string& file) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(file.c_str(), O_RDONLY);
            if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(127);
            setenv("DISPLAY", display.c_str(), 1);
            execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~Clipboard() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

// Ctrl+Shift+V types the clipboard into the Oric: a line with small letters and the pound sign,
// run by BASIC; then the F1 menu's paste does the same.
TEST(Window, CtrlShiftVPastesTheClipboard) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xclip")) {
        if (media_test::MediaRequired())
            FAIL() << "Xvfb, xdotool and xclip are needed (scripts/setup.sh installs them)";
        GTEST_SKIP() << "Xvfb, xdotool or xclip not installed";
    }
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "no X server could be started";
    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    WriteFile(dir / "clip.txt", "PRINT \"Pasted \xC2\xA3\";6*7\r\n");
    Clipboard clipboard(x.display(), dir / "clip.txt");
    setenv("DISPLAY", x.display().c_str(), 1);
    quorvane_test::RunResult run;
    std::thread emulator([&] { run = quorvane_test::RunQuorvane(dir.path(), {}, 60); });
    const bool found =
        Xdotool(x.display(), "search --sync --onlyvisible --name quorvane windowfocus --sync") == 0;
    if (found) {
        std::this_thread::sleep_for(std::chrono::seconds(4)); // the ROM's start-up
        Xdotool(x.display(), "key ctrl+shift+v");
        std::this_thread::sleep_for(std::chrono::seconds(4)); // 20 keys at 0.12 s each
        // Again from the F1 menu's last row, the paste, which closes the menu.
        Xdotool(x.display(), "key F1");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Xdotool(x.display(), "key --delay 150 Down Down Down Down Down Down Down Down Down Down Down Down");
        Xdotool(x.display(), "key Return");
        std::this_thread::sleep_for(std::chrono::seconds(4));
    }
    Xdotool(x.display(), "key F9");
    emulator.join();
    unsetenv("DISPLAY");
    ASSERT_TRUE(found) << "no quorvane window appeared: " << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto rows = quorvane_test::TextScreen(media_test::ReadFile(dir / "Dump"));
    // The Oric shows its pound sign at code 0x5F.
    const int typed = quorvane_test::FindRow(rows, "PRINT \"Pasted _\";6*7");
    ASSERT_GE(typed, 0) << quorvane_test::Joined(rows);
    EXPECT_EQ(quorvane_test::FindRow(rows, "Pasted _ 42", typed + 1), typed + 1)
        << quorvane_test::Joined(rows);
    const int again = quorvane_test::FindRow(rows, "PRINT \"Pasted _\";6*7", typed + 2);
    ASSERT_GT(again, typed) << "the menu's paste: " << quorvane_test::Joined(rows);
    EXPECT_EQ(quorvane_test::FindRow(rows, "Pasted _ 42", again + 1), again + 1)
        << quorvane_test::Joined(rows);
}

// What the screen shows at a window's place, as 0xRRGGBB pixels, grabbed by FFmpeg from the
// X server (the pointer left out).
std::vector<uint32_t> GrabScreen(const std::string& display, int x, int y, int width, int height,
                                 const std::string& file) {
    const std::string command = "ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size " +
                                std::to_string(width) + "x" + std::to_string(height) + " -i " + display +
                                "+" + std::to_string(x) + "," + std::to_string(y) +
                                " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + file;
    std::vector<uint32_t> pixels;
    if (std::system(command.c_str()) != 0) return pixels;
    const std::string rgb = media_test::ReadFile(file);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(static_cast<uint32_t>(static_cast<uint8_t>(rgb[i]) << 16 |
                                               static_cast<uint8_t>(rgb[i + 1]) << 8 |
                                               static_cast<uint8_t>(rgb[i + 2])));
    return pixels;
}

// The television's aspect, scanlines and the CRT look drawn by the renderer's passes on OpenGL
// show, in a screenshot of the window, the picture RenderLook draws in software from the same
// frame, within the rounding of the graphics library's filtering and blending.
TEST(Window, LookDrawnByOpenGlIsTheSoftwareLook) {
    if (!OnPath("Xvfb") || !OnPath("ffmpeg")) {
        if (media_test::MediaRequired())
            FAIL() << "Xvfb and ffmpeg are needed (scripts/setup.sh installs them)";
        GTEST_SKIP() << "Xvfb or ffmpeg not installed";
    }
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "no X server could be started";
    const std::string bmp = media_test::ReadFile(std::string(QV_TEST_DATA) + "/firmware_hires.bmp");
    ASSERT_EQ(bmp.size(), 54838u);
    for (int y = 0; y < 224; ++y)
        for (int x0 = 0; x0 < 240; ++x0)
            FrameBuffer[y * 240 + x0] =
                static_cast<uint8_t>(bmp[1078 + static_cast<size_t>(223 - y) * 240 + x0]);
    Settings = SettingsRecord{};
    VideoInit(false, false);

    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    const PictureLook look{.Aspect = PixelAspect::Television, .Scanlines = 40, .Crt = true};
    char error[256] = "";
    const bool opened =
        DisplayOpen(SdlDisplay, DisplayOptions{.Scale = 2, .Look = look}, error, sizeof error);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(SdlDisplayDrawsLookOnGpu()) << "the look went to the software path";
    int width = 0, height = 0, left = 0, top = 0;
    SDL_GetWindowSize(SdlDisplayWindow(), &width, &height);
    EXPECT_EQ(width, 597);
    EXPECT_EQ(height, 448);
    // The window is mapped and exposed over a few pumps; each present draws it again.
    for (int i = 0; i < 20; ++i) {
        DisplayPumpEvents();
        DisplayPresent();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    SDL_GetWindowPosition(SdlDisplayWindow(), &left, &top);
    TempDir dir;
    const auto shown = GrabScreen(x.display(), left, top, width, height, dir / "window.rgb");
    if (const char* keep = std::getenv("QV_KEEP_WINDOW_GRAB"))
        std::filesystem::copy_file(dir / "window.rgb", keep,
                                   std::filesystem::copy_options::overwrite_existing);
    DisplayClose();
    unsetenv("DISPLAY");
    ASSERT_EQ(shown.size(), static_cast<size_t>(width) * height);

    look_test::Field field(240, 224);
    for (int i = 0; i < 240 * 224; ++i)
        field.Pixels[static_cast<size_t>(i)] = 0xFF000000u | VideoPalette[FrameBuffer[i]];
    const auto expected = look_test::Render(field, look, width, height);
    size_t off = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int ch = 0; ch < 3; ++ch)
            if (std::abs(look_test::Channel(shown[i], ch) - look_test::Channel(expected[i], ch)) > 8) ++off;
    EXPECT_LT(off, shown.size() * 3 / 1000) << off << " channel values differ by more than 8";
}

// A person plays in the window with --record-events; the recording, replayed headless and as
// fast as the host goes, ends with the same Dump (F9) and the same screenshots, byte for byte:
// typing at a person's pace with a save state, a slot load and a rewind in the middle, and a game
// steered with the keypad.
TEST(Window, ARecordedRunReplaysToTheSameMachine) {
    REQUIRE_MEDIA_DIR(media);
    if (!OnPath("Xvfb") || !OnPath("xdotool")) {
        if (media_test::MediaRequired())
            FAIL() << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
        GTEST_SKIP() << "Xvfb or xdotool not installed";
    }
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "no X server could be started";
    struct Play {
        const char* name;
        std::vector<std::string> args;
        int startSeconds;
        std::vector<std::string> steps; // xdotool arguments, or "sleep MS"
    };
    const Play plays[] = {
        {"typing, a save state, its load and a rewind",
         {},
         4,
         {"type --delay 180 '10 PRINT \"HELLO\"'", "key --delay 200 Return", "sleep 500", "key Insert",
          "sleep 800", "type --delay 150 RUN", "key Return", "sleep 1500", "key Home", "sleep 800",
          "keydown Delete", "sleep 1200", "keyup Delete", "sleep 600", "type --delay 160 LIST", "key Return",
          "sleep 800", "key F12", "sleep 500"}},
        {"a game steered with the keypad",
         {"swiv.tap"},
         11,
         {"key space", "sleep 800", "keydown KP_4", "sleep 300", "keyup KP_4", "keydown KP_6", "sleep 500",
          "keyup KP_6", "keydown KP_2", "sleep 300", "keyup KP_2", "keydown KP_0", "sleep 900", "keyup KP_0",
          "sleep 300", "key F12", "sleep 500"}},
    };
    for (const Play& p : plays) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        const std::string roms = media + "/roms/";
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + roms + "basic11b.rom\n");
        WriteFile(dir / "swiv.tap", media_test::ReadFile(media + "/tapes/swiv.tap"));
        std::vector<std::string> args = p.args;
        args.push_back("--record-events");
        args.push_back("run.events");
        setenv("DISPLAY", x.display().c_str(), 1);
        quorvane_test::RunResult run;
        std::thread emulator([&] { run = quorvane_test::RunQuorvane(dir.path(), args, 90); });
        const bool found =
            Xdotool(x.display(), "search --sync --onlyvisible --name quorvane windowfocus --sync") == 0;
        if (found) {
            std::this_thread::sleep_for(std::chrono::seconds(p.startSeconds));
            for (const std::string& step : p.steps) {
                if (step.rfind("sleep ", 0) == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.substr(6))));
                else
                    Xdotool(x.display(), step);
            }
            Xdotool(x.display(), "key F9");
        } else {
            Xdotool(x.display(), "key F10");
        }
        emulator.join();
        unsetenv("DISPLAY");
        ASSERT_TRUE(found) << "no quorvane window appeared: " << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string recorded = media_test::ReadFile(dir / "Dump");
        const std::string picture = media_test::ReadFile(dir / "Screen1.png");
        ASSERT_GT(recorded.size(), 65600u);
        ASSERT_FALSE(picture.empty()) << "F12 wrote no Screen1.png";
        const std::string events = media_test::ReadFile(dir / "run.events");
        EXPECT_NE(events.find(" key "), std::string::npos) << events;
        if (p.args.empty()) {
            for (const char* done : {" save-state 1\n", " load-state 1\n", " rewind "})
                EXPECT_NE(events.find(done), std::string::npos) << done << " not in\n" << events;
        }

        std::filesystem::remove(dir / "Dump");
        std::filesystem::remove(dir / "Screen1.png");
        std::vector<std::string> replay = p.args;
        for (const char* a : {"--headless", "--warp", "--events", "run.events"}) replay.push_back(a);
        const auto again = quorvane_test::RunQuorvane(dir.path(), replay);
        ASSERT_EQ(again.exitCode, 0) << again.output;
        EXPECT_TRUE(media_test::ReadFile(dir / "Dump") == recorded) << "the replay's machine differs";
        EXPECT_TRUE(media_test::ReadFile(dir / "Screen1.png") == picture) << "the replay's picture differs";
    }
}

} // namespace
