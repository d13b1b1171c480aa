// The F1 menu and snapshot resumption in the real program, headless, with the real ROMs and
// the menu texts of the shipped quorvane.ini, driven by events scripts.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "panel/file_selector.h"
#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::FindRow;
using quorvane_test::Joined;
using quorvane_test::RunQuorvane;
using quorvane_test::TextScreen;

namespace {

constexpr int RowStart = 0xBB80;
constexpr size_t WavHeader = 44;
constexpr size_t WavFrameBytes = 512;

// The shipped settings, with the real ROMs named after them (the last line of a key wins).
std::string Settings(const std::string& extra) {
    std::string ini = media_test::ReadFile(QV_TEST_DATA "/../../firmware/quorvane.ini");
    return ini + extra;
}

struct Outcome {
    int exitCode;
    std::string output;
    std::string dump;
};

Outcome Quorvane(const TempDir& dir, const std::string& events, std::vector<std::string> options = {}) {
    WriteFile(dir / "e", events);
    for (const char* a : {"--headless", "--warp", "--events", "e"}) options.push_back(a);
    // A run that resumes reads the Dump of the run before; any other starts without one.
    if (std::find(options.begin(), options.end(), "-r") == options.end())
        std::filesystem::remove(dir / "Dump");
    const auto r = RunQuorvane(dir.path(), options);
    return {r.exitCode, r.output, ReadFile(dir / "Dump")};
}

// A second of a 1200 Hz square tone as a 16-bit mono WAV at 44100 Hz.
std::string ToneWav() {
    constexpr uint32_t rate = 44100, samples = rate;
    std::string wav;
    const auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    wav += "RIFF";
    put(36 + 2 * samples, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // one channel
    put(rate, 4);
    put(2 * rate, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(2 * samples, 4);
    for (uint32_t i = 0; i < samples; ++i) put((i * 2400 / rate) % 2 ? 0x2000 : 0xE000, 2);
    return wav;
}

// Taps the keys one after the other, eight frames apart, from the given frame.
std::string Taps(int frame, const std::vector<std::string>& keys) {
    std::string events;
    for (const std::string& k : keys) {
        events += std::to_string(frame) + " tap " + k + "\n";
        frame += 8;
    }
    return events;
}

std::vector<std::string> Times(int n, const std::string& key) {
    return std::vector<std::string>(static_cast<size_t>(n), key);
}

int HighlightedRow(const std::string& dump) {
    for (int r = 0; r < 28; ++r)
        if (static_cast<uint8_t>(dump[RowStart + 40 * r]) == 0x14) return r;
    return -1;
}

class MenuRun : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_MEDIA_DIR(media);
        roms = media + "/roms/";
        disks = media + "/disks/";
        ini = Settings("AtmosRom=" + roms + "basic11b.rom\nOric1Rom=" + roms +
                       "basic10.rom\nMicrodiscEprom=" + roms + "microdis.rom\nJasminEprom=" + roms +
                       "jasmin.rom\nBank7=" + roms + "telmon24.rom\nBank6=" + roms +
                       "hyperbas.rom\nDriveA=yes\n");
        WriteFile(dir / "quorvane.ini", ini);
    }
    std::string roms, disks, ini;
    TempDir dir;
};

TEST_F(MenuRun, F1ShowsTheMenuAndItsItemsMove) {
    // No controller: drive A is offered, as the settings name the Microdisc's EPROM.
    const struct {
        const char* name;
        std::vector<std::string> keys;
        int highlighted;
        const char* help;
    } cases[] = {
        {"as opened, on the first item", {}, 7, "Return: insert a disk, restart from it"},
        {"Down to the last item and no further", Times(10, "DOWN"), 16,
         "Return: load   Space: save   </>: slot"},
        {"Up to the first item and no further", Times(6, "UP"), 7, "Return: insert a disk, restart from it"},
        {"Right on the speed", {"DOWN", "DOWN", "DOWN", "RIGHT"}, 12, "Left/Right: slower/faster"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string events = "100 tap F1\n" + Taps(110, c.keys) + "300 dump\n";
        const Outcome run = Quorvane(dir, events);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto rows = TextScreen(run.dump);
        EXPECT_EQ(FindRow(rows, "Quorvane 0.99g2"), 0) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "Emulator menu"), 2) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "Emulator menu", 3), 3) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "Drive A:"), 7) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "Tape signal mode: off"), 9) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "Tape file:"), 10) << Joined(rows);
        const bool faster = c.keys.size() == 4;
        EXPECT_EQ(FindRow(rows, faster ? "Speed:  1.1 MHz" : "Speed:  1.0 MHz"), 12) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "Sound: off"), 14) << Joined(rows);
        EXPECT_EQ(FindRow(rows, "F7      F8      F9      F10"), 24) << "no F6 without the Jasmin";
        EXPECT_EQ(FindRow(rows, c.help), 27) << Joined(rows);
        EXPECT_EQ(HighlightedRow(run.dump), c.highlighted);
    }
}

