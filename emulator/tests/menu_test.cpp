// The F1 menu and its file selector in this process, driven by a fake clock: each idle step
// is one 20 ms tick, and keys go down and up in the matrix at the ticks a test chooses.
#include "panel/menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/state_slots.h"
#include "core/machine.h"
#include "devices/ay_sound.h"
#include "devices/keyboard.h"
#include "devices/video.h"
#include "firmware_font.h"
#include "host/host_keys.h"
#include "host/machine_sound.h"
#include "host/video_recording.h"
#include "media/disk_image.h"
#include "media/printer.h"
#include "media/settings.h"
#include "media/tape.h"
#include "media_test_support.h"
#include "panel/file_selector.h"
#include "panel/menu_keys.h"
#include "panel/menu_screen.h"
#include "program/play.h"

using media_test::TempDir;
using media_test::WriteFile;

namespace {

// Row is an index into KeyboardMatrix and column a bit number in that byte, so Down, {4, 6}, is
// mask 0x40 of byte 4.
struct MatrixPosition {
    int row;
    int column;
};
constexpr MatrixPosition Enter{7, 5}, Escape{1, 5}, Left{4, 5}, Right{4, 7}, Up{4, 3}, Down{4, 6},
    Space{4, 0}, Delete{5, 5}, Ctrl{2, 4};

// The fake clock: the tick count and what happens at each tick.
int Tick;
// A multimap, because one tick may carry several actions; those with an equal key run in the order
// they were added.
std::multimap<int, std::function<void()>> Timeline;
// A test that waits for keys that never come ends here instead of hanging.
constexpr int GiveUpTick = 100000;

// The menu waits by calling this through MenuIdleStep, so time passes only as fast as the menu
// asks for it. The abort flag makes the next ReadMenuKey throw MenuAborted, which ends a wait
// however deep it is.
void FakeIdleStep() {
    ++Tick;
    // The tick is counted before the lookup, so the first actions that can run are those of tick
    // 1, and an action added for the current tick or an earlier one never runs.
    auto [first, last] = Timeline.equal_range(Tick);
    for (auto it = first; it != last; ++it) it->second();
    if (Tick >= GiveUpTick) MenuAbort = true;
}

// Sets one bit and leaves the rest of the row alone, so keys can be held together, as Ctrl with an
// arrow.
void Press(MatrixPosition p) {
    KeyboardMatrix[p.row] |= static_cast<uint8_t>(1 << p.column);
}
void Release(MatrixPosition p) {
    KeyboardMatrix[p.row] &= static_cast<uint8_t>(~(1 << p.column));
}
// The action runs later, inside the menu's wait. Whatever it captures by reference must still
// exist then, so tests keep such variables outside the run.
void At(int tick, std::function<void()> action) {
    Timeline.emplace(tick, std::move(action));
}
// A key down for two ticks.
void Tap(int tick, MatrixPosition p) {
    // The idle step applies actions before the menu reads the matrix, so a tap at tick 1 is seen
    // at ticks 1 and 2 and is gone at tick 3.
    At(tick, [p] { Press(p); });
    At(tick + 2, [p] { Release(p); });
}
// Taps one after the other, four ticks apart, from the given tick; returns the tick after them.
int Taps(int tick, const std::vector<MatrixPosition>& keys) {
    // Two ticks down and two up keep equal neighbours apart as separate presses. From tick 1, two
    // keys go down at 1 and 5 and the result is 9.
    for (MatrixPosition p : keys) {
        Tap(tick, p);
        tick += 4;
    }
    return tick;
}
// Returns the first free tick, like Taps: twelve taps from tick 1 end with 49.
int Repeat(int tick, MatrixPosition p, int times) {
    for (int i = 0; i < times; ++i) tick = Taps(tick, {p});
    return tick;
}
// F1 through the keyboard, as the host delivers it: it asks the open menu to close.
void CloseMenuAt(int tick) {
    At(tick, [] {
        KeyEvent(59, 1);
        KeyEvent(59, 0);
    });
}

// Bytes outside 32 to 126, among them the attribute codes, become spaces and trailing spaces are
// dropped. This is why expected rows begin with blanks, and why a row of nothing but attributes
// reads as "".
std::string ScreenRow(int row) {
    std::string text;
    for (int c = 0; c < MenuColumns; ++c) {
        const uint8_t b = MemoryImage[MenuScreenAddress + row * MenuColumns + c];
        text += b >= 32 && b < 127 ? static_cast<char>(b) : ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
// The raw bytes, for checks on the attribute codes that ScreenRow turns into spaces.
std::vector<uint8_t> RowBytes(int row, int from, int count) {
    const uint8_t* p = MemoryImage + MenuScreenAddress + row * MenuColumns + from;
    return {p, p + count};
}
bool Highlighted(int row) {
    return MemoryImage[MenuScreenAddress + row * MenuColumns] == 0x14;
}

void SetText(int slot, const char* text) {
    std::snprintf(Settings.MenuTexts[slot], MenuTextSize, "%s", text);
    Settings.MenuTextGiven[slot] = true;
}

int RowOf(MenuItemId item) {
    return MenuItemRow(item);
}

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(MemoryImage, 0, 0x10000);
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        std::memset(KeyStates, 0, sizeof KeyStates);
        Settings = SettingsRecord{};
        for (int slot = 0; slot < MenuTextCount; ++slot) {
            std::snprintf(Settings.MenuTexts[slot], MenuTextSize, "slot%02d", slot);
            Settings.MenuTextGiven[slot] = true;
        }
        Tick = 0;
        Timeline.clear();
        MenuIdleStep = FakeIdleStep;
        MenuRepeat = {};
        MenuItem = MenuItemId::DriveA;
        MenuAbort = false;
        MenuActive = false;
        HiresMode = false;
        StandardCharset = 0xB400;
        AlternateCharset = 0xB800;
        TapeSignalMode = false;
        TapeRecording = false;
        CloseTape();
        for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
        ResetFileSelector();
        ConnectMenuMedia();
        // A desktop's host: it has video encoders to load (none is loaded here).
        VideoEncoderLoader = [](std::string&) -> const VideoEncoderOps* { return nullptr; };
    }
    void TearDown() override {
        VideoEncoderLoader = nullptr;
        MenuIdleStep = StandardMenuIdleStep;
        CloseTape();
        for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
    }
    // Runs the menu with the timeline as it stands and F1 at the given tick.
    static void RunMenuUntil(int tick) {
        CloseMenuAt(tick);
        RunMenu();
    }
};

// A held key: at once, after 0.5 s, four times 0.2 s apart, then every 40 ms; let go, it
// waits for the next key.
TEST_F(MenuTest, HeldKeyRepeatsAfterHalfASecondThenFasterAndFaster) {
    At(1, [] { Press(Down); });
    At(100, [] { Release(Down); });
    At(120, [] { Press(Up); });
    // One step by hand brings the clock to tick 1 and puts Down in the matrix, so the first
    // WaitKey finds the key already held and returns without waiting.
    MenuIdleStep();
    std::vector<int> times;
    std::vector<MenuKey> keys;
    for (int i = 0; i < 10; ++i) {
        keys.push_back(WaitKey());
        times.push_back(Tick);
    }
    // At 20 ms a tick, 0.5 s is 25 ticks (1 to 26), 0.2 s is 10 ticks (26 to 66 in four steps) and
    // 40 ms is 2 ticks (66, 68, 70 and on).
    EXPECT_EQ(times, (std::vector<int>{1, 26, 36, 46, 56, 66, 68, 70, 72, 74}));
    while (Tick < 97) EXPECT_EQ(WaitKey(), MenuKey::Down);
    // The loop above leaves the clock at 98. The next repeat would fall on 100, but the release at
    // that tick is applied first, so the wait runs on to the press at 120.
    EXPECT_EQ(WaitKey(), MenuKey::Up);
    EXPECT_EQ(Tick, 120) << "the released key waited for the next one";
}

TEST_F(MenuTest, KeysFromTheMatrix) {
    constexpr MatrixPosition A{6, 5}, Seven{0, 0}, Z{2, 5};
    const struct {
        std::vector<MatrixPosition> held;
        MenuKey key;
    } cases[] = {
        {{}, MenuKey::None},
        {{Enter}, MenuKey::Enter},
        {{Escape}, MenuKey::Escape},
        {{Left}, MenuKey::Left},
        {{Right}, MenuKey::Right},
        {{Up}, MenuKey::Up},
        {{Down}, MenuKey::Down},
        {{Space}, MenuKey::Space},
        {{Delete}, MenuKey::Delete},
        {{Ctrl, Up}, MenuKey::CtrlUp},
        {{Ctrl, Down}, MenuKey::CtrlDown},
        {{Ctrl, Left}, MenuKey::Left},
        {{Enter, Delete}, MenuKey::Delete}, // the later position in the scan wins
        {{Up, Down}, MenuKey::Down},
        {{A}, CharacterKey('A')},
        {{Z}, CharacterKey('Z')},
        {{Seven}, CharacterKey('7')},
        {{A, Down}, MenuKey::Down}, // a named key before a letter
    };
    for (const auto& c : cases) {
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        for (MatrixPosition p : c.held) Press(p);
        EXPECT_EQ(ReadMenuKey(), c.key) << static_cast<int>(c.key);
    }
    EXPECT_EQ(KeyCharacter(MenuKey::Escape), '\0');
    MenuAbort = true;
    EXPECT_THROW(ReadMenuKey(), MenuAborted);
}

// The bar stops on the items shown and nowhere else: each Down from the first item moves it to
// the next item's row, and it stays on the first and the last.
TEST_F(MenuTest, BarMovesBetweenTheItemsShown) {
    const struct {
        const char* name;
        bool controller;
        std::vector<int> drives;
        bool signalMode;
        bool printer;
        std::vector<int> rows; // the bar's row as opened, then after each Down
    } cases[] = {
        // Drive A is offered without a controller; the tape file row in fast mode too.
        {"no controller, fast mode", false, {}, false, false, {7, 9, 10, 12, 14, 16, 16}},
        // Eleven items and their blank rows fill the rows 5 to 20.
        {"every item, from row 5",
         true,
         {0, 1, 2, 3},
         true,
         true,
         {5, 6, 7, 8, 10, 11, 12, 14, 16, 18, 20, 20}},
        {"drives A and C, a printer", true, {0, 2}, false, true, {7, 8, 10, 11, 13, 15, 17, 19, 19}},
        {"a controller without drives", true, {}, false, false, {7, 8, 10, 12, 14, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Settings.DiskControllerPresent = c.controller;
        for (int d : c.drives) Settings.Drive[d] = true;
        TapeSignalMode = c.signalMode;
        Settings.Printer = c.printer;
        std::vector<int> rows;
        const auto probe = [&rows] {
            for (int r = 0; r < MenuRows; ++r)
                if (Highlighted(r)) rows.push_back(r);
        };
        int tick = 1;
        At(tick, probe);
        for (size_t i = 1; i < c.rows.size(); ++i) {
            tick = Taps(tick + 1, {Down});
            At(tick, probe);
        }
        tick = Repeat(tick + 1, Up, static_cast<int>(c.rows.size()));
        At(tick, probe);
        RunMenuUntil(tick + 1);
        std::vector<int> expected = c.rows;
        expected.push_back(c.rows.front()); // back up to the first, and no further
        EXPECT_EQ(rows, expected);
    }
}

TEST_F(MenuTest, SpeedStepsAndItsLimits) {
    const struct {
        uint32_t before;
        MatrixPosition key;
        uint32_t after;
        const char* shown;
    } cases[] = {
        {20000, Right, 22000, " 1.1 MHz"},     {20000, Left, 18000, " 0.9 MHz"},
        {2000, Left, 2000, " 0.1 MHz"},        {1998000, Right, 1998000, "99.9 MHz"},
        {1996000, Right, 1998000, "99.9 MHz"}, {198000, Right, 200000, "10.0 MHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        SetUp();
        Settings.CyclesPerFrame = c.before;
        MenuItem = MenuItemId::Speed;
        int tick = Taps(1, {c.key});
        std::string shown;
        At(tick, [&] { shown = ScreenRow(RowOf(MenuItemId::Speed)); });
        RunMenuUntil(tick + 1);
        EXPECT_EQ(Settings.CyclesPerFrame, c.after);
        EXPECT_EQ(shown, "  slot15 " + std::string(c.shown));
    }
}

TEST_F(MenuTest, MenuScreenFromTheTexts) {
    SetText(1, "Emulator menu");
    Settings.DiskControllerPresent = Settings.Jasmin = true;
    Settings.Drive[0] = Settings.Drive[1] = Settings.Drive[2] = true;
    std::snprintf(DriveSlots[0].Name, DiskNameSize, "%s", "/some/folder/game.dsk");
    DriveSlots[0].ReadOnly = false;
    std::snprintf(DriveSlots[1].Name, DiskNameSize, "%s", "system.dsk");
    DriveSlots[1].ReadOnly = true;
    Settings.Printer = true;
    PrinterActive = true;
    MenuItem = MenuItemId::DriveB;
    SetStateTitle("a title with no slot saved");
    DrawMenu();
    MenuHighlightRow(RowOf(MenuItem));
    SetStateTitle(nullptr);

    EXPECT_EQ(RowBytes(0, 0, 2), (std::vector<uint8_t>{0x10, 0x07}));
    EXPECT_EQ(ScreenRow(0), "      Quorvane 0.99g2");
    for (int r : {2, 3}) {
        EXPECT_EQ(RowBytes(r, 2, 1), std::vector<uint8_t>{0x0A});
        EXPECT_EQ(ScreenRow(r), "   Emulator menu");
    }
    // Three drives, the tape's mode and file, the speed, the sound, the state slot and the
    // printer, a blank row between groups.
    EXPECT_EQ(RowBytes(7, 2, 4), (std::vector<uint8_t>{9, 0x20, 0x20, 8})) << "writable";
    EXPECT_EQ(RowBytes(8, 2, 4), (std::vector<uint8_t>{9, 0x20, 0x21, 8})) << "read-only";
    EXPECT_EQ(ScreenRow(7), "      slot02 game.dsk") << "the name without its folder";
    EXPECT_EQ(ScreenRow(9), "      slot04") << "an enabled drive without an image";
    EXPECT_EQ(ScreenRow(10), "");
    EXPECT_EQ(ScreenRow(11), "  slot06 slot08");
    EXPECT_EQ(ScreenRow(12), "      slot09") << "fast mode's tape file, none chosen";
    EXPECT_EQ(ScreenRow(14), "  slot15  1.0 MHz");
    EXPECT_EQ(ScreenRow(16), "  slot16 slot08");
    EXPECT_EQ(ScreenRow(18), "  State slot 1:  empty");
    EXPECT_EQ(ScreenRow(20), "  slot20 slot21");
    EXPECT_EQ(ScreenRow(21), "  F1      F2      F3      F4      F5");
    EXPECT_EQ(RowBytes(21, 0, 2), (std::vector<uint8_t>{0x12, 0x04})) << "paper green, ink blue";
    EXPECT_EQ(ScreenRow(22), "  slot24");
    EXPECT_EQ(ScreenRow(24), "  F6      F7      F8      F9      F10");
    EXPECT_EQ(ScreenRow(26), "  slot27");
    EXPECT_EQ(ScreenRow(27), "slot28") << "help of a drive with an image";
    EXPECT_TRUE(Highlighted(8));
    EXPECT_FALSE(Highlighted(7));

    // Without the Jasmin, F6 has nothing to boot: its cell is blank.
    Settings.Jasmin = false;
    SetText(26, "Disk    Warm");
    DrawMenu();
    EXPECT_EQ(ScreenRow(24), "          F7      F8      F9      F10");
    EXPECT_EQ(ScreenRow(25), "          Warm");

    // A host without video encoders (the browser's page) cannot record: F3's cell is blank.
    VideoEncoderLoader = nullptr;
    SetText(24, "Close   Sound   Video   Speed   Speed");
    SetText(25, "menu    on/off  on/off  x 2     reset");
    DrawMenu();
    EXPECT_EQ(ScreenRow(21), "  F1      F2              F4      F5");
    EXPECT_EQ(ScreenRow(22), "  Close   Sound           Speed   Speed");
    EXPECT_EQ(ScreenRow(23), "  menu    on/off          x 2     reset");
}

// The texts quorvane.ini does not give are the menu's own, in English; one it gives, even
// empty, is used as it is.
TEST_F(MenuTest, OwnTextsForTheSlotsNotGiven) {
    for (bool& given : Settings.MenuTextGiven) given = false;
    SetText(16, "Son :");
    SetText(8, "");
    DrawMenu();
    EXPECT_EQ(ScreenRow(2), "   Emulator menu");
    EXPECT_EQ(ScreenRow(7), "      Drive A:");
    EXPECT_EQ(ScreenRow(9), "  Tape signal mode:");
    EXPECT_EQ(ScreenRow(14), "  Son :");
    EXPECT_EQ(ScreenRow(22), "  Close   Sound   Video   Speed   Speed");
    EXPECT_EQ(ScreenRow(23), "  menu    on/off  on/off  x 2     reset");
    EXPECT_EQ(std::string(MenuText(30)), "Up/Down: choose an item   F1: leave");
    // Each key's label fits the six columns its cell has at the right edge, so every label of
    // the eight-column cells keeps two blank columns before the next.
    for (int slot = 24; slot <= 27; ++slot) {
        const std::string text = DefaultMenuText(slot);
        EXPECT_LE(text.size(), 37u) << slot;
        for (size_t i = 0; i < text.size(); ++i) {
            if (i % 8 >= 6) {
                EXPECT_EQ(text[i], ' ') << slot << " at " << i;
            }
        }
    }
}

// The example settings file shows the menu's own texts as they are, so a translation starts
// from what the menu says.
TEST_F(MenuTest, ExampleSettingsListTheOwnTexts) {
    FILE* f = std::fopen(QV_TEST_DATA "/../../quorvane.ini.example", "rb");
    ASSERT_NE(f, nullptr);
    Settings = SettingsRecord{};
    ReadSettingsStream(f);
    std::fclose(f);
    for (int slot = 0; slot < MenuTextCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Settings.MenuTextGiven[slot], DefaultMenuText(slot)[0] != '\0');
        EXPECT_STREQ(MenuText(slot), DefaultMenuText(slot));
    }
}

TEST_F(MenuTest, HelpLineFollowsTheItem) {
    Settings.DiskControllerPresent = true;
    Settings.Drive[0] = true;
    const struct {
        MenuItemId item;
        bool signalMode;
        bool printer;
        const char* help;
    } cases[] = {
        {MenuItemId::DriveA, false, false, "slot29"},
        {MenuItemId::TapeMode, false, false, "slot31"},
        {MenuItemId::TapeFile, false, false, "Return: choose the tape CLOAD\"\" reads"},
        {MenuItemId::TapeFile, true, false, "slot32"},
        {MenuItemId::TapeDeck, true, false, "slot11"},
        {MenuItemId::Speed, false, false, "slot33"},
        {MenuItemId::Printer, false, true, "slot31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.item));
        MenuItem = c.item;
        TapeSignalMode = c.signalMode;
        Settings.Printer = c.printer;
        DrawMenu();
        EXPECT_EQ(ScreenRow(27), c.help);
    }
    // Signal mode plays every tape, a .tap as the signal CSAVE writes; fast mode loads programs,
    // so a recording without any says that signal mode plays it (the --tape file, or the mode
    // switched after the tape was chosen).
    TempDir dir;
    WriteFile(dir / "bytes.tap", "\x16\x16\x16\x24" + std::string(100, 'p'));
    WriteFile(dir / "levels", std::string(1000, '\xAA'));
    MenuItem = MenuItemId::TapeFile;
    const struct {
        const char* file;
        bool signalMode;
        const char* help;
    } mounted[] = {
        {"bytes.tap", true, "slot28"},
        {"bytes.tap", false, "Return: change  Del: remove"},
        {"levels", false, "No ROM programs: signal mode plays it"},
        {"levels", true, "slot28"},
    };
    for (const auto& m : mounted) {
        SCOPED_TRACE(m.file);
        ASSERT_TRUE(OpenTape((dir / m.file).c_str()));
        TapeSignalMode = m.signalMode;
        DrawMenu();
        EXPECT_EQ(ScreenRow(27), m.help);
    }
}

TEST_F(MenuTest, TapeRowsInSignalMode) {
    TempDir dir;
    const std::string tape = dir / "long.tape";
    WriteFile(tape, std::string(800000, '\xAA'));
    ASSERT_TRUE(OpenTape(tape.c_str()));
    TapeSignalMode = true;
    const int file = RowOf(MenuItemId::TapeFile), deck = RowOf(MenuItemId::TapeDeck);
    ASSERT_EQ(deck, file + 1);
    const struct {
        long position;
        const char* time;
    } cases[] = {{0, "00'00\""}, {599, "00'00\""}, {750000, "20'50\""}};
    for (const auto& c : cases) {
        std::fseek(MountedTape.File, c.position, SEEK_SET);
        DrawMenu();
        EXPECT_EQ(RowBytes(file, 2, 4), (std::vector<uint8_t>{9, 0x23, 0x24, 8}));
        EXPECT_EQ(ScreenRow(file), "   #$ slot09 long.tape");
        const std::string row = ScreenRow(deck);
        EXPECT_EQ(row.substr(row.size() - std::strlen(c.time)), c.time);
    }
    EXPECT_EQ(RowBytes(deck, 8, 13),
              (std::vector<uint8_t>{0x00, 9, 0x26, 0x27, 0x01, 0x2C, 0x00, 0x2A, 0x29, 9, 0x28, 0x29, 8}));
}

TEST_F(MenuTest, TapeDeckWindsBySecondsWithinTheFile) {
    TempDir dir;
    const std::string tape = dir / "t";
    WriteFile(tape, std::string(10000, '\0'));
    const struct {
        long from;
        MatrixPosition key;
        long to;
    } cases[] = {
        {500, Left, 0}, {1500, Left, 900}, {9900, Right, 10000}, {9000, Right, 9600}, {9400, Right, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        SetUp();
        ASSERT_TRUE(OpenTape(tape.c_str()));
        TapeSignalMode = true;
        MenuItem = MenuItemId::TapeDeck;
        std::fseek(MountedTape.File, c.from, SEEK_SET);
        RunMenuUntil(Taps(1, {c.key}));
        EXPECT_EQ(std::ftell(MountedTape.File), c.to);
    }
}

std::vector<uint8_t> SoundHeard;
// Installed as the sound device's output. The samples go into a global that outlives a test, so a
// test clears it before it listens.
void HearSound(const uint8_t* samples, uint32_t count) {
    SoundHeard.insert(SoundHeard.end(), samples, samples + count);
}

// Space on the tape deck plays the tape through the sound device, one block a tick, until a
// key is pressed; the help line says so meanwhile.
TEST_F(MenuTest, TapePlaysAsSoundUntilAKey) {
    TempDir dir;
    const std::string tape = dir / "t";
    WriteFile(tape, std::string(1200, '\x0F'));
    ASSERT_TRUE(OpenTape(tape.c_str()));
    TapeSignalMode = true;
    MenuItem = MenuItemId::TapeDeck;
    SoundHeard.clear();
    SoundDeviceWrite = HearSound;
    SoundMuted = false;
    std::string help;
    Tap(1, Space);
    At(8, [&] { help = ScreenRow(27); });
    Tap(10, Escape);
    RunMenuUntil(20);
    SoundDeviceWrite = nullptr;
    EXPECT_EQ(help, "slot12");
    EXPECT_FALSE(TapeSoundPlaying);
    // Each tick of playing is 96 levels of the tape, one frame of the device's samples.
    ASSERT_FALSE(SoundHeard.empty());
    EXPECT_EQ(SoundHeard.size() % 512, 0u);
    // 0x0F: four low levels, then four high ones, each 16/3 of the device's samples long.
    EXPECT_EQ(SoundHeard[0], 0xC0);
    EXPECT_EQ(SoundHeard[30], 0x40);
    EXPECT_EQ(TapePosition(), static_cast<long>(12 * SoundHeard.size() / 512));
}

TEST_F(MenuTest, ActionsOfTheItems) {
    Settings.Printer = true;
    PrinterActive = false;
    // Escape on the tape mode toggles like Enter; Escape on a drive does nothing.
    MenuItem = MenuItemId::TapeMode;
    RunMenuUntil(Taps(1, {Escape}));
    EXPECT_TRUE(TapeSignalMode);
    RunMenuUntil(Taps(Tick + 1, {Enter}));
    EXPECT_FALSE(TapeSignalMode);
    MenuItem = MenuItemId::Printer;
    RunMenuUntil(Taps(Tick + 1, {Space, Space, Delete}));
    EXPECT_TRUE(PrinterActive);
}

// Whatever the menu drew over is back when it closes, and so is the renderer.
TEST_F(MenuTest, MachineScreenIsBackWhenTheMenuCloses) {
    for (int a = 0xB400; a < 0xC000; ++a) MemoryImage[a] = static_cast<uint8_t>(a * 7 + 3);
    std::vector<uint8_t> before(MemoryImage + 0xB400, MemoryImage + 0xC000);
    HiresMode = true;
    StandardCharset = 0x9800;
    AlternateCharset = 0x9C00;
    RenderLine = 77;
    FrameCounter = 5;
    Settings.DiskControllerPresent = true;
    Settings.Drive[0] = true;
    TempDir dir;
    media_test::WorkingDir cwd(dir.path());
    bool fontShown = false, iconShown = false;
    At(2, [&] {
        fontShown = std::memcmp(MemoryImage + 0xB400 + 8 * 'A', FirmwareFont['A' - 32], 8) == 0;
        iconShown = MemoryImage[0xB800 + 8 * 0x20] == 0x3F && MemoryImage[0xB800 + 8 * 0x2C + 1] == 0x12;
    });
    struct Ending {
        const char* name;
        std::function<void()> close;
    };
    const Ending endings[] = {
        {"F1", [] { CloseMenuAt(10); }},
        {"F8", [] { At(10, [] { KeyEvent(66, 1); }); }},
        {"F1 in the file selector, opened on drive A",
         [] {
             MenuItem = MenuItemId::DriveA;
             Tap(5, Enter);
             CloseMenuAt(20);
         }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        Tick = 0;
        MenuAbort = false;
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        std::memset(KeyStates, 0, sizeof KeyStates);
        e.close();
        RunMenu();
        EXPECT_TRUE(fontShown);
        EXPECT_TRUE(iconShown);
        EXPECT_EQ(std::vector<uint8_t>(MemoryImage + 0xB400, MemoryImage + 0xC000), before);
        EXPECT_TRUE(HiresMode);
        EXPECT_EQ(StandardCharset, 0x9800);
        EXPECT_EQ(AlternateCharset, 0x9C00);
        EXPECT_EQ(RenderLine, 77);
        EXPECT_EQ(FrameCounter, 5);
        EXPECT_FALSE(MenuActive);
        EXPECT_FALSE(MenuIsOpen());
        Timeline.clear();
    }
    EXPECT_TRUE(PendingRequests & ReqColdReset) << "F8's own request is left to be serviced";
    PendingRequests = 0;
}

class FileSelectorTest : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (int i = 0; i < 60; ++i) WriteFile(dir / ("file" + std::to_string(100 + i)), std::string(i, 'x'));
        std::filesystem::create_directory(dir / "sub");
        WriteFile(dir / "sub/inner.dsk", "MFM_DISK");
    }
    // Runs the selector with the timeline; returns the chosen path, or "" for a cancel.
    static std::string Select(unsigned wanted = DiskFiles) {
        Tick = 0;
        MenuAbort = false;
        std::string path;
        const bool chosen = FileSelector(path, wanted);
        Timeline.clear();
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        return chosen ? path : "";
    }
    static int SelectedRow() {
        for (int r = 0; r < MenuRows; ++r)
            if (Highlighted(r)) return r;
        return -1;
    }
    // The name column of a row as shown.
    static std::string NameShown(int row) { return ScreenRow(row).substr(6, 28); }
    TempDir dir;
    media_test::WorkingDir cwd{dir.path()};
};

// Folders first, then files, each in name order ignoring case; what a file holds is told by its
// content, whatever its name.
TEST_F(FileSelectorTest, ListsFoldersFirstAndMarksWhatFilesHold) {
    TempDir folder;
    WriteFile(folder / "Zeta.dsk", "MFM_DISK" + std::string(300, '\0'));
    WriteFile(folder / "alpha", "\x16\x16\x16\x24" + std::string(2000, 'p'));
    WriteFile(folder / "Beta.txt", "a note");
    WriteFile(folder / "game.sav", std::string(65600, '\0'));
    WriteFile(folder / ".hidden", "");
    std::filesystem::create_directory(folder / "tapes");
    std::filesystem::create_directory(folder / "Disks");
    std::string message;
    const std::vector<FolderEntry> entries = ReadFolder(folder.path(), message);
    EXPECT_EQ(message, "");
    std::vector<std::string> lines;
    for (const FolderEntry& e : entries) lines.push_back(EntryLine(e));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "dir ..                                ",
                         "dir Disks                             ",
                         "dir tapes                             ",
                         "tap alpha                         2.0K",
                         "    Beta.txt                         6",
                         "sav game.sav                       64K",
                         "dsk Zeta.dsk                       308",
                     }));
}

TEST_F(FileSelectorTest, SizesPathsAndLongNamesFitTheirColumns) {
    const struct {
        uint64_t size;
        const char* shown;
    } sizes[] = {
        {0, "0"},          {999, "999"},      {1000, "1.0K"},     {10188, "9.9K"},      {10240, "10K"},
        {1022976, "999K"}, {1048064, "1.0M"}, {5u << 20, "5.0M"}, {700u << 20, "700M"}, {3ull << 30, "3.0G"},
        {~0ull, "16E"}};
    for (const auto& c : sizes) EXPECT_EQ(CompactSize(c.size), c.shown) << c.size;
    EXPECT_EQ(PathShown("/home/user/oric", 38), "/home/user/oric");
    EXPECT_EQ(PathShown("/a/very/long/path/" + std::string(30, 'x'), 20), "..." + std::string(17, 'x'));
    const std::string name = "encounter_adventure_part_two_of_three.tap";
    const std::string line = EntryLine({name, false, FileKind::Tape, 48000});
    ASSERT_EQ(line.size(), 38u);
    EXPECT_EQ(line, "tap encounter_adve.._of_three.tap  47K");
    // A name's control bytes and its characters beyond ASCII are one "?" each.
    EXPECT_EQ(EntryLine({"a\x1E\x01\xC3\xA9\xFF.tap", false, FileKind::Other, 1}).substr(4, 10),
              "a????.tap ");
}

TEST_F(FileSelectorTest, MovesByLinesAndPages) {
    // 62 entries: "..", "sub", file100 to file159; the list takes rows 1 to 26.
    const struct {
        const char* name;
        std::vector<MatrixPosition> keys;
        bool ctrl; // held for all the keys
        int sel;
        int row;
    } cases[] = {
        {"Down three times", {Down, Down, Down}, false, 3, 4},
        {"Up at the top stays", {Up}, false, 0, 1},
        {"page down", {Down}, true, 24, 1},
        {"page down twice stops at the last full page", {Down, Down}, true, 36, 1},
        {"page down then up", {Down, Up}, true, 0, 1},
        {"Right pages down too", {Right}, false, 24, 1},
    };
    std::string message;
    const auto entries = ReadFolder(dir.path(), message);
    ASSERT_EQ(entries.size(), 62u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int tick = 1;
        if (c.ctrl) At(1, [] { Press(Ctrl); });
        tick = Taps(tick + 1, c.keys);
        if (c.ctrl) At(tick, [] { Release(Ctrl); });
        std::string shown;
        int row = -1;
        At(tick + 1, [&] {
            row = SelectedRow();
            shown = ScreenRow(row);
        });
        Tap(tick + 2, Escape);
        EXPECT_EQ(Select(), "");
        EXPECT_EQ(row, c.row);
        std::string line = "  " + EntryLine(entries[static_cast<size_t>(c.sel)]);
        while (line.back() == ' ') line.pop_back();
        EXPECT_EQ(shown, line);
    }
}

// Return on a folder enters it and lists it, with its path on the top row; the chosen file
// comes back with its whole path, and the process's folder never moves. The selector opens
// where it was left, on the file chosen last; Delete goes up and lands on the folder left.
TEST_F(FileSelectorTest, EntersFoldersWithoutMovingTheProcess) {
    std::string top;
    At(7, [&] { top = ScreenRow(0); });
    Taps(1, {Down, Enter, Down, Enter}); // "sub", then "inner.dsk"
    EXPECT_EQ(Select(), dir / "sub/inner.dsk");
    EXPECT_EQ(top, "  " + PathShown(dir / "sub", 38));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
    EXPECT_EQ(SelectorFolder(), dir / "sub");

    int reopened = -1, afterUp = -1;
    At(1, [&] { reopened = SelectedRow(); });
    At(6, [&] { afterUp = SelectedRow(); });
    Taps(2, {Delete, Down, Enter});
    EXPECT_EQ(Select(), dir / "file100");
    EXPECT_EQ(reopened, 2) << "on inner.dsk, chosen last";
    EXPECT_EQ(afterUp, 2) << "on sub, the folder just left";
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
}

// A letter jumps to the next name starting with it, ignoring case, going round; Space shows
// only the folders and the files the selector is for.
TEST_F(FileSelectorTest, LettersJumpAndSpaceFilters) {
    TempDir folder;
    for (const char* n : {"apple", "Avocado", "banana", "cherry"}) WriteFile(folder / n, "");
    WriteFile(folder / "best.dsk", "MFM_DISK");
    WriteFile(folder / "Cassette", "\x16\x16\x16\x24 program");
    std::filesystem::create_directory(folder / "box");
    const std::string here = folder.path();
    const auto jumpTo = [&](std::vector<MatrixPosition> keys, unsigned wanted) {
        SetUp();
        std::filesystem::current_path(here);
        ResetFileSelector();
        Taps(Taps(1, keys), {Enter});
        return Select(wanted);
    };
    constexpr MatrixPosition A{6, 5}, B{2, 2}, C{2, 7};
    EXPECT_EQ(jumpTo({A}, DiskFiles), folder / "apple");
    EXPECT_EQ(jumpTo({A, A}, DiskFiles), folder / "Avocado");
    EXPECT_EQ(jumpTo({A, A, A}, DiskFiles), folder / "apple") << "round again";
    EXPECT_EQ(jumpTo({B, B}, DiskFiles), folder / "banana") << "after the folder box, its first B";
    EXPECT_EQ(jumpTo({Space, Down, Down}, DiskFiles), folder / "best.dsk") << "only .., box and the disk";
    EXPECT_EQ(jumpTo({Space, C}, TapeFiles), folder / "Cassette");
    EXPECT_EQ(jumpTo({Space, Space, C}, TapeFiles), folder / "Cassette") << "everything again";
    std::filesystem::current_path(dir.path());
}

TEST_F(FileSelectorTest, ShortListPagesNowhereAndStopsAtTheLast) {
    TempDir small;
    for (char c = '0'; c <= '8'; ++c) WriteFile(small / std::string{'f', c}, "");
    std::filesystem::current_path(small.path());
    ResetFileSelector();
    At(1, [] { Press(Ctrl); });
    int tick = Taps(2, {Down});
    At(tick, [] { Release(Ctrl); });
    int row = -1;
    At(tick + 1, [&] { row = SelectedRow(); });
    tick = Repeat(tick + 2, Down, 12);
    Tap(tick, Enter);
    EXPECT_EQ(Select(), small / "f8");
    EXPECT_EQ(row, 1) << "page down in a list of 10 entries keeps the selection";
    std::filesystem::current_path(dir.path());
}

TEST_F(FileSelectorTest, FolderThatCannotBeReadGivesItsReason) {
    std::string message;
    const auto entries = ReadFolder(dir / "no-such-folder", message);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "..");
    EXPECT_EQ(message, "This folder cannot be read: No such file or directory");
}

TEST_F(FileSelectorTest, UnreadableFolderShowsWhyAndStillLeadsUp) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    std::filesystem::permissions(dir / "sub", std::filesystem::perms::owner_exec);
    Taps(1, {Down, Enter});
    std::string shown;
    At(8, [&] { shown = ScreenRow(2); });
    Taps(10, {Enter, Escape});
    EXPECT_EQ(Select(), "");
    EXPECT_EQ(shown.rfind("  This folder cannot be read: ", 0), 0u) << shown;
    EXPECT_EQ(SelectorFolder(), dir.path());
}

} // namespace
