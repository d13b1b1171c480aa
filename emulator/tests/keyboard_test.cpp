// The host keyboard's way into the Oric's key matrix, the host keys and the keypad joystick.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine.h"
#include "devices/joystick_interfaces.h"
#include "devices/keyboard.h"
#include "host/host_keys.h"
#include "media/settings.h"

namespace {

// The one-stick wiring of Joystick=yes and the Telestrat's port with nothing selected, as the
// board reads them: both read the first player, the keypad and the first controller.
uint8_t JoystickPortA(uint8_t pins) {
    return OneStickPortA(pins, {StickHeld(0), StickHeld(1)});
}
uint8_t JoystickTelestrat() {
    return TelestratPortB(0, {StickHeld(0), StickHeld(1)});
}

constexpr int Prefix = 0xE0;

struct Position {
    int code;
    int row;
    int column;
    const char* key;
};

// Every code that reaches the matrix, listed by code (the key maps themselves are written by
// matrix position, so the two lists check each other).
const Position PlainPositions[] = {
    {1, 1, 5, "Esc"},         {2, 0, 5, "1"},           {3, 2, 6, "2"},
    {4, 0, 7, "3"},           {5, 2, 3, "4"},           {6, 0, 2, "5"},
    {7, 2, 1, "6"},           {8, 0, 0, "7"},           {9, 7, 0, "8"},
    {10, 3, 1, "9"},          {11, 7, 2, "0"},          {12, 3, 3, "minus"},
    {13, 7, 7, "="},          {14, 5, 5, "Backspace"},  {15, 1, 5, "Tab"},
    {16, 1, 6, "Q"},          {17, 6, 7, "W"},          {18, 6, 3, "E"},
    {19, 1, 2, "R"},          {20, 1, 1, "T"},          {21, 6, 0, "Y"},
    {22, 5, 0, "U"},          {23, 5, 1, "I"},          {24, 5, 2, "O"},
    {25, 5, 3, "P"},          {26, 5, 7, "["},          {27, 5, 6, "]"},
    {28, 7, 5, "Enter"},      {29, 2, 4, "left Ctrl"},  {30, 6, 5, "A"},
    {31, 6, 6, "S"},          {32, 1, 7, "D"},          {33, 1, 3, "F"},
    {34, 6, 2, "G"},          {35, 6, 1, "H"},          {36, 1, 0, "J"},
    {37, 3, 0, "K"},          {38, 7, 1, "L"},          {39, 3, 2, ";"},
    {40, 3, 7, "apostrophe"}, {41, 7, 6, "grave"},      {42, 4, 4, "left Shift"},
    {43, 3, 6, "backslash"},  {44, 2, 5, "Z"},          {45, 0, 6, "X"},
    {46, 2, 7, "C"},          {47, 0, 3, "V"},          {48, 2, 2, "B"},
    {49, 0, 1, "N"},          {50, 2, 0, "M"},          {51, 4, 1, "comma"},
    {52, 4, 2, "full stop"},  {53, 7, 3, "/"},          {54, 7, 4, "right Shift"},
    {55, 6, 6, "keypad *"},   {56, 5, 4, "left Alt"},   {57, 4, 0, "Space"},
    {58, 2, 4, "Caps Lock"},  {71, 0, 0, "keypad 7"},   {72, 7, 0, "keypad 8"},
    {73, 3, 1, "keypad 9"},   {75, 2, 3, "keypad 4"},   {76, 0, 2, "keypad 5"},
    {77, 2, 1, "keypad 6"},   {79, 0, 5, "keypad 1"},   {80, 2, 6, "keypad 2"},
    {81, 0, 7, "keypad 3"},   {82, 7, 2, "keypad 0"},   {86, 3, 5, "102nd key"},
    {97, 2, 4, "right Ctrl"}, {100, 6, 4, "right Alt"}, {103, 4, 3, "Up"},
    {105, 4, 5, "Left"},      {106, 4, 7, "Right"},     {108, 4, 6, "Down"},
};

const Position ExtendedPositions[] = {
    {28, 7, 5, "keypad Enter"}, {29, 2, 4, "right Ctrl"},   {43, 6, 2, "E0 43"},
    {53, 1, 3, "keypad /"},     {64, 6, 4, "E0 64"},        {72, 4, 3, "cursor Up"},
    {75, 4, 5, "cursor Left"},  {77, 4, 7, "cursor Right"}, {80, 4, 6, "cursor Down"},
    {89, 0, 0, "E0 89"},        {90, 0, 0, "E0 90"},
};

class KeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings = SettingsRecord{};
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        std::memset(KeyStates, 0, sizeof KeyStates);
        ExtendedPrefix = false;
        MenuActive = false;
        MenuAbort = false;
        PendingRequests = 0;
        ControllerHeld[0] = 0;
    }

    static void Tap(int code) {
        KeyEvent(code, 1);
        KeyEvent(code, 0);
    }

    static bool MatrixIsClear() {
        for (uint8_t row : KeyboardMatrix)
            if (row) return false;
        return true;
    }
};