// The README's three lines of settings, and nothing else: the menu has every label and help
// line, in English, and its bar on the first item.
TEST_F(MenuRun, NewUsersMenuHasItsTexts) {
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + roms + "basic11b.rom\nMicrodiscEprom=" + roms +
                                        "microdis.rom\nJasminEprom=" + roms + "jasmin.rom\n");
    const Outcome run = Quorvane(dir, "100 tap F1\n200 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {
        "      Quorvane 0.99g2",
        "",
        "   Emulator menu",
        "   Emulator menu",
        "",
        "",
        "",
        "      Drive A:",
        "",
        "  Tape signal mode: off",
        "      Tape file:",
        "",
        "  Speed:  1.0 MHz",
        "",
        "  Sound: off",
        "",
        "  State slot 1:  empty",
        "",
        "",
        "",
        "",
        "  F1      F2      F3      F4      F5",
        "  Close   Sound   Video   Speed   Speed",
        "  menu    on/off  on/off  x 2     reset",
        "          F7      F8      F9      F10",
        "          Warm    Cold    Save    Quit",
        "          reset   reset   & quit",
        "Return: insert a disk, restart from it",
    };
    EXPECT_EQ(TextScreen(run.dump), expected) << Joined(TextScreen(run.dump));
    EXPECT_EQ(HighlightedRow(run.dump), 7);
}

// With the menu opened and closed again, the machine goes on as if it had never stopped:
// its whole memory and state equal those of a run without the menu, frame for frame.
TEST_F(MenuRun, MachineGoesOnAsIfTheMenuHadNeverOpened) {
    const std::string program = "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n";
    const Outcome plain = Quorvane(dir, program + "401 dump\n");
    const std::vector<std::string> keys = {"DOWN", "DOWN", "UP",   "RETURN", "ESCAPE",
                                           "DOWN", "DOWN", "DOWN", "DOWN"};
    const Outcome withMenu =
        Quorvane(dir, program + "400 tap F1\n" + Taps(410, keys) + "500 tap F1\n501 dump\n");
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    ASSERT_EQ(withMenu.exitCode, 0) << withMenu.output;
    ASSERT_GT(plain.dump.size(), 65600u);
    ASSERT_EQ(plain.dump.size(), withMenu.dump.size());
    EXPECT_TRUE(plain.dump == withMenu.dump) << "the menu left a trace in the machine";
}

struct ResumeCase {
    const char* name;
    std::string program; // events up to the dump
    int dumpFrame;       // N
    int moreFrames;      // M
    bool sound;
    std::vector<std::string> machine; // options choosing the machine
    const char* shown;                // on the screen after N + M frames
    std::string settings = "";        // lines added to quorvane.ini
};

