#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/pacing.h"
#include "devices/keyboard.h"
#include "devices/video.h"
#include "host/display.h"
#include "host/host_settings.h"
#include "host/host_timing.h"
#include "host/sdl_display.h"
#include "host/sdl_key_remap.h"
#include "host/sdl_keymap.h"
#include "media/settings.h"

namespace {

// The Oric key matrix as the keyboard reads the host codes: (prefix, code) -> row + 8 * column.
// The keyboard's own maps, which the keyboard tests check against the matrix table.
std::map<std::pair<bool, int>, int> OricKeyMap() {
    std::map<std::pair<bool, int>, int> map;
    for (std::size_t code = 0; code < KeyMapSize; ++code)
        if (KeyMap[code] != NoMatrixKey) map[{false, static_cast<int>(code)}] = KeyMap[code];
    for (std::size_t code = 0; code < ExtendedKeyMapSize; ++code)
        if (ExtendedKeyMap[code] != NoMatrixKey) map[{true, static_cast<int>(code)}] = ExtendedKeyMap[code];
    return map;
}

constexpr int Key(int row, int column) {
    return row + 8 * column;
}
constexpr int HostOnly = -1; // a host key (or a key the Oric has no use for): no matrix position

struct ScancodeCase {
    SDL_Scancode scancode;
    int position; // where the key lands in the Oric matrix, or HostOnly
    int code;     // for HostOnly keys: the code the keyboard's host-key table expects
    bool extended = false;
};

// By the legends of the host keys (US layout) and the Oric keys they are meant to be.
const ScancodeCase ScancodeCases[] = {
    {SDL_SCANCODE_A, Key(6, 5), 0},
    {SDL_SCANCODE_B, Key(2, 2), 0},
    {SDL_SCANCODE_C, Key(2, 7), 0},
    {SDL_SCANCODE_D, Key(1, 7), 0},
    {SDL_SCANCODE_E, Key(6, 3), 0},
    {SDL_SCANCODE_F, Key(1, 3), 0},
    {SDL_SCANCODE_G, Key(6, 2), 0},
    {SDL_SCANCODE_H, Key(6, 1), 0},
    {SDL_SCANCODE_I, Key(5, 1), 0},
    {SDL_SCANCODE_J, Key(1, 0), 0},
    {SDL_SCANCODE_K, Key(3, 0), 0},
    {SDL_SCANCODE_L, Key(7, 1), 0},
    {SDL_SCANCODE_M, Key(2, 0), 0},
    {SDL_SCANCODE_N, Key(0, 1), 0},
    {SDL_SCANCODE_O, Key(5, 2), 0},
    {SDL_SCANCODE_P, Key(5, 3), 0},
    {SDL_SCANCODE_Q, Key(1, 6), 0},
    {SDL_SCANCODE_R, Key(1, 2), 0},
    {SDL_SCANCODE_S, Key(6, 6), 0},
    {SDL_SCANCODE_T, Key(1, 1), 0},
    {SDL_SCANCODE_U, Key(5, 0), 0},
    {SDL_SCANCODE_V, Key(0, 3), 0},
    {SDL_SCANCODE_W, Key(6, 7), 0},
    {SDL_SCANCODE_X, Key(0, 6), 0},
    {SDL_SCANCODE_Y, Key(6, 0), 0},
    {SDL_SCANCODE_Z, Key(2, 5), 0},
    {SDL_SCANCODE_1, Key(0, 5), 0},
    {SDL_SCANCODE_2, Key(2, 6), 0},
    {SDL_SCANCODE_3, Key(0, 7), 0},
    {SDL_SCANCODE_4, Key(2, 3), 0},
    {SDL_SCANCODE_5, Key(0, 2), 0},
    {SDL_SCANCODE_6, Key(2, 1), 0},
    {SDL_SCANCODE_7, Key(0, 0), 0},
    {SDL_SCANCODE_8, Key(7, 0), 0},
    {SDL_SCANCODE_9, Key(3, 1), 0},
    {SDL_SCANCODE_0, Key(7, 2), 0},
    {SDL_SCANCODE_RETURN, Key(7, 5), 0},
    {SDL_SCANCODE_ESCAPE, Key(1, 5), 0},
    {SDL_SCANCODE_BACKSPACE, Key(5, 5), 0},
    {SDL_SCANCODE_TAB, Key(1, 5), 0},
    {SDL_SCANCODE_SPACE, Key(4, 0), 0},
    {SDL_SCANCODE_MINUS, Key(3, 3), 0},
    {SDL_SCANCODE_EQUALS, Key(7, 7), 0},
    {SDL_SCANCODE_LEFTBRACKET, Key(5, 7), 0},
    {SDL_SCANCODE_RIGHTBRACKET, Key(5, 6), 0},
    {SDL_SCANCODE_BACKSLASH, Key(3, 6), 0},
    {SDL_SCANCODE_NONUSHASH, Key(3, 6), 0},
    {SDL_SCANCODE_SEMICOLON, Key(3, 2), 0},
    {SDL_SCANCODE_APOSTROPHE, Key(3, 7), 0},
    {SDL_SCANCODE_GRAVE, Key(7, 6), 0},
    {SDL_SCANCODE_COMMA, Key(4, 1), 0},
    {SDL_SCANCODE_PERIOD, Key(4, 2), 0},
    {SDL_SCANCODE_SLASH, Key(7, 3), 0},
    {SDL_SCANCODE_NONUSBACKSLASH, Key(3, 5), 0},
    {SDL_SCANCODE_CAPSLOCK, Key(2, 4), 0},
    {SDL_SCANCODE_LCTRL, Key(2, 4), 0},
    {SDL_SCANCODE_RCTRL, Key(2, 4), 0},
    {SDL_SCANCODE_LSHIFT, Key(4, 4), 0},
    {SDL_SCANCODE_RSHIFT, Key(7, 4), 0},
    {SDL_SCANCODE_LALT, Key(5, 4), 0},
    {SDL_SCANCODE_RALT, Key(6, 4), 0},
    {SDL_SCANCODE_UP, Key(4, 3), 0},
    {SDL_SCANCODE_DOWN, Key(4, 6), 0},
    {SDL_SCANCODE_LEFT, Key(4, 5), 0},
    {SDL_SCANCODE_RIGHT, Key(4, 7), 0},
    {SDL_SCANCODE_KP_0, Key(7, 2), 0},
    {SDL_SCANCODE_KP_1, Key(0, 5), 0},
    {SDL_SCANCODE_KP_2, Key(2, 6), 0},
    {SDL_SCANCODE_KP_3, Key(0, 7), 0},
    {SDL_SCANCODE_KP_4, Key(2, 3), 0},
    {SDL_SCANCODE_KP_5, Key(0, 2), 0},
    {SDL_SCANCODE_KP_6, Key(2, 1), 0},
    {SDL_SCANCODE_KP_7, Key(0, 0), 0},
    {SDL_SCANCODE_KP_8, Key(7, 0), 0},
    {SDL_SCANCODE_KP_9, Key(3, 1), 0},
    {SDL_SCANCODE_KP_MULTIPLY, Key(6, 6), 0},
    {SDL_SCANCODE_KP_DIVIDE, Key(1, 3), 0},
    {SDL_SCANCODE_KP_ENTER, Key(7, 5), 0},
    {SDL_SCANCODE_F1, HostOnly, 59},
    {SDL_SCANCODE_F2, HostOnly, 60},
    {SDL_SCANCODE_F3, HostOnly, 61},
    {SDL_SCANCODE_HOME, HostOnly, 102},
    {SDL_SCANCODE_END, HostOnly, 107},
    {SDL_SCANCODE_INSERT, HostOnly, 110},
    {SDL_SCANCODE_DELETE, HostOnly, 111},
    {SDL_SCANCODE_F4, HostOnly, 62},
    {SDL_SCANCODE_F5, HostOnly, 63},
    {SDL_SCANCODE_F6, HostOnly, 64},
    {SDL_SCANCODE_F7, HostOnly, 65},
    {SDL_SCANCODE_F8, HostOnly, 66},
    {SDL_SCANCODE_F9, HostOnly, 67},
    {SDL_SCANCODE_F10, HostOnly, 68},
    {SDL_SCANCODE_F11, HostOnly, 87},
    {SDL_SCANCODE_F12, HostOnly, 88},
    {SDL_SCANCODE_PAUSE, HostOnly, 119},
    {SDL_SCANCODE_PAGEUP, HostOnly, 104}, // the monitor's scrolling in the window
    {SDL_SCANCODE_PAGEDOWN, HostOnly, 109},
    {SDL_SCANCODE_NUMLOCKCLEAR, HostOnly, 69},
    {SDL_SCANCODE_SCROLLLOCK, HostOnly, 70},
    {SDL_SCANCODE_KP_MINUS, HostOnly, 74},
    {SDL_SCANCODE_KP_PLUS, HostOnly, 78},
    {SDL_SCANCODE_KP_PERIOD, HostOnly, 83},
};

TEST(SdlKeymap, EveryMappedScancodeReachesItsOricKey) {
    const auto oric = OricKeyMap();
    for (const ScancodeCase& c : ScancodeCases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        HostKeyCode key{};
        ASSERT_TRUE(HostKeyForScancode(c.scancode, &key));
        const auto found = oric.find({key.Extended, key.Code});
        if (c.position == HostOnly) {
            EXPECT_EQ(found, oric.end());
            EXPECT_EQ(key.Code, c.code);
            EXPECT_FALSE(key.Extended);
        } else {
            ASSERT_NE(found, oric.end()) << int(key.Code);
            EXPECT_EQ(found->second, c.position);
        }
    }
    HostKeyCode print{};
    ASSERT_TRUE(HostKeyForScancode(SDL_SCANCODE_PRINTSCREEN, &print));
    EXPECT_EQ(print.Code, 55);
    EXPECT_TRUE(print.Extended);
}

TEST(SdlKeymap, EveryOricKeyIsReachableAndNothingElseIsSent) {
    std::map<int, int> reached;
    int mapped = 0;
    for (int scancode = -1; scancode <= SDL_NUM_SCANCODES; ++scancode) {
        HostKeyCode key{};
        if (!HostKeyForScancode(scancode, &key)) continue;
        ++mapped;
        const auto oric = OricKeyMap();
        const auto found = oric.find({key.Extended, key.Code});
        if (found != oric.end()) ++reached[found->second];
    }
    // The 8 x 8 matrix less the three positions no host key reaches.
    EXPECT_EQ(reached.size(), 61u);
    // Every listed scancode, and Print Screen.
    EXPECT_EQ(mapped, static_cast<int>(std::size(ScancodeCases)) + 1);
    for (SDL_Scancode unused : {SDL_SCANCODE_LGUI, SDL_SCANCODE_UNKNOWN}) {
        HostKeyCode key{};
        EXPECT_FALSE(HostKeyForScancode(unused, &key)) << SDL_GetScancodeName(unused);
    }
}

std::vector<std::pair<int, int>> Delivered;
void Record(int code, int press) {
    Delivered.emplace_back(code, press);
}

std::vector<std::pair<int, int>> Pump() {
    Delivered.clear();
    DeliverQueuedKeys(Record);
    return Delivered;
}

using Events = std::vector<std::pair<int, int>>;

class KeyQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { ClearQueuedKeys(); }
    void TearDown() override { ClearQueuedKeys(); }
};