template <std::size_t N, std::size_t M>
void ExpectMap(const std::array<uint8_t, N>& map, const Position (&positions)[M]) {
    std::vector<int> expected(N, NoMatrixKey);
    for (const Position& p : positions) expected[p.code] = p.row + 8 * p.column;
    for (std::size_t code = 0; code < N; ++code) EXPECT_EQ(map[code], expected[code]) << "code " << code;
}

TEST_F(KeyboardTest, KeyMapsMatchTheMatrixTable) {
    ExpectMap(KeyMap, PlainPositions);
    ExpectMap(ExtendedKeyMap, ExtendedPositions);
}

TEST_F(KeyboardTest, EachKeyPressesAndReleasesItsOwnPosition) {
    struct Set {
        const Position* begin;
        const Position* end;
        bool extended;
    };
    for (const Set set : {Set{std::begin(PlainPositions), std::end(PlainPositions), false},
                          Set{std::begin(ExtendedPositions), std::end(ExtendedPositions), true}}) {
        for (const Position* p = set.begin; p != set.end; ++p) {
            SCOPED_TRACE(p->key);
            SetUp();
            if (set.extended) KeyEvent(Prefix, 1);
            KeyEvent(p->code, 1);
            for (int row = 0; row < 8; ++row)
                EXPECT_EQ(KeyboardMatrix[row], row == p->row ? 1 << p->column : 0) << "row " << row;
            if (set.extended) KeyEvent(Prefix, 0);
            KeyEvent(p->code, 0);
            EXPECT_TRUE(MatrixIsClear());
        }
    }
}

TEST_F(KeyboardTest, CodesWithoutAPositionReachNothing) {
    for (int code :
         {0, 59, 61, 68, 69, 70, 74, 78, 83, 87, 88, 96, 99, 135, 136, 200, 255, 256, -1, 100000}) {
        SCOPED_TRACE(code);
        SetUp();
        Tap(code);
        KeyEvent(Prefix, 1);
        Tap(code);
        KeyEvent(Prefix, 1);
        KeyEvent(code, 1);
        EXPECT_TRUE(MatrixIsClear());
        EXPECT_FALSE(ExtendedPrefix);
    }
}