// F9 at frame N and -r, then M frames, against one run of N + M frames: the same machine,
// the whole memory and state compared, and the same sound.
TEST_F(MenuRun, SnapshotResumesExactly) {
    // Copies: a disk operating system may write to its disk.
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"1337_game.dsk", "game.dsk"},
                                   {"sedoric40_system.dsk", "sedoric.dsk"},
                                   {"ftdos32_jasmin_system.dsk", "ftdos.dsk"}})
        std::filesystem::copy_file(disks + from, dir / to);
    const ResumeCase cases[] = {
        {"a BASIC loop counting", "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n", 400, 60, false, {}, "RUN"},
        {"a Telestrat at its monitor", "", 300, 100, false, {"-t"}, "TELEMON V2.4"},
        // F9 at frame 40 comes while the game's loader is reading a sector.
        {"a Microdisc machine loading a game from its disk",
         "",
         40,
         30,
         false,
         {"-d", "game.dsk"},
         "SEDORIC V3.0"},
        {"a Microdisc Sedoric machine listing its disk",
         "400 type DIR\\n\n",
         421,
         30,
         false,
         {"-d", "sedoric.dsk"},
         "2592 free sectors (D/80/17)"},
        // The disk is in drive A's slot, but the drive is not there: nothing reads it, also
        // after the restore, which reads the track under the head again.
        {"a Microdisc machine whose drive A is left out",
         "",
         200,
         30,
         false,
         {"-d", "sedoric.dsk"},
         "insert system disc",
         "DriveA=no\n"},
        {"a Jasmin machine booting FT-DOS",
         "200 tap F6\n",
         400,
         100,
         false,
         {"-j", "ftdos.dsk"},
         "T.R.A.N. DISK OPERATING SYSTEM V 3-2"},
        {"a tune playing",
         "150 type 10 MUSIC 1,4,1,15:MUSIC 2,3,5,10:PLAY 3,0,0,0\\n20 I=I+1:GOTO 20\\nRUN\\n\n",
         700,
         100,
         true,
         {},
         "RUN"},
        // The noise's shift register travels in the trailer.
        {"noise playing",
         "150 type 10 SOUND 4,10,15:PLAY 0,1,0,0\\n20 I=I+1:GOTO 20\\nRUN\\n\n",
         500,
         100,
         true,
         {},
         "RUN"},
        {"the menu open at the dump",
         "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n400 tap F1\n404 tap DOWN\n",
         420,
         0,
         false,
         {},
         "RUN"},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "quorvane.ini", ini + c.settings);
        std::vector<std::string> wav = c.machine;
        wav.push_back("--wav");
        wav.push_back("sound.wav");
        const Outcome first = Quorvane(dir, c.program + std::to_string(c.dumpFrame) + " dump\n", wav);
        ASSERT_EQ(first.exitCode, 0) << first.output;
        const std::string firstSound = ReadFile(dir / "sound.wav");
        std::vector<std::string> resume = wav;
        resume.push_back("-r");
        // The images come from the command line, as at the first run.
        std::string more = std::to_string(c.moreFrames + 1) + " dump\n";
        int whole = c.dumpFrame + c.moreFrames + 1;
        if (c.moreFrames == 0) {
            // The resumed machine opens the menu again: F1 closes it, one frame runs.
            more = "10 tap F1\n11 dump\n";
            whole = 401;
        }
        const Outcome resumed = Quorvane(dir, more, resume);
        ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
        const std::string resumedSound = ReadFile(dir / "sound.wav");
        const std::string program = c.moreFrames == 0 ? "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n" : c.program;
        const Outcome straight = Quorvane(dir, program + std::to_string(whole) + " dump\n", wav);
        ASSERT_EQ(straight.exitCode, 0) << straight.output;
        ASSERT_GT(straight.dump.size(), 65600u);
        EXPECT_NE(Joined(TextScreen(straight.dump)).find(c.shown), std::string::npos)
            << Joined(TextScreen(straight.dump));
        EXPECT_EQ(resumed.dump.size(), straight.dump.size());
        EXPECT_TRUE(resumed.dump == straight.dump) << "the resumed machine differs";
        if (c.sound) {
            const std::string straightSound = ReadFile(dir / "sound.wav");
            const size_t from = WavHeader + WavFrameBytes * static_cast<size_t>(c.dumpFrame);
            ASSERT_GT(straightSound.size(), from);
            EXPECT_TRUE(straightSound.substr(from) == resumedSound.substr(WavHeader))
                << "the tune did not go on";
            EXPECT_EQ(firstSound.size(), from);
        }
    }
}