TEST_F(KeyQueueTest, AQuickTapStaysDownForOnePump) {
    QueueHostKey(42, false, true); // Shift
    QueueHostKey(30, false, true); // A
    QueueHostKey(30, false, false);
    QueueHostKey(42, false, false);
    EXPECT_EQ(Pump(), (Events{{42, 1}, {30, 1}}));
    EXPECT_EQ(Pump(), (Events{{30, 0}, {42, 0}}));
    EXPECT_EQ(Pump(), Events{});
}

TEST_F(KeyQueueTest, ADoubledLetterIsTwoPresses) {
    for (int i = 0; i < 2; ++i) {
        QueueHostKey(38, false, true);
        QueueHostKey(38, false, false);
    }
    QueueHostKey(24, false, true);
    EXPECT_EQ(Pump(), (Events{{38, 1}}));
    EXPECT_EQ(Pump(), (Events{{38, 0}}));
    EXPECT_EQ(Pump(), (Events{{38, 1}}));
    EXPECT_EQ(Pump(), (Events{{38, 0}, {24, 1}}));
}

TEST_F(KeyQueueTest, ExtendedKeysSendThePrefixAndAreTheirOwnKeys) {
    QueueHostKey(28, false, true); // Enter
    QueueHostKey(28, true, true);  // keypad Enter
    QueueHostKey(55, true, false); // Print Screen
    EXPECT_EQ(Pump(), (Events{{28, 1}, {0xE0, 1}, {28, 1}, {0xE0, 0}, {55, 0}}));
}

