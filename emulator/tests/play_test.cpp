// Play in one command, with the real BASIC ROMs: text typed at the ROM's first key wait, files
// named on the command line or dropped onto the window (through the events script's "drop").
#include <gtest/gtest.h>

#include <filesystem>

#include "board/snapshot.h"
#include "media/disk_image.h"
#include "media/settings.h"
#include "program/command_line.h"
#include "program/play.h"
#include "quorvane_run.h"

using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::FindRow;
using quorvane_test::Joined;
using quorvane_test::RunQuorvane;
using quorvane_test::TextScreen;

namespace {

struct PlayRun {
    int exitCode;
    std::string output;
    std::vector<std::string> rows; // the text screen of the Dump the run left
};

// The dump of the events lands in the run's snapshot file: "Dump", or the snapshot it opened.
PlayRun Play(const std::string& dir, std::vector<std::string> args, const std::string& events,
             const std::string& dump = "Dump") {
    WriteFile(dir + "/e", events);
    for (const char* a : {"--headless", "--warp", "--events", "e"}) args.push_back(a);
    std::remove((dir + "/Dump").c_str());
    const auto run = RunQuorvane(dir, args);
    return {run.exitCode, run.output, TextScreen(media_test::ReadFile(dir + "/" + dump))};
}

class PlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_MEDIA_DIR(media);
        atmos = media + "/roms/basic11b.rom";
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\nOric1Rom=" + media + "/roms/basic10.rom\n");
    }

    // A snapshot of an Atmos holding the program 10 PRINT 6*7, saved as name.
    void MakeSnapshot(const std::string& name) {
        const PlayRun saved = Play(dir.path(), {}, "150 type 10 PRINT 6*7\\n\n260 tap F9\n");
        ASSERT_EQ(saved.exitCode, 0) << saved.output;
        ASSERT_EQ(std::rename((dir / "Dump").c_str(), (dir / name).c_str()), 0);
    }

    TempDir dir;
    std::string atmos;
};