TEST_F(KeyboardTest, PrefixSelectsTheExtendedMapForOneEventOnly) {
    KeyEvent(Prefix, 1);
    EXPECT_TRUE(ExtendedPrefix);
    KeyEvent(72, 1); // cursor Up
    EXPECT_FALSE(ExtendedPrefix);
    EXPECT_EQ(KeyboardMatrix[4], 1 << 3);
    EXPECT_EQ(KeyboardMatrix[7], 0);

    SetUp();
    KeyEvent(72, 1); // keypad 8
    EXPECT_EQ(KeyboardMatrix[7], 1 << 0);
    EXPECT_EQ(KeyboardMatrix[4], 0);

    // The prefix is used up by a repeat that is dropped, too.
    KeyEvent(Prefix, 1);
    KeyEvent(72, 1);
    EXPECT_FALSE(ExtendedPrefix);
    KeyEvent(42, 1); // left Shift, not an extended code
    EXPECT_EQ(KeyboardMatrix[4], 1 << 4);

    // A prefixed code with no extended entry (the fake shift of Print Screen) presses nothing.
    SetUp();
    KeyEvent(Prefix, 1);
    KeyEvent(42, 1);
    EXPECT_TRUE(MatrixIsClear());
}

TEST_F(KeyboardTest, RepeatsAndStrayReleasesAreDropped) {
    KeyEvent(30, 1); // A
    KeyboardMatrix[6] = 0;
    KeyEvent(30, 1); // the library's repeat changes nothing
    EXPECT_EQ(KeyboardMatrix[6], 0);
    KeyEvent(30, 0);
    KeyboardMatrix[6] = 1 << 5;
    KeyEvent(30, 0); // a second release
    EXPECT_EQ(KeyboardMatrix[6], 1 << 5);

    SetUp();
    KeyEvent(31, 0); // S released, never pressed
    EXPECT_TRUE(MatrixIsClear());
    KeyEvent(67, 0); // F9 released, never pressed: no snapshot
    KeyEvent(68, 0);
    EXPECT_EQ(PendingRequests, 0);
    KeyEvent(31, 7); // any non-zero press is a press
    EXPECT_EQ(KeyboardMatrix[6], 1 << 6);
}

TEST_F(KeyboardTest, SharedPositionIsReleasedByAnyOfItsKeys) {
    KeyEvent(29, 1); // left Ctrl
    KeyEvent(58, 1); // Caps Lock
    KeyEvent(58, 0);
    EXPECT_EQ(KeyboardMatrix[2], 0);
    KeyEvent(29, 1); // left Ctrl still held: its repeats do not press CTRL again
    EXPECT_EQ(KeyboardMatrix[2], 0);
}

TEST_F(KeyboardTest, HostKeysRaiseTheirRequests) {
    struct Case {
        const char* name;
        bool extended;
        int code;
        uint16_t onPress;
        uint16_t onRelease;
        bool abortsMenu;
    };
    const Case cases[] = {
        {"F1", false, 59, ReqMenu, 0, true},      {"F2", false, 60, 0, 0, false},
        {"F6", false, 64, ReqDiskBoot, 0, true},  {"F7", false, 65, ReqWarmReset, 0, true},
        {"F8", false, 66, ReqColdReset, 0, true}, {"F9", false, 67, 0, ReqSnapshotQuit, true},
        {"F10", false, 68, 0, ReqQuit, true},     {"Print Screen", true, 55, 0, ReqScreenshot, false},
        {"keypad *", false, 55, 0, 0, false},     {"F12", false, 88, 0, ReqScreenshot, false},
    };
    for (const Case& c : cases) {
        for (bool menu : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (menu ? " in the menu" : ""));
            SetUp();
            MenuActive = menu;
            PendingRequests = IrqVia; // a device's line survives the request
            if (c.extended) KeyEvent(Prefix, 1);
            KeyEvent(c.code, 1);
            EXPECT_EQ(PendingRequests, IrqVia | c.onPress);
            EXPECT_EQ(MenuAbort, menu && c.abortsMenu && c.onPress != 0);
            if (c.extended) KeyEvent(Prefix, 0);
            KeyEvent(c.code, 0);
            EXPECT_EQ(PendingRequests, IrqVia | c.onPress | c.onRelease);
            EXPECT_EQ(MenuAbort, menu && c.abortsMenu);
        }
    }
}