TEST(HeadlessDisplay, OpensPresentsAndCloses) {
    char error[128] = "";
    ASSERT_TRUE(DisplayOpen(HeadlessDisplay, DisplayOptions{.Headless = true}, error, sizeof error));
    EXPECT_TRUE(DisplayIsOpen());
    const uint32_t before = DisplayPresents;
    DisplayPresent();
    EXPECT_EQ(DisplayPresents, before + 1);
    ClearQueuedKeys();
    DisplayPumpEvents();
    DisplayClose();
    EXPECT_FALSE(DisplayIsOpen());
    DisplayPresent();
    EXPECT_EQ(DisplayPresents, before + 1);
}

// The step a loop calls while the processor stands still: one present, the input pumped, the
// tick consumed. In warp mode it does not wait, and the host's own work keeps to wall-clock ticks.
TEST(HeadlessDisplay, IdleTickPresentsPumpsAndConsumesTheTick) {
    char error[128] = "";
    ASSERT_TRUE(DisplayOpen(HeadlessDisplay, DisplayOptions{.Headless = true}, error, sizeof error));
    TimingStart(MonotonicTiming);
    ClearQueuedKeys();
    QueueHostKey(30, false, true);
    uint32_t before = DisplayPresents;
    HostIdleTick();
    EXPECT_EQ(Pump(), Events{}) << "the key was delivered by the tick";
    EXPECT_EQ(HostTick, 0);
    EXPECT_EQ(DisplayPresents, before + 1);

    WarpMode = true;
    for (int i = 0; i < 100; ++i) HostIdleTick();
    EXPECT_EQ(HostTick, 0);
    WarpMode = false;
    QueueHostKey(30, false, false);
    HostIdleTick();
    TimingStop();
    DisplayClose();
}