// Typed as soon as the prompt is up: the line is on the screen, answered, a few frames after
// the first Ready, long before a guessed delay of a few seconds would have typed it.
TEST_F(PlayTest, AutoTypeWaitsForTheRomsFirstPrompt) {
    struct Case {
        const char* name;
        const char* option;
        const char* text;
        const char* typed;
        const char* answer;
    };
    const Case cases[] = {
        {"Atmos", "-a", "PRINT 6*7\\n", "PRINT 6*7", "42"},
        {"Oric-1", "-1", "PRINT 6*7\\n", "PRINT 6*7", "42"},
        {"escapes and shifted keys", "-a", "PRINT \"A\\\\B\";2+2\\n", "PRINT \"A\\B\";2+2", "A\\B 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayRun run = Play(dir.path(), {c.option, "--autotype", c.text}, "280 dump\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const int ready = FindRow(run.rows, "Ready");
        const int typed = FindRow(run.rows, c.typed);
        ASSERT_GE(ready, 0) << Joined(run.rows);
        EXPECT_EQ(typed, ready + 1) << Joined(run.rows);
        EXPECT_EQ(FindRow(run.rows, c.answer, typed), typed + 1) << Joined(run.rows);
    }
}

TEST_F(PlayTest, AutoTypeRefusesTextNoKeyTypes) {
    const struct {
        const char* text;
        const char* output;
    } cases[] = {
        {"PRINT ~", "--autotype: no Oric key types the character \"~\"\n"},
        {"PRINT \\t", "--autotype: bad escape in text (only \\n and \\\\ are known)\n"},
    };
    for (const auto& c : cases) {
        const auto run = RunQuorvane(dir.path(), {"--headless", "--autotype", c.text});
        EXPECT_EQ(run.exitCode, 1) << c.text;
        EXPECT_EQ(run.output, c.output);
    }
}

// A snapshot named as a bare argument resumes as -r resumes Dump, and is the snapshot F9 saves.
TEST_F(PlayTest, SnapshotOnTheCommandLineResumes) {
    MakeSnapshot("game.sav");
    const PlayRun run = Play(dir.path(), {"game.sav"}, "20 type RUN\\n\n100 dump\n", "game.sav");
    EXPECT_FALSE(std::filesystem::exists(dir / "Dump"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const int typed = FindRow(run.rows, "RUN");
    ASSERT_GT(typed, FindRow(run.rows, "10 PRINT 6*7")) << Joined(run.rows);
    EXPECT_EQ(FindRow(run.rows, "42", typed), typed + 1) << Joined(run.rows);
}

// A file that cannot be played gets its line and changes nothing: the machine answers what is
// typed afterwards. A snapshot dropped resumes at once.
TEST_F(PlayTest, DroppedFiles) {
    WriteFile(dir / "notes.txt", "10 PRINT \"HELLO\"\n");
    struct Case {
        const char* name;
        std::string dropped;
        std::string line; // on the console
        bool resumed;     // the snapshot's program is in the machine
    };
    const Case cases[] = {
        {"text file", "notes.txt",
         "notes.txt: not a tape, a recording of one or a disk image, nor a snapshot\n", false},
        {"missing file", "gone.tap", "gone.tap not found\n", false},
        {"ROM image", atmos,
         atmos + ": a ROM image; quorvane.ini names the firmware (AtmosRom=, Oric1Rom=, MicrodiscEprom=, "
                 "JasminEprom=, Bank1= to Bank7=)\n",
         false},
        {"snapshot", "game.sav", "", true},
        {"snapshot of another machine", "oric1.sav",
         "oric1.sav: a snapshot of an Oric-1; start it with: quorvane oric1.sav\n", false},
    };
    const PlayRun oric1 = Play(dir.path(), {"-1"}, "150 tap F9\n");
    ASSERT_EQ(oric1.exitCode, 0) << oric1.output;
    ASSERT_EQ(std::rename((dir / "Dump").c_str(), (dir / "oric1.sav").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.resumed) MakeSnapshot("game.sav");
        const PlayRun run = Play(dir.path(), {}, "150 drop " + c.dropped + "\n160 type LIST\\n\n230 dump\n",
                                 c.resumed ? "game.sav" : "Dump");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, c.line);
        const int list = FindRow(run.rows, "LIST");
        ASSERT_GE(list, 0) << Joined(run.rows);
        EXPECT_EQ(FindRow(run.rows, "10 PRINT 6*7", list) > list, c.resumed) << Joined(run.rows);
    }
}

// The parts of a fast-mode tape: each program's start address and bytes.
struct TapePart {
    uint16_t start;
    std::string bytes;
};
std::vector<TapePart> TapeParts(const std::string& tape) {
    std::vector<TapePart> parts;
    size_t i = 0;
    while ((i = tape.find("\x16\x16\x16", i)) != std::string::npos) {
        while (i < tape.size() && tape[i] == 0x16) ++i;
        if (i + 10 > tape.size() || tape[i] != 0x24) break;
        const auto byte = [&](size_t k) { return static_cast<uint8_t>(tape[k]); };
        const uint16_t end = static_cast<uint16_t>(byte(i + 5) << 8 | byte(i + 6));
        const uint16_t start = static_cast<uint16_t>(byte(i + 7) << 8 | byte(i + 8));
        size_t data = tape.find('\0', i + 10) + 1;
        parts.push_back({start, tape.substr(data, static_cast<size_t>(end - start + 1))});
        i = data + (end - start + 1);
    }
    return parts;
}

// A tape named on the command line: BASIC starts, CLOAD"" is typed at its prompt and the tape's
// own auto-run does the rest; nothing comes from the events file but the dump. A "________"
// in the folder, which CLOAD"" would otherwise read, does not get in the way.
TEST_F(PlayTest, TapeOnTheCommandLineLoadsAndRunsItself) {
    REQUIRE_MEDIA_FILE(encounter, "tapes/encounter_adventure_basic.tap");
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "with a ________ in the folder" : "alone");
        if (stale)
            WriteFile(dir / "________",
                      std::string("\x16\x16\x16\x24\x00\x00\x00\x00\x05\x10\x05\x01\x00X\x00", 15));
        const PlayRun run = Play(dir.path(), {encounter}, "400 dump\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GE(FindRow(run.rows, "*Encounter*"), 0) << Joined(run.rows);
        EXPECT_GE(FindRow(run.rows, "Press any key when you are ready"), 0) << Joined(run.rows);
    }
}

// A tape whose first part, a BASIC program, stops with an error (it calls a disk system's
// command) instead of loading the next: back at the prompt the next part is loaded as a user
// would, and that one loads the last itself.
TEST_F(PlayTest, AMultiPartTapeLoadsEveryPart) {
    REQUIRE_MEDIA_FILE(tape, "tapes/hnefatafl.tap");
    const auto parts = TapeParts(media_test::ReadFile(tape));
    ASSERT_EQ(parts.size(), 3u);
    // Its loader shows a title for a while before it loads the last part.
    const PlayRun run = Play(dir.path(), {tape}, "1200 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string ram = media_test::ReadFile(dir / "Dump");
    ASSERT_GE(ram.size(), SnapshotFileSize);
    // The last part is in RAM where it loads (the game has changed a few of its bytes by then).
    const TapePart& last = parts.back();
    size_t same = 0;
    for (size_t i = 0; i < last.bytes.size(); ++i) same += ram[last.start + i] == last.bytes[i];
    EXPECT_GT(same, last.bytes.size() * 99 / 100) << same << " of " << last.bytes.size();
}

// A recording of the tape signal is played in signal mode, through the ROM's own routines.
TEST_F(PlayTest, ALevelRecordingLoadsInSignalMode) {
    const PlayRun recorded = Play(dir.path(), {},
                                  "150 type 10 PRINT 6*7\\n\n230 tape signal\n232 tape record\n"
                                  "240 type CSAVE\"P\"\\n\n900 tape record\n905 quit\n");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    ASSERT_EQ(std::rename((dir / "________").c_str(), (dir / "prog.lvl").c_str()), 0);
    const PlayRun run = Play(dir.path(), {"prog.lvl"}, "700 type RUN\\n\n800 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const int typed = FindRow(run.rows, "RUN");
    ASSERT_GT(typed, FindRow(run.rows, "CLOAD\"\"")) << Joined(run.rows);
    EXPECT_EQ(FindRow(run.rows, "42", typed), typed + 1) << Joined(run.rows);
}

// A tape dropped onto a machine already in use restarts it and loads the tape.
TEST_F(PlayTest, ADroppedTapeRestartsAndLoads) {
    REQUIRE_MEDIA_FILE(encounter, "tapes/encounter_adventure_basic.tap");
    const PlayRun run = Play(dir.path(), {}, "150 type 10 REM\\n\n200 drop " + encounter + "\n600 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GE(FindRow(run.rows, "Press any key when you are ready"), 0) << Joined(run.rows);
}

// The disk in drive A chooses the controller when neither the settings file nor an option
// named one; a named one always stays. Either way the drives given disks are fitted, unless
// quorvane.ini leaves a drive out by a line of its own, which is then said.
TEST(DiskChoosesTheController, UnlessTheSettingsNameOne) {
    REQUIRE_MEDIA_FILE(sedoric, "disks/sedoric40_system.dsk");
    REQUIRE_MEDIA_FILE(ftdos, "disks/ftdos32_jasmin_system.dsk");
    struct Case {
        const char* name;
        std::string settings;
        std::vector<std::string> args;
        bool jasmin;
        bool telestrat;
        bool fitted;
    };
    const std::string eproms = "MicrodiscEprom=m.rom\nJasminEprom=j.rom\n";
    const Case cases[] = {
        {"Sedoric", eproms, {sedoric}, false, false, true},
        {"FT-DOS", eproms, {ftdos}, true, false, true},
        {"FT-DOS in drive B", eproms, {sedoric, ftdos}, false, false, true},
        {"FT-DOS with -d", eproms, {"-d", ftdos}, false, false, true},
        {"-d after the disk", eproms, {ftdos, "-d"}, false, false, true},
        {"Sedoric with -j", eproms, {"-j", sedoric}, true, false, true},
        {"FT-DOS, Microdisc in the settings",
         eproms + "DiskController=Microdisc\n",
         {ftdos},
         false,
         false,
         true},
        {"FT-DOS on a Telestrat", eproms + "Computer=Telestrat\n", {ftdos}, false, true, true},
        {"-d with drive A left out", eproms + "DriveA=no\n", {"-d", sedoric}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "quorvane.ini", c.settings);
        const auto run = media_test::RunInChild([&] {
            const std::string oric = "ORIC=" + dir.path() + "/";
            const char* env[] = {oric.c_str(), nullptr};
            ReadSettingsFile(env);
            std::vector<const char*> argv = {"quorvane"};
            for (const std::string& a : c.args) argv.push_back(a.c_str());
            ParseCommandLine(static_cast<int>(argv.size()), argv.data());
            ChooseControllerFromDisk();
            std::printf("%d %d %d %d", Settings.DiskControllerPresent, Settings.Jasmin, Settings.Telestrat,
                        Settings.Drive[0]);
        });
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string said =
            c.fitted
                ? ""
                : sedoric + " is in drive A, which quorvane.ini leaves out (DriveA=no): nothing reads it\n";
        EXPECT_EQ(run.output, said + "1 " + (c.jasmin ? "1 " : "0 ") + (c.telestrat ? "1 " : "0 ") +
                                  (c.fitted ? "1" : "0"));
    }
}

TEST(DiskChoosesTheController, AnEpromTheSettingsDoNotNameIsOneLine) {
    REQUIRE_MEDIA_FILE(sedoric, "disks/sedoric40_system.dsk");
    REQUIRE_MEDIA_FILE(ftdos, "disks/ftdos32_jasmin_system.dsk");
    const struct {
        std::string disk;
        std::string output;
    } cases[] = {
        {ftdos,
         ftdos + ": an FT-DOS disk for the Jasmin; name its EPROM with JasminEprom= in quorvane.ini\n"},
        {sedoric,
         sedoric + ": a disk for the Microdisc; name its EPROM with MicrodiscEprom= in quorvane.ini\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "quorvane.ini", "AtmosRom=a.rom\n");
        const auto run = RunQuorvane(dir.path(), {"--headless", c.disk});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, c.output);
    }
}

// With the disk controllers' EPROMs named (and no DriveA= line): the disk boots on the controller
// it is made for, with nothing from the events file but the dump (no -d or -j, no F6).
class DiskPlayTest : public PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        const std::string media = media_test::MediaDir();
        WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\nMicrodiscEprom=" + media +
                                            "/roms/microdis.rom\nJasminEprom=" + media +
                                            "/roms/jasmin.rom\n");
        sedoric = media + "/disks/sedoric40_system.dsk";
        ftdos = media + "/disks/ftdos32_jasmin_system.dsk";
    }
    std::string sedoric, ftdos;
};

constexpr char SedoricBanner[] = "SEDORIC V4.0";
constexpr char FtdosBanner[] = "T.R.A.N. DISK OPERATING SYSTEM V 3-2";

TEST_F(DiskPlayTest, ADiskBootsOnTheControllerItIsMadeFor) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* banner;
    };
    const Case cases[] = {
        {"Sedoric", {sedoric}, SedoricBanner},
        {"FT-DOS", {ftdos}, FtdosBanner},
        {"Sedoric typing at its prompt",
         {"--autotype", "DIR\\n", sedoric},
         "Drive A V4 (Mst) SEDORIC4.0 01/03/2016"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayRun run = Play(dir.path(), c.args, "500 dump\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GE(FindRow(run.rows, c.banner), 0) << Joined(run.rows);
    }
}

// A disk dropped onto a machine without a controller, or with the other one, restarts it on the
// disk's own controller; the drive-A slot the menu shows holds the dropped disk.
TEST_F(DiskPlayTest, ADroppedDiskBootsOnItsController) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string dropped;
        const char* banner;
    };
    const Case cases[] = {
        {"Sedoric onto a bare Atmos", {}, sedoric, SedoricBanner},
        {"FT-DOS onto a bare Atmos", {}, ftdos, FtdosBanner},
        {"Sedoric onto the Jasmin", {ftdos}, sedoric, SedoricBanner},
        {"FT-DOS onto the Microdisc", {sedoric}, ftdos, FtdosBanner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayRun run = Play(dir.path(), c.args, "500 drop " + c.dropped + "\n1000 dump\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GE(FindRow(run.rows, c.banner), 0) << Joined(run.rows);
    }
}

// With the controller named, a dropped disk goes onto it and the other one's EPROM is not needed.
TEST_F(DiskPlayTest, ANamedControllerStays) {
    const PlayRun run = Play(dir.path(), {"-d", sedoric}, "500 drop " + ftdos + "\n1000 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LT(FindRow(run.rows, FtdosBanner), 0) << Joined(run.rows);
}

// A disk that cannot be mounted (here a name longer than a drive keeps) is refused with its
// line, and drive A keeps the disk it had: Sedoric still lists it.
TEST_F(DiskPlayTest, ADroppedDiskThatCannotBeMountedLeavesDriveAAsItWas) {
    std::string deep = dir.path();
    while (deep.size() < 300) deep += "/a-long-folder-name";
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(ftdos, deep + "/f.dsk");
    const PlayRun run =
        Play(dir.path(), {"-d", sedoric}, "300 drop " + deep + "/f.dsk\n400 type DIR\\n\n600 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(": a name of more than 255 bytes cannot be mounted\n"), std::string::npos)
        << run.output;
    EXPECT_GE(FindRow(run.rows, "Drive A V4 (Mst) SEDORIC4.0 01/03/2016"), 0) << Joined(run.rows);
}

// -j (or -d) with a disk and no DriveA= line: the disk is in a fitted drive, and F6 boots it.
TEST_F(DiskPlayTest, ADiskGivenWithItsControllerIsInAFittedDrive) {
    const PlayRun run = Play(dir.path(), {"-j", ftdos}, "200 tap F6\n500 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GE(FindRow(run.rows, FtdosBanner), 0) << Joined(run.rows);
}

// After a drop, the menu's drive A and the snapshot's machine are the dropped disk's: F1 shows the
// disk, and a snapshot taken with the menu open names the controller the disk went on.
TEST_F(DiskPlayTest, TheMenuAndTheSnapshotAgreeAfterADrop) {
    struct Case {
        const char* name;
        std::string dropped;
        const char* shown;  // the start of the name the menu shows for drive A
        uint8_t controller; // in the snapshot's machine section: 1 Microdisc, 2 Jasmin
    };
    const Case cases[] = {
        {"Sedoric", sedoric, "sedoric4", 1},
        {"FT-DOS", ftdos, "ftdos32_", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropped from the run's own folder: the menu's 40 columns show the start of the name,
        // which must not depend on where the media folder lies.
        const std::string local = std::filesystem::path(c.dropped).filename();
        std::filesystem::copy_file(c.dropped, dir / local, std::filesystem::copy_options::overwrite_existing);
        const PlayRun run = Play(dir.path(), {}, "150 drop " + local + "\n700 tap F1\n730 dump\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string screen = Joined(run.rows);
        EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
        const std::string dump = media_test::ReadFile(dir / "Dump");
        const size_t machine = dump.find("MACH", SnapshotFileSize);
        ASSERT_NE(machine, std::string::npos);
        EXPECT_EQ(static_cast<uint8_t>(dump[machine + 8]), 1) << "an Atmos";
        EXPECT_EQ(static_cast<uint8_t>(dump[machine + 9]), c.controller);
    }
}

} // namespace