TEST_F(KeyboardTest, SpeedKeys) {
    struct Case {
        uint32_t from;
        std::vector<int> keys;
        std::vector<uint32_t> after;
    };
    const Case cases[] = {
        {20000, {62, 62, 62, 62}, {40000, 80000, 160000, 320000}},
        {1000000, {62}, {1998000}},
        {1998000, {62}, {1998000}},
        {1500000000, {62}, {1998000}},
        {0, {62}, {0}},
        {20000, {62, 62, 63}, {40000, 80000, 25000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        SetUp();
        Settings.CyclesPerFrame = c.from;
        Settings.NominalCyclesPerFrame = 25000;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            KeyEvent(c.keys[i], 1);
            EXPECT_EQ(Settings.CyclesPerFrame, c.after[i]) << i;
            KeyEvent(c.keys[i], 0);
            EXPECT_EQ(Settings.CyclesPerFrame, c.after[i]) << i << " released";
        }
        EXPECT_EQ(PendingRequests, 0);
    }
}

TEST_F(KeyboardTest, JoystickFollowsTheKeypadKeysAndTheControllers) {
    struct Case {
        const char* name;
        int code;
        uint8_t controller;
        uint8_t portABit;
        uint8_t telestratBit;
    };
    const Case cases[] = {
        {"left", 75, ControllerLeft, 0x01, 0x02}, {"right", 77, ControllerRight, 0x02, 0x01},
        {"down", 80, ControllerDown, 0x08, 0x08}, {"up", 72, ControllerUp, 0x10, 0x10},
        {"fire", 82, ControllerFire, 0x20, 0x04},
    };
    EXPECT_EQ(JoystickPortA(0x40), 0x7F);
    EXPECT_EQ(JoystickPortA(0xC0), 0xFF);
    EXPECT_EQ(JoystickTelestrat(), 0x1F);
    for (bool byController : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (byController ? " on a controller" : " on the keypad"));
            if (byController)
                ControllerHeld[0] = c.controller;
            else
                KeyEvent(c.code, 1);
            EXPECT_EQ(JoystickPortA(0x40), 0x7F & ~c.portABit);
            EXPECT_EQ(JoystickPortA(0x80), 0xBF & ~c.portABit);
            EXPECT_EQ(JoystickTelestrat(), 0x1F & ~c.telestratBit);
            EXPECT_TRUE(MatrixIsClear() == byController) << "a controller presses no key";
            ControllerHeld[0] = 0;
            KeyEvent(c.code, 0);
            EXPECT_EQ(JoystickPortA(0x40), 0x7F);
            EXPECT_EQ(JoystickTelestrat(), 0x1F);
        }
    }
    for (const Case& c : cases) KeyEvent(c.code, 1);
    EXPECT_EQ(JoystickPortA(0xC0), 0xC4); // bit 2 stays high
    EXPECT_EQ(JoystickTelestrat(), 0x00);
    // A direction held on both the keypad and a controller stays held until both let go.
    SetUp();
    KeyEvent(75, 1);
    ControllerHeld[0] = ControllerLeft | ControllerFire;
    KeyEvent(75, 0);
    EXPECT_EQ(JoystickPortA(0x40), 0x7F & ~0x01 & ~0x20);
    // With port A bits 6 and 7 both low the pins pass unchanged.
    for (uint8_t pins : {0x00, 0x3F, 0x15}) EXPECT_EQ(JoystickPortA(pins), pins);
    // The cursor keys share the key states of the keypad: cursor Up is also joystick up.
    SetUp();
    KeyEvent(Prefix, 1);
    KeyEvent(72, 1);
    EXPECT_EQ(JoystickPortA(0x40), 0x6F);
}

TEST_F(KeyboardTest, MenuFlagsOnlyMoveWhileTheMenuIsShown) {
    Tap(66); // F8
    EXPECT_FALSE(MenuAbort);
    MenuActive = true;
    Tap(66);
    EXPECT_TRUE(MenuAbort);
    EXPECT_EQ(PendingRequests, ReqColdReset);
}

} // namespace