// The real SDL layer on SDL's window-less video driver: pixels can be read back, and events
// are pushed into SDL's own queue.
class SdlDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Settings = SettingsRecord{};
        VideoInit(Settings.Monochrome, Settings.CubeMode);
        std::memset(FrameBuffer, 0, sizeof FrameBuffer);
        ClearQueuedKeys();
    }
    void TearDown() override {
        DisplayClose();
        Settings = SettingsRecord{};
        VideoInit(Settings.Monochrome, Settings.CubeMode);
    }
    void Open(int scale) {
        char error[256] = "";
        ASSERT_TRUE(DisplayOpen(SdlDisplay, DisplayOptions{.Scale = scale}, error, sizeof error)) << error;
    }
    // The colour at window pixel (x, y) after a present, as 0xRRGGBB.
    static uint32_t WindowPixel(int x, int y) {
        SDL_Renderer* renderer = SDL_GetRenderer(SdlDisplayWindow());
        uint32_t pixel = 0;
        const SDL_Rect one = {x, y, 1, 1};
        if (!renderer || SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0)
            return 0xDEAD;
        return pixel & 0xFFFFFF;
    }
    static void PushKey(SDL_Scancode scancode, bool press, uint16_t mod = 0, uint8_t repeat = 0) {
        SDL_Event event{};
        event.type = press ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.type = event.type;
        event.key.state = press ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static Events PumpSdl() {
        Delivered.clear();
        SdlDisplay.Pump();
        DeliverQueuedKeys(Record);
        return Delivered;
    }
};

