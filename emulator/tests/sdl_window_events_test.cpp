// The SDL window's own events through the host layer, with SDL's dummy video driver: a file
// dropped onto the window, the title, and a controller plugged in while it is open.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cpu.h"
#include "devices/keyboard.h"
#include "devices/video.h"
#include "host/display.h"
#include "host/sdl_controllers.h"
#include "host/sdl_display.h"
#include "media/disk_image.h"
#include "media/settings.h"
#include "media/tape.h"
#include "media_test_support.h"
#include "program/play.h"

namespace {

// Opens the real display layer on SDL's dummy driver for one test at a time. PendingRequests is a
// global that outlives a test, so it is cleared on both sides. GoogleTest runs TearDown even after
// SetUp has skipped, so DisplayClose is also called when the open failed.
class SdlWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads the driver name when its video part starts, so this has to come before
        // DisplayOpen.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy window never has the focus, and SDL keeps controller input from windows
        // without it.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        VideoInit(Settings.Monochrome, Settings.CubeMode);
        char error[256] = "";
        if (!DisplayOpen(SdlDisplay, DisplayOptions{.Scale = 1}, error, sizeof error)) GTEST_SKIP() << error;
        PendingRequests = 0;
    }
    void TearDown() override {
        DisplayClose();
        PendingRequests = 0;
    }
};

TEST_F(SdlWindowTest, ADroppedFileReachesTheRunLoopOnce) {
    for (const char* path : {"/tmp/game one.tap", "/tmp/second.dsk"}) {
        SDL_Event drop{};
        drop.type = SDL_DROPFILE;
        // Whoever handles a drop event releases the name with SDL_free, so it has to come from
        // SDL's own allocator, not from a literal.
        drop.drop.file = SDL_strdup(path);
        ASSERT_EQ(SDL_PushEvent(&drop), 1) << SDL_GetError();
    }
    DisplayPumpEvents();
    std::string taken;
    ASSERT_TRUE(TakeDroppedFile(taken));
    EXPECT_EQ(taken, "/tmp/second.dsk") << "the later of two drops in one pump wins";
    // Masked, because other request bits may share the word.
    EXPECT_EQ(PendingRequests & ReqLeaveRun, ReqLeaveRun);
    // Taking the name empties the slot, so the same drop cannot be mounted twice.
    EXPECT_FALSE(TakeDroppedFile(taken));
}

TEST_F(SdlWindowTest, TitleAndControllers) {
    DisplaySetTitle("quorvane - A: sedoric.dsk");
    EXPECT_STREQ(SDL_GetWindowTitle(SdlDisplayWindow()), "quorvane - A: sedoric.dsk");

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Returns a device index, negative on failure. It is not the instance id that SDL uses for an
    // open joystick.
    const int pad = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(pad, 0) << SDL_GetError();
    DisplayPumpEvents();
    EXPECT_EQ(ControllersOpenCount(), 1);
    // This lookup finds only joysticks already opened, so a non-null result shows that the pump
    // opened the pad.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(pad));
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    DisplayPumpEvents();
    EXPECT_EQ(ControllerHeld[0], ControllerFire);
    // Detached with the button still down: no release is sent by the test, so losing the pad has
    // to clear the held state.
    SDL_JoystickDetachVirtual(pad);
    DisplayPumpEvents();
    EXPECT_EQ(ControllerHeld[0], 0);
    EXPECT_EQ(ControllersOpenCount(), 0);
}

// The title names the tape and the disks mounted, by their file names.
TEST_F(SdlWindowTest, TitleShowsWhatIsMounted) {
    media_test::TempDir dir;
    std::string header(256, '\0');
    // The explicit length 12 keeps the three NUL bytes, which a plain literal would lose: 8 of
    // signature, then the side count 1, low byte first.
    header.replace(0, 12, std::string("MFM_DISK\x01\x00\x00\x00", 12));
    media_test::WriteFile(dir / "game.dsk", header);
    media_test::WriteFile(dir / "music.tap", "\x16\x16\x16\x24");
    UpdateWindowTitle();
    EXPECT_STREQ(SDL_GetWindowTitle(SdlDisplayWindow()), "quorvane");
    ASSERT_TRUE(OpenDiskImage((dir / "game.dsk").c_str(), 0));
    ASSERT_TRUE(OpenDiskImage((dir / "game.dsk").c_str(), 2));
    ASSERT_TRUE(OpenTape((dir / "music.tap").c_str()));
    UpdateWindowTitle();
    EXPECT_STREQ(SDL_GetWindowTitle(SdlDisplayWindow()),
                 "quorvane - tape music.tap - A: game.dsk - C: game.dsk");
    // The mounts are global and the fixture does not undo them; left in place they would show up
    // in a later test's title.
    CloseDiskImage(0);
    CloseDiskImage(2);
    CloseTape();
}

} // namespace