// A snapshot knows its machine: an Oric-1's, resumed with settings for an Atmos, resumes as
// an Oric-1 and says so.
TEST_F(MenuRun, SnapshotResumesOnTheMachineItWasSavedOn) {
    const Outcome oric1 = Quorvane(dir, "200 dump\n", {"-1"});
    ASSERT_EQ(oric1.exitCode, 0) << oric1.output;
    const Outcome resumed = Quorvane(dir, "20 type PRINT 6*7\\n\n200 dump\n", {"-r"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
    EXPECT_EQ(resumed.output, "Dump file Dump: it was saved on an Oric-1 and resumes as one\n");
    const auto rows = TextScreen(resumed.dump);
    EXPECT_GE(FindRow(rows, "ORIC EXTENDED BASIC V1.0"), 0) << Joined(rows);
    const int typed = FindRow(rows, "PRINT 6*7");
    ASSERT_GE(typed, 0) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "42", typed), typed + 1) << Joined(rows);
}

TEST_F(MenuRun, DamagedSnapshotIsRefusedBeforeTheMachineRuns) {
    const Outcome first = Quorvane(dir, "100 dump\n");
    std::string damaged = first.dump;
    damaged[65536 + 4] = 0x7F; // a cycle budget far beyond its slice
    damaged[65536 + 7] = 0x00;
    WriteFile(dir / "Dump", damaged);
    WriteFile(dir / "e", "10 dump\n");
    const auto r = RunQuorvane(dir.path(), {"--headless", "--warp", "--events", "e", "-r"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output,
              "Dump file Dump holds an impossible value in the cycle budget\n(Please check quorvane.ini)\n");
    EXPECT_TRUE(ReadFile(dir / "Dump") == damaged) << "nothing ran to write a new one";
}

// With a controller the first item is drive A; Enter opens the file selector on the current
// folder, and the chosen image is mounted and shown with its icon.
TEST_F(MenuRun, DriveItemsMountAChosenImage) {
    std::filesystem::copy_file(disks + "1337_game.dsk", dir / "a.dsk");
    std::filesystem::permissions(dir / "a.dsk", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // The folder lists "..", "a.dsk", "e", "quorvane.ini".
    const std::vector<std::string> keys = {"UP", "UP", "UP",     "UP",   "UP",
                                           "UP", "UP", "RETURN", "DOWN", "RETURN"};
    const Outcome run = Quorvane(dir, "100 tap F1\n" + Taps(110, keys) + "300 dump\n", {"-d"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto rows = TextScreen(run.dump);
    EXPECT_EQ(HighlightedRow(run.dump), 7) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "Drive A: a.dsk"), 7) << Joined(rows);
    EXPECT_EQ(run.dump.substr(RowStart + 7 * 40 + 2, 4), std::string("\x09\x20\x20\x08", 4)) << "writable";
    EXPECT_EQ(FindRow(rows, "Return: change  Space: new  Del: remove"), 27) << Joined(rows);
}

// A tape chosen in the menu's selector, in either mode. The folder holds two tapes, so CLOAD""
// alone would read neither: it reads the one chosen. A .tap is mounted at once in both modes,
// in signal mode played as the signal CSAVE writes; a recording that holds no ROM programs gets
// one line offering signal mode in fast mode; a file that is no tape is refused with its line.
TEST_F(MenuRun, TapeChosenInTheMenuIsWhatCloadReads) {
    REQUIRE_MEDIA_FILE(encounter, "tapes/encounter_adventure_basic.tap");
    REQUIRE_MEDIA_FILE(linebench, "tapes/linebench.tap");
    // Writable, as a user's own tapes are: the deck only plays a .tap all the same (its icon is
    // the read-only one).
    for (const auto& [from, to] :
         {std::pair{encounter, "encounter.tap"}, std::pair{linebench, "linebench.tap"}}) {
        std::filesystem::copy_file(from, dir / to);
        std::filesystem::permissions(dir / to, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }
    // A second of a 1200 Hz tone: a recording, but of no program.
    WriteFile(dir / "tone.wav", ToneWav());
    // The folder lists "..", "e", "encounter.tap", "linebench.tap", "quorvane.ini", "tone.wav".
    const std::vector<std::string> fast = {"DOWN", "DOWN", "RETURN", "DOWN", "DOWN", "RETURN"};
    const std::vector<std::string> signal = {"DOWN", "RETURN", "DOWN", "RETURN", "DOWN", "DOWN", "RETURN"};
    const std::vector<std::string> notATape = {"DOWN", "DOWN", "RETURN", "DOWN",
                                               "DOWN", "DOWN", "DOWN",   "RETURN"};
    const std::vector<std::string> tone = {"DOWN", "DOWN", "RETURN", "DOWN",  "DOWN",
                                           "DOWN", "DOWN", "DOWN",   "RETURN"};
    const struct {
        const char* name;
        std::vector<std::string> keys;
        const char* row;  // the tape file's row, the menu still open
        const char* line; // on the help row
        int space, dump;  // the frames of the key that starts the game and of the dump
    } cases[] = {
        {"fast mode", fast, "\"! Tape file: encounter.tap", "Return: change  Del: remove", 650, 700},
        {"signal mode", signal, "\"! Tape file: encounter.tap", "Return: change  Space: new  Del: remove",
         11400, 11450},
        {"not a tape", notATape, "Tape file:", "quorvane.ini: not a tape", 0, 0},
        {"recording of no program", tone, "Tape file:", "No ROM programs: Return=signal mode", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int end = 110 + 8 * static_cast<int>(c.keys.size());
        const Outcome open =
            Quorvane(dir, "100 tap F1\n" + Taps(110, c.keys) + std::to_string(end) + " dump\n");
        ASSERT_EQ(open.exitCode, 0) << open.output;
        const auto rows = TextScreen(open.dump);
        EXPECT_EQ(FindRow(rows, c.row), 10) << Joined(rows);
        EXPECT_EQ(FindRow(rows, c.line), 27) << Joined(rows);
        if (c.space == 0) continue;
        // F1 closes the menu; BASIC is at its prompt 30 frames later.
        const std::string events = "100 tap F1\n" + Taps(110, c.keys) + std::to_string(end + 8) +
                                   " tap F1\n300 type CLOAD\"\"\\n\n" + std::to_string(c.space) +
                                   " tap SPACE\n" + std::to_string(c.dump) + " dump\n";
        const Outcome loaded = Quorvane(dir, events);
        ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
        const std::string screen = Joined(TextScreen(loaded.dump));
        EXPECT_NE(screen.find("Your task is to find and rescue a"), std::string::npos) << screen;
    }
    // Return takes the offer: signal mode is on and the recording is mounted.
    const Outcome offer = Quorvane(dir, "100 tap F1\n" + Taps(110, tone) + "190 tap RETURN\n200 dump\n");
    ASSERT_EQ(offer.exitCode, 0) << offer.output;
    const auto rows = TextScreen(offer.dump);
    EXPECT_EQ(FindRow(rows, "Tape signal mode: on"), 9) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "\"! Tape file: tone.wav"), 10) << Joined(rows);
}

// Without a controller, drive A is offered: with the EPROM named, a disk chosen there restarts
// the machine on its controller and boots; without, the help line says which key to add and
// Return opens nothing.
TEST_F(MenuRun, DiskFromTheMenuOfAMachineWithoutController) {
    std::filesystem::copy_file(disks + "sedoric40_system.dsk", dir / "sedoric.dsk");
    std::filesystem::copy_file(disks + "ftdos32_jasmin_system.dsk", dir / "ftdos.dsk");
    // The folder lists "..", "e", "ftdos.dsk", "quorvane.ini", "sedoric.dsk".
    const std::string choose =
        "100 tap F1\n" + Taps(110, {"RETURN", "DOWN", "DOWN", "DOWN", "DOWN", "RETURN"});
    const Outcome booted = Quorvane(dir, choose + "400 type DIR\\n\n600 dump\n");
    ASSERT_EQ(booted.exitCode, 0) << booted.output;
    const std::string screen = Joined(TextScreen(booted.dump));
    EXPECT_NE(screen.find("SEDORIC V4.0"), std::string::npos) << screen;
    EXPECT_NE(screen.find("2592 free sectors"), std::string::npos) << screen;

    const std::string settings = "AtmosRom=" + roms + "basic11b.rom\n";
    WriteFile(dir / "quorvane.ini", settings + "MicrodiscEprom=" + roms + "microdis.rom\n");
    const Outcome jasmin =
        Quorvane(dir, "100 tap F1\n" + Taps(110, {"RETURN", "DOWN", "DOWN", "RETURN"}) + "200 dump\n");
    ASSERT_EQ(jasmin.exitCode, 0) << jasmin.output;
    EXPECT_EQ(FindRow(TextScreen(jasmin.dump), "Add JasminEprom= to quorvane.ini"), 27)
        << Joined(TextScreen(jasmin.dump));

    WriteFile(dir / "quorvane.ini", settings);
    const Outcome none = Quorvane(dir, "100 tap F1\n110 tap RETURN\n200 dump\n");
    ASSERT_EQ(none.exitCode, 0) << none.output;
    const auto rows = TextScreen(none.dump);
    EXPECT_EQ(FindRow(rows, "Drive A:"), 7) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "Add MicrodiscEprom= to quorvane.ini"), 27) << Joined(rows);
}