TEST_F(SdlDisplayTest, PictureIsScaledByWholePixelsWithThePalette) {
    Open(3);
    FrameBuffer[0] = 1;               // red top-left pixel
    FrameBuffer[ScreenWidth + 1] = 6; // cyan at (1, 1)
    FrameBuffer[ScreenWidth * ScreenHeight - 1] = 7;
    DisplayPresent();
    EXPECT_EQ(WindowPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(WindowPixel(2, 2), 0xFF0000u);
    EXPECT_EQ(WindowPixel(3, 0), 0x000000u);
    EXPECT_EQ(WindowPixel(3, 3), 0x00FFFFu);
    EXPECT_EQ(WindowPixel(5, 5), 0x00FFFFu);
    EXPECT_EQ(WindowPixel(6, 6), 0x000000u);
    EXPECT_EQ(WindowPixel(719, 671), 0xFFFFFFu);
}

TEST_F(SdlDisplayTest, AResizedWindowKeepsAWholeScaleCentred) {
    Open(1);
    FrameBuffer[0] = 1;
    SDL_SetWindowSize(SdlDisplayWindow(), 1000, 500);
    PumpSdl();
    DisplayPresent();
    // min(1000 / 240, 500 / 224) = 2: a 480 x 448 picture at (260, 26).
    EXPECT_EQ(WindowPixel(260, 26), 0xFF0000u);
    EXPECT_EQ(WindowPixel(261, 27), 0xFF0000u);
    EXPECT_EQ(WindowPixel(262, 26), 0x000000u);
    EXPECT_EQ(WindowPixel(259, 26), 0x000000u);
    EXPECT_EQ(WindowPixel(260, 25), 0x000000u);
}

// SDL's software renderer gets the look from RenderLook: the window shows its picture exactly,
// in the rectangle FitPicture gives, and a look changed at run time is the next present's.
TEST_F(SdlDisplayTest, TheSoftwareRendererShowsTheLookRenderLookDraws) {
    Open(2);
    EXPECT_FALSE(SdlDisplayDrawsLookOnGpu());
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        FrameBuffer[i] = static_cast<uint8_t>((i / 7 + i / 240) & 7);
    std::vector<uint32_t> field(ScreenWidth * ScreenHeight);
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        field[static_cast<size_t>(i)] = 0xFF000000u | VideoPalette[FrameBuffer[i]];
    const PictureLook looks[] = {
        {.Aspect = PixelAspect::Television, .Scanlines = 60},
        {.IntegerScale = false, .Crt = true},
    };
    for (const PictureLook& look : looks) {
        DisplaySetLook(look);
        DisplayPresent();
        int width, height;
        SDL_GetRendererOutputSize(SDL_GetRenderer(SdlDisplayWindow()), &width, &height);
        const PictureRect rect = FitPicture(ScreenWidth, ScreenHeight, look, width, height);
        std::vector<uint32_t> expected(static_cast<size_t>(rect.Width) * rect.Height);
        RenderLook(field.data(), ScreenWidth, ScreenHeight, look, rect.Width, rect.Height, expected.data(),
                   rect.Width);
        for (int y = 0; y < rect.Height; y += 7)
            for (int x = 0; x < rect.Width; x += 5)
                ASSERT_EQ(WindowPixel(rect.X + x, rect.Y + y),
                          expected[static_cast<size_t>(y) * rect.Width + x] & 0xFFFFFF)
                    << x << "," << y;
        if (rect.X > 0) {
            EXPECT_EQ(WindowPixel(rect.X - 1, rect.Y), 0u);
        }
    }
    EXPECT_EQ(DisplaySettings.Look, looks[1]) << "kept for a display opened later";
    DisplaySetLook({});
    DisplayPresent();
    EXPECT_EQ(WindowPixel(0, 0), VideoPalette[FrameBuffer[0]]);
    EXPECT_EQ(WindowPixel(2, 0), VideoPalette[FrameBuffer[1]]);
}

TEST_F(SdlDisplayTest, CubeModeShowsTheField) {
    Settings.CubeMode = true;
    Settings.Monochrome = true;
    VideoInit(Settings.Monochrome, Settings.CubeMode);
    Open(1);
    FrameBuffer[0] = 1;
    DisplayPresent();
    EXPECT_EQ(WindowPixel(8, 16), VideoPalette[1]);
    EXPECT_EQ(WindowPixel(7, 16), 0u);
    EXPECT_EQ(WindowPixel(8, 15), 0u);
}

TEST_F(SdlDisplayTest, KeysArePositionalAndRepeatsAreDropped) {
    Open(1);
    PushKey(SDL_SCANCODE_Q, true);
    PushKey(SDL_SCANCODE_Q, true, 0, 1);
    PushKey(SDL_SCANCODE_LGUI, true);
    PushKey(SDL_SCANCODE_KP_DIVIDE, true);
    EXPECT_EQ(PumpSdl(), (Events{{16, 1}, {0xE0, 1}, {53, 1}}));
}

TEST_F(SdlDisplayTest, AltReturnSwitchesFullScreenAndReachesNoKey) {
    Open(1);
    PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false);
    PushKey(SDL_SCANCODE_RETURN, true);
    EXPECT_EQ(PumpSdl(), (Events{{56, 1}}));
    EXPECT_NE(SDL_GetWindowFlags(SdlDisplayWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_EQ(PumpSdl(), (Events{{56, 0}, {28, 1}}));
}

// Every delivery of the queued keys until nothing is left, in order.
Events PumpAll() {
    Events all;
    for (int i = 0; i < 20; ++i) {
        Delivered.clear();
        DeliverQueuedKeys(Record);
        all.insert(all.end(), Delivered.begin(), Delivered.end());
    }
    return all;
}

TEST(KeySettingsKeys, RemapLinesAndTheKeyboardMode) {
    struct Case {
        const char* line;
        SDL_Scancode scancode;
        bool sends;
        int code;
    };
    const Case cases[] = {
        {"KeyRemap=Caps Lock,NONE", SDL_SCANCODE_CAPSLOCK, false, 0},
        {"KeyRemap=Right Alt,FUNCT", SDL_SCANCODE_RALT, true, 56},
        {"KeyRemap=Q,a", SDL_SCANCODE_Q, true, 30},
        {"KeyRemap=,,space", SDL_SCANCODE_COMMA, true, 57},
        {"KeyRemap=Keypad 5,RETURN", SDL_SCANCODE_KP_5, true, 28},
        {"KeyRemap=F3,DEL", SDL_SCANCODE_F3, true, 14},
        {"KeyRemap=Right Shift,SHIFT", SDL_SCANCODE_RSHIFT, true, 42},
        {"KeyRemap=Q,RIGHT SHIFT", SDL_SCANCODE_Q, true, 54}, // a later line replaces the earlier one
        // Names that mean nothing change nothing.
        {"KeyRemap=Hyper,A", SDL_SCANCODE_A, true, 30},
        {"KeyRemap=A,PLING", SDL_SCANCODE_A, true, 30},
        {"KeyRemap=A", SDL_SCANCODE_A, true, 30},
        {"KeyRemap=A,", SDL_SCANCODE_A, true, 30},
    };
    ClearKeyRemaps();
    for (const Case& c : cases) {
        EXPECT_TRUE(ReadKeySetting(c.line)) << c.line;
        ApplyKeyRemaps();
        HostKeyCode key{};
        EXPECT_EQ(RemappedKeyForScancode(c.scancode, &key), c.sends) << c.line;
        if (c.sends) {
            EXPECT_EQ(key.Code, c.code) << c.line;
        }
    }
    HostKeyCode key{};
    ASSERT_TRUE(RemappedKeyForScancode(SDL_SCANCODE_W, &key));
    EXPECT_EQ(key.Code, 17) << "a key not remapped stays in its place";
    EXPECT_FALSE(ReadKeySetting("Keyremap=Q,A"));
    ClearKeyRemaps();
    EXPECT_TRUE(ReadKeySetting("Keyboard=symbolic"));
    EXPECT_EQ(KeySettings.Mode, KeyboardMode::Symbolic);
    EXPECT_TRUE(ReadKeySetting("Keyboard=qwerty"));
    EXPECT_EQ(KeySettings.Mode, KeyboardMode::Symbolic);
    EXPECT_TRUE(ReadKeySetting("Keyboard=Positional"));
    EXPECT_EQ(KeySettings.Mode, KeyboardMode::Positional);
}

TEST_F(SdlDisplayTest, RemappedKeysReachTheirOricKeys) {
    ClearKeyRemaps();
    ReadKeySetting("KeyRemap=Caps Lock,NONE");
    ReadKeySetting("KeyRemap=Right Alt,FUNCT");
    Open(1); // the window resolves the lines when it opens
    PushKey(SDL_SCANCODE_CAPSLOCK, true);
    PushKey(SDL_SCANCODE_RALT, true);
    PushKey(SDL_SCANCODE_RALT, false);
    EXPECT_EQ(PumpSdl(), (Events{{56, 1}}));
    EXPECT_EQ(PumpSdl(), (Events{{56, 0}}));
    ClearKeyRemaps();
}

// Symbolic typing: on an AZERTY keyboard the digits are typed with Shift and '@' with AltGr;
// the Oric gets its own 1 unshifted and its SHIFT + 2, and SHIFT back as the user holds it.
TEST_F(SdlDisplayTest, SymbolicTypingGivesTheCharacterItsOricShift) {
    KeySettings.Mode = KeyboardMode::Symbolic;
    Open(1);
    auto text = [](const char* typed) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", typed);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    SDL_SetModState(KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_1, true, KMOD_LSHIFT);
    text("1");
    PushKey(SDL_SCANCODE_1, false, KMOD_LSHIFT);
    SdlDisplay.Pump();
    SDL_SetModState(KMOD_NONE);
    PushKey(SDL_SCANCODE_LSHIFT, false);
    SdlDisplay.Pump();
    EXPECT_EQ(PumpAll(), (Events{{42, 1}, {42, 0}, {2, 1}, {2, 0}, {42, 1}, {42, 0}}));

    SDL_SetModState(KMOD_RALT);
    PushKey(SDL_SCANCODE_RALT, true, KMOD_RALT);
    PushKey(SDL_SCANCODE_0, true, KMOD_RALT);
    text("@");
    PushKey(SDL_SCANCODE_0, false, KMOD_RALT);
    PushKey(SDL_SCANCODE_RALT, false);
    SdlDisplay.Pump();
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(PumpAll(), (Events{{42, 1}, {3, 1}, {3, 0}, {42, 0}})) << "AltGr itself reaches no key";

    // A letter keeps the user's SHIFT; a character no Oric key types presses nothing; a key
    // whose text never comes (a dead key) is the key in its place; the keypad stays the keypad.
    PushKey(SDL_SCANCODE_Q, true);
    text("a");
    PushKey(SDL_SCANCODE_Q, false);
    PushKey(SDL_SCANCODE_2, true);
    text("\xC3\xA9");
    PushKey(SDL_SCANCODE_2, false);
    PushKey(SDL_SCANCODE_LEFTBRACKET, true);
    SdlDisplay.Pump();
    PushKey(SDL_SCANCODE_LEFTBRACKET, false);
    PushKey(SDL_SCANCODE_KP_8, true);
    PushKey(SDL_SCANCODE_KP_8, false);
    SdlDisplay.Pump();
    EXPECT_EQ(PumpAll(), (Events{{30, 1}, {30, 0}, {26, 1}, {26, 0}, {72, 1}, {72, 0}}));
    KeySettings.Mode = KeyboardMode::Positional;
}

TEST_F(SdlDisplayTest, ClosingTheWindowIsF10) {
    Open(1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(PumpSdl(), (Events{{68, 1}}));
    EXPECT_EQ(PumpSdl(), (Events{{68, 0}}));
}

} // namespace
