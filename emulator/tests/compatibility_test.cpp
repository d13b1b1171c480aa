// Every tape and disk of the real media loads and runs: one row a title, each run through the
// whole program headless with the real ROMs, the title loaded as its user would load it, and
// checked through what the program leaves behind (the Dump of RAM and the screenshots) against
// what that title is known to do. A row is a regression guard: when a title stops loading or
// running, its own test fails and says what is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "board/snapshot.h"
#include "known_media.h"
#include "media/cassette_signal.h"
#include "media/hfe_image.h"
#include "media/oric_disk.h"
#include "media/screenshot.h"
#include "media/tape_audio.h"
#include "quorvane_run.h"

using known_media::SedoricDisk;
using known_media::TapeBlock;
using known_media::TapeBlocks;
using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::Joined;
using quorvane_test::RunQuorvane;
using quorvane_test::TextScreen;

namespace {

enum class Machine { Atmos, Oric1 };
enum class Controller { None, Microdisc, Jasmin };

// The title as the media holds it, or made into another of the forms a user may have it in.
enum class Form {
    AsIs,
    Signal,  // a tape played as the cassette signal (--tape-signal)
    Wav,     // a tape as a WAV of that signal
    Hfe,     // a disk as an HFE image
    OldDisk, // a disk as an old ORICDISK image
};

// Where the processor is at the last check.
enum class Stop {
    Runs,  // not on a stopping opcode, not in a run of BRKs
    Jams,  // on one of the twelve opcodes that stop the 6502 (0x02, 0x12, ... 0xF2)
    Either // the title does not decide it (it runs through whatever RAM holds)
};

struct Title {
    const char* name; // the test's name
    const char* file; // under the media folder: a tape for CLOAD"" (--tape), or the disk in drive A
    Machine machine;
    Controller controller;
    const char* input; // events before the checks: what the user types to load and start it
    int firstCheck;    // frame of the first screenshot
    int lastCheck;     // frame of the second; the Dump is taken on the next frame
    // What "it runs" means for the title:
    std::array<const char*, 2> text{}; // on the text screen at the last check (rows 25-27 in HIRES)
    bool hires = false;                // HIRES mode, its picture not blank
    bool moves = false;                // the picture changes between the two checks
    int codeBlock = -1;                // this file of the tape (counted from 0) is in RAM at its address...
    const char* diskFile = nullptr;    // ...or this Sedoric file of the disk ("NAME.EXT")...
    size_t codeBytes = 0;              // ...its first codeBytes bytes, 0 for all of them
    const char* printed = nullptr;     // in the printer's output, the printer switched on in the F1 menu
    Stop stop = Stop::Runs;
    uint16_t pcLow = 0x0000; // the processor is in [pcLow, pcHigh)
    uint32_t pcHigh = 0x10000;
    bool oneCommand = false; // given alone, "quorvane FILE", to load and start itself
    bool paced = false;      // run at the machine's own speed rather than --warp
    Form form = Form::AsIs;
};

// Atmos BASIC 1.1 is ready for typing at frame 130, BASIC 1.0 at 150.
const Title Titles[] = {
    {.name = "EncounterAtmos",
     .file = "tapes/encounter_adventure_basic.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n500 tap SPACE\n",
     .firstCheck = 550,
     .lastCheck = 600,
     .text = {"Your task is to find and rescue a", "Press any key to continue"},
     .codeBlock = 0},
    // The same BASIC program runs unchanged on the Oric-1's BASIC.
    {.name = "EncounterOric1",
     .file = "tapes/encounter_adventure_basic.tap",
     .machine = Machine::Oric1,
     .controller = Controller::None,
     .input = "170 type CLOAD\"\"\\n\n520 tap SPACE\n",
     .firstCheck = 570,
     .lastCheck = 620,
     .text = {"Your task is to find and rescue a", "Press any key to continue"},
     .codeBlock = 0},
    // Draws lines without end, under its prompt in the HIRES text rows.
    {.name = "Linebench",
     .file = "tapes/linebench.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n",
     .firstCheck = 350,
     .lastCheck = 400,
     .text = {"Mike test:"},
     .hires = true,
     .moves = true,
     .codeBlock = 0,
     .codeBytes = 16}, // its start-up code; byte 17 is where it keeps the stack pointer
    // Opens on its help page; Escape goes to the HIRES editor with its status rows.
    {.name = "Ulapaint",
     .file = "tapes/ulapaint.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n500 tap ESCAPE\n",
     .firstCheck = 550,
     .lastCheck = 600,
     .text = {"X:120"},
     .hires = true,
     .codeBlock = 0,
     .codeBytes = 16},
    // Fills the machine up to 0xBFDF and runs without the ROM's help: its title animates.
    {.name = "SwivAtmos",
     .file = "tapes/swiv.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n",
     .firstCheck = 450,
     .lastCheck = 500,
     .hires = true,
     .moves = true,
     .codeBlock = 0,
     .codeBytes = 1254, // as far as the first byte it changes
     .pcLow = 0x0200,   // never back in the ROM: its code, or the page-2 jump of its interrupts
     .pcHigh = 0xBFE0},
    {.name = "SwivOric1",
     .file = "tapes/swiv.tap",
     .machine = Machine::Oric1,
     .controller = Controller::None,
     .input = "170 type CLOAD\"\"\\n\n",
     .firstCheck = 470,
     .lastCheck = 520,
     .hires = true,
     .moves = true,
     .codeBlock = 0,
     .codeBytes = 1254,
     .pcLow = 0x0200,
     .pcHigh = 0xBFE0},
    // The intro of a disk game: its first act writes its interrupt handler's address at 0xFFFE
    // and jumps to a loader at 0xFFF7, both in the overlay RAM a disk system provides. Loaded
    // from tape the ROM stays there, interrupts go on through the ROM's vector, and the intro
    // waits at 0x728B for a tick of its own handler that never comes, with a black screen, as it
    // would on a real Atmos with only a cassette. It has loaded and started: that is checked.
    {.name = "DmIntro",
     .file = "tapes/dm_intro.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n",
     .firstCheck = 350,
     .lastCheck = 400,
     .codeBlock = 0,
     .codeBytes = 16,
     .pcLow = 0x0400,
     .pcHigh = 0x7521},
    // Three files: HNEFBAT, a BASIC line "!HNEFLOAD:!HNEFATAFL" of disk commands, which without
    // a disk system stops with "?ILLEGAL QUANTITY ERROR IN  10"; then the same two parts from
    // the tape by hand: HNEFLOAD's title picture, waiting for a key, and the game's board,
    // where 2 starts a game for two players.
    {.name = "Hnefatafl",
     .file = "tapes/hnefatafl.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n"
              "300 type CLOAD\"\"\\n\n"
              "1000 tap SPACE\n"
              "1200 type CLOAD\"\"\\n\n"
              "1800 tap 2\n",
     .firstCheck = 1900,
     .lastCheck = 1950,
     .text = {"ATTACKER'S TURN"},
     .hires = true,
     .codeBlock = 2,
     .codeBytes = 16},
    // A HIRES picture whose header claims one byte more than the tape holds: the picture is
    // shown all the same and BASIC carries on.
    {.name = "DamselHiresTruncated",
     .file = "tapes/edge/damsel_hires_truncated.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type HIRES\\n\n220 type CLOAD\"\"\\n\n",
     .firstCheck = 350,
     .lastCheck = 400,
     .text = {"Ready"},
     .hires = true,
     .codeBlock = 0},
    // Four sync bytes and a header a byte short, the ROM reading the name's first letter as
    // its last header byte: the picture loads and BASIC carries on.
    {.name = "Scene3Sync4",
     .file = "tapes/edge/scene3_sync4.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type HIRES\\n\n220 type CLOAD\"\"\\n\n",
     .firstCheck = 350,
     .lastCheck = 400,
     .text = {"Ready"},
     .hires = true,
     .codeBlock = 0},
    // End address start - 1: the ROM's loop stores one byte before it compares, the tape has
    // none left (0xFF), and the auto-run jumps to 0x0500 into whatever RAM holds. Nothing of
    // the title can run; the emulator must carry on to the Dump unharmed.
    {.name = "WmZeroLength",
     .file = "tapes/edge/wm_zero_length.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n",
     .firstCheck = 350,
     .lastCheck = 400,
     .stop = Stop::Either},
    // A font for 0x9800 with type byte 0x01 and auto-run byte 0x01: the ROM takes any type but
    // 0x00 for machine code and jumps to 0x9800, into the font. Its empty first glyphs are
    // BRKs, each returning two bytes on, until the 0x02 of a glyph stops the processor, as
    // it stops a real 6502. The font is intact and the run still ends with its Dump.
    {.name = "AncientFntType01",
     .file = "tapes/edge/ancient_fnt_type01.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "150 type CLOAD\"\"\\n\n",
     .firstCheck = 350,
     .lastCheck = 400,
     .codeBlock = 0,
     .stop = Stop::Jams,
     .pcLow = 0x9800,
     .pcHigh = 0xA001},

    // ---- disks: the controller's EPROM boots the disk in drive A
    {.name = "Sedoric40System",
     .file = "disks/sedoric40_system.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "150 type DIR\\n\n",
     .firstCheck = 300,
     .lastCheck = 350,
     .text = {"SEDORIC V4.0", "2592 free sectors (D/80/17)   0 Files"}},
    // The Jasmin starts in BASIC; F6 boots FT-DOS, whose start-up program ends at its prompt.
    {.name = "FtDos32Jasmin",
     .file = "disks/ftdos32_jasmin_system.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Jasmin,
     .input = "200 tap F6\n900 type !CAT 0\\n\n",
     .firstCheck = 1150,
     .lastCheck = 1200,
     .text = {"REPERTOR.BAS", "1063  SECTORS FREE"}},
    // Sedoric 3.0 loads the game's intro: its logo, then a text scrolling into the distance.
    {.name = "Game1337",
     .file = "disks/1337_game.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "",
     .firstCheck = 550,
     .lastCheck = 600,
     .hires = true,
     .moves = true,
     .diskFile = "INTRO.COM",
     .codeBytes = 16},
    // The tape's game from a Sedoric disk: its board, and 2 starts a game for two players.
    {.name = "HnefataflLite",
     .file = "disks/hnefatafl_lite.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "300 tap 2\n",
     .firstCheck = 400,
     .lastCheck = 450,
     .text = {"ATTACKER'S TURN"},
     .hires = true,
     .diskFile = "HNEFLITE.COM",
     .codeBytes = 16},
    // A BASIC demo for the MCP-40 plotter: it loads its logo into HIRES, prints its caption,
    // then LPRINTs plotter commands. With the printer off (as it starts) the first LPRINT
    // waits for an acknowledge for good, as with no printer attached; switched on, the
    // commands go to the printer's file.
    {.name = "Linefeed",
     .file = "disks/linefeed.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "",
     .firstCheck = 400,
     .lastCheck = 450,
     .text = {"Oric MCP 40 MiniDemo"},
     .hires = true,
     .diskFile = "LOGO.BIN",
     .printed = "POric MCP 40 demo...\r\n"},
    // A demo whose pictures are HIRES: its loader writes the HIRES attribute 0x1E at 0xBF40
    // at frame 36 and overwrites it by frame 45. Paced, every frame draws the whole picture,
    // the attribute is seen and the machine stays in HIRES from then on; in warp, where a
    // frame draws one line, the other lines' mode attributes must be followed all the same.
    {.name = "Asm2k2",
     .file = "disks/asm2k2.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "",
     .firstCheck = 100,
     .lastCheck = 150,
     .hires = true,
     .moves = true,
     .paced = true},
    {.name = "Asm2k2Warp",
     .file = "disks/asm2k2.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "",
     .firstCheck = 100,
     .lastCheck = 150,
     .hires = true,
     .moves = true},

    // ---- one command: the file alone loads and starts. A tape gets CLOAD"" typed at BASIC's
    // first prompt, and again at a prompt while parts are unread; a disk picks its controller
    // from its boot sector (FT-DOS's drives the Jasmin, which gets its F6) and the drive it is
    // in is fitted without a DriveA= line.
    {.name = "EncounterOneCommand",
     .file = "tapes/encounter_adventure_basic.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "500 tap SPACE\n",
     .firstCheck = 550,
     .lastCheck = 600,
     .text = {"Your task is to find and rescue a", "Press any key to continue"},
     .codeBlock = 0,
     .oneCommand = true},
    {.name = "SwivOneCommand",
     .file = "tapes/swiv.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "",
     .firstCheck = 450,
     .lastCheck = 500,
     .hires = true,
     .moves = true,
     .codeBlock = 0,
     .codeBytes = 1254,
     .pcLow = 0x0200,
     .pcHigh = 0xBFE0,
     .oneCommand = true},
    // The disk commands of its first part fail at the prompt; the other two parts follow.
    {.name = "HnefataflOneCommand",
     .file = "tapes/hnefatafl.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "1000 tap SPACE\n1800 tap 2\n",
     .firstCheck = 1900,
     .lastCheck = 1950,
     .text = {"ATTACKER'S TURN"},
     .hires = true,
     .codeBlock = 2,
     .codeBytes = 16,
     .oneCommand = true},
    {.name = "Sedoric40OneCommand",
     .file = "disks/sedoric40_system.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "150 type DIR\\n\n",
     .firstCheck = 300,
     .lastCheck = 350,
     .text = {"SEDORIC V4.0", "2592 free sectors (D/80/17)   0 Files"},
     .oneCommand = true},
    {.name = "FtDos32OneCommand",
     .file = "disks/ftdos32_jasmin_system.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Jasmin,
     .input = "900 type !CAT 0\\n\n",
     .firstCheck = 1150,
     .lastCheck = 1200,
     .text = {"REPERTOR.BAS", "1063  SECTORS FREE"},
     .oneCommand = true},
    {.name = "Game1337OneCommand",
     .file = "disks/1337_game.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "",
     .firstCheck = 550,
     .lastCheck = 600,
     .hires = true,
     .moves = true,
     .diskFile = "INTRO.COM",
     .codeBytes = 16,
     .oneCommand = true},

    // ---- other forms of the titles: a tape played as the signal the ROM's CSAVE writes, as a
    // WAV of that signal (in signal mode, as a real cassette plays), a disk as an HFE or an old
    // ORICDISK image. Loading from the signal takes the cassette's own time.
    {.name = "SwivSignal",
     .file = "tapes/swiv.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "",
     .firstCheck = 18000,
     .lastCheck = 18050,
     .hires = true,
     .moves = true,
     .codeBlock = 0,
     .codeBytes = 1254,
     .pcLow = 0x0200,
     .pcHigh = 0xBFE0,
     .oneCommand = true,
     .form = Form::Signal},
    // Its parts in turn, each from the signal, the last one loaded after the title's key.
    {.name = "HnefataflSignal",
     .file = "tapes/hnefatafl.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "3000 tap SPACE\n17000 tap 2\n",
     .firstCheck = 17100,
     .lastCheck = 17150,
     .text = {"ATTACKER'S TURN"},
     .hires = true,
     .codeBlock = 2,
     .codeBytes = 16,
     .oneCommand = true,
     .form = Form::Signal},
    {.name = "EncounterWav",
     .file = "tapes/encounter_adventure_basic.tap",
     .machine = Machine::Atmos,
     .controller = Controller::None,
     .input = "11500 tap SPACE\n",
     .firstCheck = 11550,
     .lastCheck = 11600,
     .text = {"Your task is to find and rescue a", "Press any key to continue"},
     .codeBlock = 0,
     .oneCommand = true,
     .form = Form::Wav},
    {.name = "Game1337Hfe",
     .file = "disks/1337_game.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "",
     .firstCheck = 550,
     .lastCheck = 600,
     .hires = true,
     .moves = true,
     .diskFile = "INTRO.COM",
     .codeBytes = 16,
     .oneCommand = true,
     .form = Form::Hfe},
    {.name = "HnefataflLiteOldDisk",
     .file = "disks/hnefatafl_lite.dsk",
     .machine = Machine::Atmos,
     .controller = Controller::Microdisc,
     .input = "300 tap 2\n",
     .firstCheck = 400,
     .lastCheck = 450,
     .text = {"ATTACKER'S TURN"},
     .hires = true,
     .diskFile = "HNEFLITE.COM",
     .codeBytes = 16,
     .oneCommand = true,
     .form = Form::OldDisk},
};

// ---- what the checks read --------------------------------------------------------------------

// The address the Dump was taken at: the program counter it pushes on the stack.
uint16_t DumpProgramCounter(const std::string& dump) {
    const uint8_t s = static_cast<uint8_t>(dump[SnapshotRamSize + SnapS]);
    const auto stack = [&](int k) { return static_cast<uint8_t>(dump[0x100 + static_cast<uint8_t>(s + k)]); };
    return static_cast<uint16_t>(stack(1) | stack(2) << 8);
}

bool StopsTheProcessor(uint8_t opcode) {
    return (opcode & 0x0F) == 0x02 && opcode != 0x82 && opcode != 0xA2 && opcode != 0xC2 && opcode != 0xE2;
}

// The pixels of a screenshot, one colour number each.
std::string Picture(const std::string& bmp) {
    return bmp.size() == static_cast<size_t>(ScreenshotFileSize) ? bmp.substr(ScreenshotPixelOffset) : "";
}

// A picture is blank when (almost) every pixel has its commonest colour.
bool Blank(const std::string& pixels) {
    size_t count[256] = {};
    for (const char p : pixels) ++count[static_cast<uint8_t>(p)];
    size_t most = 0;
    for (const size_t c : count) most = std::max(most, c);
    return pixels.size() - most < pixels.size() / 50;
}

std::string Hex(uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// Names the row in the test's output.
void PrintTo(const Title& t, std::ostream* out) {
    *out << t.file;
}

// ---- the test --------------------------------------------------------------------------------

class Compatibility : public testing::TestWithParam<Title> {};

// F1 at frame 50 (the machine stops), Down to the menu's last row, the printer; Return
// switches it on and F1 closes the menu at frame 164.
std::string PrinterSwitchedOn() {
    std::string events = "50 tap F1\n";
    int frame = 56;
    for (int i = 0; i < 16; ++i, frame += 6) events += std::to_string(frame) + " tap DOWN\n";
    return events + std::to_string(frame) + " tap RETURN\n" + std::to_string(frame + 12) + " tap F1\n";
}

// The options that give the row's machine with its title in place.
std::vector<std::string> MachineOptions(const Title& t, const std::string& title) {
    if (t.oneCommand && t.form == Form::Signal) return {"--tape-signal", title};
    if (t.oneCommand) return {title};
    switch (t.controller) {
    case Controller::Microdisc: return {"-d", title};
    case Controller::Jasmin: return {"-j", title};
    case Controller::None: break;
    }
    return {t.machine == Machine::Oric1 ? "-1" : "-a", "--tape", title};
}

TEST_P(Compatibility, LoadsAndRuns) {
    const Title& t = GetParam();
    REQUIRE_MEDIA_FILE(media, t.file);
    const std::string roms = media_test::MediaDir() + "/roms/";
    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + roms + "basic11b.rom\nOric1Rom=" + roms +
                                        "basic10.rom\nMicrodiscEprom=" + roms + "microdis.rom\nJasminEprom=" +
                                        roms + "jasmin.rom\n" + (t.oneCommand ? "" : "DriveA=yes\n") +
                                        (t.printed ? "Printer=yes\nPrinterOutput=printer.txt\n" : ""));
    // A disk is written as the program runs: it gets a copy of its own.
    std::string title = media;
    if (t.controller != Controller::None) {
        title = dir / "title.dsk";
        std::filesystem::copy_file(media, title);
        std::filesystem::permissions(title, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    if (t.form == Form::Wav || t.form == Form::Hfe || t.form == Form::OldDisk) {
        const std::string bytes = ReadFile(media);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        std::string problem;
        if (t.form == Form::Wav) {
            title = dir / "title.wav";
            const std::vector<uint8_t> levels =
                EncodeTapLevels(ReadTap(data, bytes.size()).Programs, TapeSpeed::Fast);
            ASSERT_TRUE(
                WriteAudioTape(title.c_str(), SignalFromLevels(levels.data(), levels.size()), problem))
                << problem;
        } else {
            std::vector<uint8_t> image = MfmDiskToHfe(data, bytes.size());
            title = dir / "title.hfe";
            if (t.form == Form::OldDisk) {
                title = dir / "title.dsk";
                ASSERT_TRUE(MfmDiskToOricDisk(data, bytes.size(), 17, image, problem)) << problem;
            }
            WriteFile(title, std::string(image.begin(), image.end()));
        }
    }
    WriteFile(dir / "e", (t.printed ? PrinterSwitchedOn() : "") + t.input + std::to_string(t.firstCheck) +
                             " screenshot\n" + std::to_string(t.lastCheck) + " screenshot\n" +
                             std::to_string(t.lastCheck + 1) + " dump\n");
    std::vector<std::string> args = MachineOptions(t, title);
    for (const char* a : {"--headless", "--events", "e"}) args.push_back(a);
    if (!t.paced) args.push_back("--warp");

    const auto run = RunQuorvane(dir.path(), args);
    ASSERT_EQ(run.exitCode, 0) << "the program ended badly:\n" << run.output;
    const std::string dump = ReadFile(dir / SnapshotFileName);
    ASSERT_GE(dump.size(), SnapshotFileSize) << "no Dump at frame " << t.lastCheck + 1;
    const std::string first = Picture(ReadFile(dir / "Screen1.bmp"));
    const std::string last = Picture(ReadFile(dir / "Screen2.bmp"));
    ASSERT_FALSE(first.empty()) << "no screenshot at frame " << t.firstCheck;
    ASSERT_FALSE(last.empty()) << "no screenshot at frame " << t.lastCheck;
    const auto screen = TextScreen(dump);

    for (const char* text : t.text) {
        if (!text) continue;
        EXPECT_NE(Joined(screen).find(text), std::string::npos) << "\"" << text << "\" missing:\n"
                                                                << Joined(screen);
    }
    if (t.hires) {
        EXPECT_EQ(dump[SnapshotRamSize + SnapHiresMode], 1) << "not in HIRES";
        EXPECT_FALSE(Blank(last)) << "a blank picture at frame " << t.lastCheck;
    }
    if (t.moves) {
        EXPECT_TRUE(first != last) << "the picture stood still from frame " << t.firstCheck;
    }
    if (t.printed) {
        const std::string printout = ReadFile(dir / "printer.txt");
        EXPECT_NE(printout.find(t.printed), std::string::npos) << "not printed:\n" << printout;
    }
    if (t.codeBlock >= 0 || t.diskFile) {
        TapeBlock b;
        if (t.diskFile) {
            ASSERT_TRUE(SedoricDisk(ReadFile(media)).Find(t.diskFile, b)) << t.diskFile << " not on the disk";
        } else {
            const auto blocks = TapeBlocks(ReadFile(media));
            ASSERT_GT(blocks.size(), static_cast<size_t>(t.codeBlock));
            b = blocks[t.codeBlock];
        }
        const size_t n = t.codeBytes ? t.codeBytes : b.data.size();
        ASSERT_LE(n, b.data.size());
        size_t same = 0;
        while (same < n && dump[b.start + same] == b.data[same]) ++same;
        EXPECT_EQ(same, n) << "the file differs from the title's at " << Hex(b.start + same);
    }

    const uint16_t pc = DumpProgramCounter(dump);
    const bool jammed = pc < 0xC000 && StopsTheProcessor(static_cast<uint8_t>(dump[pc]));
    const bool brks = pc < 0xBFFC && dump.substr(pc, 4) == std::string(4, '\0');
    if (t.stop == Stop::Runs) {
        EXPECT_FALSE(jammed) << "stopped at " << Hex(pc);
        EXPECT_FALSE(brks) << "in a run of BRKs at " << Hex(pc);
    } else if (t.stop == Stop::Jams) {
        EXPECT_TRUE(jammed) << "still running at " << Hex(pc);
    }
    EXPECT_GE(pc, t.pcLow) << "at " << Hex(pc);
    EXPECT_LT(pc, t.pcHigh) << "at " << Hex(pc);
}

INSTANTIATE_TEST_SUITE_P(Media, Compatibility, testing::ValuesIn(Titles),
                         [](const testing::TestParamInfo<Title>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