// A disk chosen in a folder the selector entered: the Dump and the screenshot are written in
// the folder the run started in, where -r finds the Dump; with none there, -r names the file
// and the folder.
TEST_F(MenuRun, OutputFilesStayInTheFolderTheRunStartedIn) {
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::copy_file(disks + "1337_game.dsk", dir / "sub/game.dsk");
    // The folder lists "..", "sub", "e", "quorvane.ini"; sub lists "..", "game.dsk".
    const Outcome run =
        Quorvane(dir,
                 "100 tap F1\n" + Taps(110, {"RETURN", "DOWN", "RETURN", "DOWN", "RETURN", "F1"}) +
                     "200 screenshot\n210 dump\n",
                 {"-d"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(run.dump.size(), 65600u);
    EXPECT_TRUE(std::filesystem::exists(dir / "Screen1.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "sub/Dump"));
    EXPECT_FALSE(std::filesystem::exists(dir / "sub/Screen1.bmp"));
    const Outcome resumed = Quorvane(dir, "10 dump\n", {"-r"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
    EXPECT_GT(resumed.dump.size(), 65600u);

    std::filesystem::remove(dir / "Dump");
    WriteFile(dir / "e", "10 quit\n");
    const auto missing = quorvane_test::RunQuorvane(dir.path(), {"--headless", "-r", "--events", "e"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.output, "Dump file Dump does not exist in " + dir.path() + " (F9 saves one there)\n");
}

// Without a sound device the sound row's help line gives SDL's reason (here, in a window, for
// an audio driver the host does not have).
TEST_F(MenuRun, SoundRowSaysWhySoundIsOff) {
    WriteFile(dir / "e", "10 tap F1\n" + Taps(20, Times(4, "DOWN")) + "60 dump\n");
    const auto r = media_test::RunInChild([&] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "nosound", 1);
        alarm(60);
        execl(QUORVANE_BINARY, QUORVANE_BINARY, "--warp", "--events", "e", static_cast<char*>(nullptr));
        _exit(127);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto rows = TextScreen(ReadFile(dir / "Dump"));
    // A window's menu has the look's and the paste's rows below the state slot's: the items
    // stand without blank rows between them.
    EXPECT_EQ(FindRow(rows, "Sound: off"), 11) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "Audio target 'nosound' not available"), 27) << Joined(rows);
}

// The selector as a user meets it: the folder on the top row, folders first, whole names
// marked by what the files hold, the keys at the bottom; a letter jumps, Space filters.
TEST_F(MenuRun, SelectorShowsWholeNamesMarkedByContent) {
    REQUIRE_MEDIA_FILE(encounter, "tapes/encounter_adventure_basic.tap");
    std::filesystem::copy_file(encounter, dir / "encounter_adventure_basic.tap");
    std::filesystem::copy_file(disks + "sedoric40_system.dsk", dir / "sedoric40_system.dsk");
    std::filesystem::create_directory(dir / "games");
    const std::string open = "100 tap F1\n110 tap RETURN\n";
    const struct {
        const char* name;
        std::string keys;
        std::vector<std::string> rows; // from row 1
        int highlighted;
    } cases[] = {
        {"as opened",
         "",
         {"dir ..", "dir games", "    e", "tap encounter_adventure_basic.tap  30K", "    quorvane.ini",
          "dsk sedoric40_system.dsk          1.0M"},
         1},
        {"S jumps to the disk", "130 tap S\n", {}, 6},
        {"Space shows the disks only",
         "130 tap SPACE\n",
         {"dir ..", "dir games", "dsk sedoric40_system.dsk          1.0M", ""},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Quorvane(dir, open + c.keys + "200 dump\n", {"-d"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto rows = TextScreen(run.dump);
        EXPECT_EQ(rows[0], "  " + PathShown(dir.path(), 38)) << Joined(rows);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            std::string line = rows[1 + i];
            // The sizes of the files the test writes vary; only the media's are compared.
            if (c.rows[i].rfind("    e", 0) == 0 || c.rows[i].rfind("    quorvane.ini", 0) == 0)
                line = line.substr(0, 2 + c.rows[i].size());
            EXPECT_EQ(line, c.rows[i].empty() ? "" : "  " + c.rows[i]) << Joined(rows);
        }
        const bool filtered = c.keys.find("SPACE") != std::string::npos;
        EXPECT_EQ(rows[27], filtered ? "Space: all files  Del: up  A-Z: jump"
                                     : "Space: only disks  Del: up  A-Z: jump");
        EXPECT_EQ(HighlightedRow(run.dump), c.highlighted);
    }
}

// F6 is shown where it boots a disk: on the Jasmin.
TEST_F(MenuRun, JasminShowsItsBootKey) {
    const Outcome run = Quorvane(dir, "100 tap F1\n200 dump\n", {"-j"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto rows = TextScreen(run.dump);
    EXPECT_EQ(FindRow(rows, "F6      F7      F8      F9      F10"), 24) << Joined(rows);
    EXPECT_EQ(FindRow(rows, "Disk    Warm    Cold    Save    Quit"), 25) << Joined(rows);
}

// A file name's control bytes are drawn as visible characters: 0x1E in a name would be a mode
// attribute that turns the rest of the screen into HIRES, 0x01 an ink.
TEST_F(MenuRun, ControlBytesOfFileNamesAreShownAsVisibleCharacters) {
    const std::string odd = "odd\x1E\x01name.dsk";
    std::filesystem::copy_file(disks + "1337_game.dsk", dir / odd);
    const struct {
        const char* name;
        std::string keys;
    } cases[] = {
        {"the drive row", ""},
        {"the file selector", Taps(110, Times(6, "UP")) + "170 tap RETURN\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Quorvane(dir, "100 tap F1\n" + c.keys + "300 dump\n", {"-d", odd});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto rows = TextScreen(run.dump);
        ASSERT_NE(Joined(rows).find("odd??name.dsk"), std::string::npos) << Joined(rows);
        for (int at = RowStart; at < RowStart + 28 * 40; ++at) {
            const auto b = static_cast<uint8_t>(run.dump[static_cast<size_t>(at)]);
            EXPECT_FALSE(b >= 0x18 && b <= 0x1F) << "a mode attribute in row " << (at - RowStart) / 40;
        }
    }
}

// From the menu: signal mode on, a new tape, recording on; CSAVE records the signal. A second
// run mounts that tape through the file selector and CLOAD reads the signal back.
TEST_F(MenuRun, TapeMountedFromTheMenuSavesAndLoadsAsASignal) {
    const std::vector<std::string> record = {"DOWN", "RETURN", "DOWN", "SPACE", "DOWN", "RETURN", "F1"};
    const Outcome saved = Quorvane(dir, "150 type 10 PRINT 42\\n\n300 tap F1\n" + Taps(310, record) +
                                            "400 type CSAVE\"X\"\\n\n2000 dump\n");
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    const std::string tape = ReadFile(dir / "________");
    ASSERT_GT(tape.size(), 600u) << "a second of signal at least";
    EXPECT_NE(tape.substr(0, 3), "\x16\x16\x16") << "a signal, not the fast mode's bytes";

    // The folder lists "..", "________", "e", "quorvane.ini".
    const std::vector<std::string> load = {"DOWN", "RETURN", "DOWN", "RETURN", "DOWN", "RETURN", "F1"};
    const Outcome loaded = Quorvane(dir, "100 tap F1\n" + Taps(110, load) +
                                             "250 type CLOAD\"X\"\\n\n2000 type LIST\\n\n2200 dump\n");
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
    const auto rows = TextScreen(loaded.dump);
    const int list = FindRow(rows, "LIST");
    ASSERT_GE(list, 0) << Joined(rows);
    EXPECT_GT(FindRow(rows, "10 PRINT 42", list), list) << Joined(rows);
}

// F9 in the middle of a signal-mode CLOAD: the resumed machine finds its tape where it was
// and goes on loading, as a run that never stopped does.
TEST_F(MenuRun, SnapshotInTheMiddleOfASignalLoadGoesOnLoading) {
    const std::vector<std::string> record = {"DOWN", "RETURN", "DOWN", "SPACE", "DOWN", "RETURN", "F1"};
    const Outcome saved = Quorvane(dir, "150 type 10 PRINT 42\\n\n300 tap F1\n" + Taps(310, record) +
                                            "400 type CSAVE\"X\"\\n\n2000 dump\n");
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    // The folder lists "..", "________", "e", "quorvane.ini"; the load runs from about frame 300
    // to frame 410.
    const std::string load = "100 tap F1\n" +
                             Taps(110, {"DOWN", "RETURN", "DOWN", "RETURN", "DOWN", "RETURN", "F1"}) +
                             "250 type CLOAD\"X\"\\n\n";
    const Outcome first = Quorvane(dir, load + "380 dump\n");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const Outcome resumed = Quorvane(dir, "900 dump\n", {"-r"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.output;
    const Outcome straight = Quorvane(dir, load + "1280 dump\n");
    ASSERT_EQ(straight.exitCode, 0) << straight.output;
    const auto rows = TextScreen(straight.dump);
    EXPECT_GT(FindRow(rows, "Ready", FindRow(rows, "CLOAD\"X\"")), 0) << Joined(rows);
    EXPECT_TRUE(resumed.dump == straight.dump) << Joined(TextScreen(resumed.dump));
}

} // namespace
