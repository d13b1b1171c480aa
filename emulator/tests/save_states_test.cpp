// Save states, rewind and recorded runs in the real program, headless, with the real ROMs and
// media: every way of going back in time must leave the machine exactly where an uninterrupted
// run is, its whole memory and state (the Dump with its trailer) and its picture.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <grp.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;
using quorvane_test::Joined;
using quorvane_test::TextScreen;

namespace {

struct Outcome {
    int exitCode;
    std::string output;
    std::string dump;
    std::string picture; // Screen1.bmp
};

// One headless warp run of the events given; the Dump and the screenshot it leaves.
Outcome Quorvane(const TempDir& dir, const std::string& events, std::vector<std::string> options = {}) {
    WriteFile(dir / "e", events);
    for (const char* a : {"--headless", "--warp", "--events", "e"}) options.push_back(a);
    std::filesystem::remove(dir / "Dump");
    std::filesystem::remove(dir / "Screen1.bmp");
    const auto r = quorvane_test::RunQuorvane(dir.path(), options);
    return {r.exitCode, r.output, ReadFile(dir / "Dump"), ReadFile(dir / "Screen1.bmp")};
}

std::string At(int frame, const std::string& action) {
    return std::to_string(frame) + " " + action + "\n";
}

// The machine and the picture at frame `frame` of a run: a screenshot a frame before the dump.
std::string EndAt(int frame) {
    return At(frame - 1, "screenshot") + At(frame, "dump");
}

// A run whose input is all over before frame N and, for the rewind, before the moment it goes
// back to: from there on both runs meet the same input (none).
struct Title {
    const char* name;
    std::string program;           // the run's input
    int frame;                     // N: the save
    int rewindFrame;               // where the rewind key is held, two seconds after the input
    std::vector<std::string> args; // the machine and its media
    const char* shown;             // on the text screen at the end, when it is text
};

class SaveStates : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_MEDIA_DIR(media);
        const std::string roms = media + "/roms/";
        WriteFile(dir / "quorvane.ini", ReadFile(QV_TEST_DATA "/../../firmware/quorvane.ini") +
                                            "AtmosRom=" + roms + "basic11b.rom\nOric1Rom=" + roms +
                                            "basic10.rom\nMicrodiscEprom=" + roms +
                                            "microdis.rom\nDriveA=yes\nBank7=" + roms +
                                            "telmon24.rom\nBank6=" + roms + "hyperbas.rom\n");
        // Copies: a disk operating system may write to its disk.
        std::filesystem::copy_file(media + "/disks/sedoric40_system.dsk", dir / "sedoric.dsk");
        std::filesystem::copy_file(media + "/tapes/swiv.tap", dir / "swiv.tap");
        titles = {
            {"a BASIC loop counting", "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n", 400, 400, {}, "RUN"},
            {"a tune playing",
             "150 type 10 MUSIC 1,4,1,15:MUSIC 2,3,5,10:PLAY 3,0,0,0\\n20 I=I+1:GOTO 20\\nRUN\\n\n",
             600,
             660,
             {},
             "RUN"},
            {"a HIRES game from its tape", "", 520, 620, {"swiv.tap"}, nullptr},
            // The rewind goes back to a moment in the middle of the listing too.
            {"a Sedoric disk in the middle of DIR",
             "300 type DIR\\n\n",
             321,
             429,
             {"-d", "sedoric.dsk"},
             nullptr},
            {"a Telestrat at its monitor", "", 300, 300, {"-t"}, "TELEMON V2.4"},
        };
    }

    void ExpectSame(const Outcome& back, const Outcome& straight, const char* shown) {
        ASSERT_EQ(back.exitCode, 0) << back.output;
        ASSERT_EQ(straight.exitCode, 0) << straight.output;
        ASSERT_GT(straight.dump.size(), 65600u);
        if (shown) {
            EXPECT_NE(Joined(TextScreen(straight.dump)).find(shown), std::string::npos)
                << Joined(TextScreen(straight.dump));
        }
        EXPECT_EQ(back.dump.size(), straight.dump.size());
        EXPECT_TRUE(back.dump == straight.dump) << "the machine differs";
        ASSERT_FALSE(straight.picture.empty());
        EXPECT_TRUE(back.picture == straight.picture) << "the picture differs";
    }

    TempDir dir;
    std::vector<Title> titles;
};

// Saved at frame N, the machine runs on, the slot is loaded back and M frames run: the same as
// N + M frames without a pause.
TEST_F(SaveStates, LoadingASlotGoesOnAsTheMachineDidFromThere) {
    constexpr int RunOn = 50, M = 40;
    for (const Title& t : titles) {
        SCOPED_TRACE(t.name);
        const Outcome back = Quorvane(dir,
                                      t.program + At(t.frame, "save-state 4") +
                                          At(t.frame + RunOn, "load-state 4") + EndAt(t.frame + RunOn + M),
                                      t.args);
        const Outcome straight = Quorvane(dir, t.program + EndAt(t.frame + M), t.args);
        ExpectSame(back, straight, t.shown);
        // The slot is a snapshot named after the title, which quorvane resumes as any.
        const std::string slot = t.args.empty() || t.args[0] == "-t" ? "quorvane-4.sav"
                                 : t.args[0] == "-d"                 ? "sedoric-4.sav"
                                                                     : "swiv-4.sav";
        EXPECT_TRUE(std::filesystem::exists(dir / slot)) << slot;
        std::filesystem::remove(dir / slot);
    }
}

// The rewind key held at frame N goes back ten steps of a fifth of a second, to the moment the
// history kept about two seconds before; the machine stands exactly as it stood then, picture
// and all, and M frames later as an uninterrupted run M frames after that moment.
TEST_F(SaveStates, RewindGoesBackToAMomentExactly) {
    constexpr int Steps = 10, M = 40;
    for (const Title& t : titles) {
        SCOPED_TRACE(t.name);
        // Slot 1 keeps where the rewind went to.
        const Outcome back = Quorvane(dir,
                                      t.program + At(t.rewindFrame, "rewind " + std::to_string(Steps)) +
                                          At(t.rewindFrame, "save-state 1") + At(t.rewindFrame + 1, "quit"),
                                      t.args);
        ASSERT_EQ(back.exitCode, 0) << back.output;
        const std::string slotName = std::filesystem::exists(dir / "swiv-1.sav")      ? "swiv-1.sav"
                                     : std::filesystem::exists(dir / "sedoric-1.sav") ? "sedoric-1.sav"
                                                                                      : "quorvane-1.sav";
        const std::string rewound = ReadFile(dir / slotName);
        ASSERT_GT(rewound.size(), 65600u);
        std::filesystem::remove(dir / slotName);
        // The moments are 10 frames apart from frame 1 on (one in the middle of a disk command
        // waits for its end): the one reached lies about two seconds back. Which frame it is,
        // a straight run saving the frames around it tells.
        const int expected = t.rewindFrame - 1 - (t.rewindFrame - 2) % 10 - 10 * (Steps - 1);
        std::string saves = t.program;
        for (int slot = 1; slot <= 9; ++slot)
            saves += At(expected - 2 + slot, "save-state " + std::to_string(slot));
        const Outcome around = Quorvane(dir, saves + At(expected + 10, "quit"), t.args);
        ASSERT_EQ(around.exitCode, 0) << around.output;
        int frame = 0;
        for (int slot = 1; slot <= 9; ++slot) {
            const std::filesystem::path file =
                dir / (slotName.substr(0, slotName.size() - 5) + std::to_string(slot) + ".sav");
            if (frame == 0 && ReadFile(file) == rewound) frame = expected - 2 + slot;
            std::filesystem::remove(file);
        }
        ASSERT_NE(frame, 0) << "the rewound machine is none of frames " << expected - 1 << " to "
                            << expected + 7;
        const Outcome on = Quorvane(
            dir, t.program + At(t.rewindFrame, "rewind " + std::to_string(Steps)) + EndAt(t.rewindFrame + M),
            t.args);
        const Outcome straight = Quorvane(dir, t.program + EndAt(frame + M), t.args);
        ExpectSame(on, straight, t.shown);
    }
}

// The noise is part of the machine: loaded back from a slot while noise plays, the machine
// makes the very samples an uninterrupted run makes from the slot's frame on (its noise was
// a table drawn anew from rand() at the load), and the same run made twice sounds the same.
TEST_F(SaveStates, NoiseSoundsAfterALoadAsItSoundedWhenSaved) {
    constexpr int N = 500, RunOn = 50, M = 100;
    constexpr size_t Header = 44, FrameBytes = 512;
    const std::string program = "150 type 10 SOUND 4,10,15:PLAY 0,1,0,0\\n20 I=I+1:GOTO 20\\nRUN\\n\n";
    const std::vector<std::string> wav = {"--wav", "sound.wav"};
    const std::string events =
        program + At(N, "save-state 4") + At(N + RunOn, "load-state 4") + At(N + RunOn + M, "dump");
    const Outcome back = Quorvane(dir, events, wav);
    ASSERT_EQ(back.exitCode, 0) << back.output;
    const std::string backSound = ReadFile(dir / "sound.wav");
    ASSERT_EQ(Quorvane(dir, events, wav).exitCode, 0);
    EXPECT_TRUE(ReadFile(dir / "sound.wav") == backSound) << "two runs of one events file sound different";
    const Outcome straight = Quorvane(dir, program + At(N + M, "dump"), wav);
    ASSERT_EQ(straight.exitCode, 0) << straight.output;
    const std::string straightSound = ReadFile(dir / "sound.wav");
    ASSERT_EQ(backSound.size(), Header + FrameBytes * (N + RunOn + M));
    ASSERT_EQ(straightSound.size(), Header + FrameBytes * (N + M));
    const std::string after = backSound.substr(Header + FrameBytes * (N + RunOn));
    const std::string played = straightSound.substr(Header + FrameBytes * N);
    // The noise at full volume on channel A: 0 and 63, each about half the time.
    const auto full = std::count(played.begin(), played.end(), '\x3F');
    EXPECT_GT(full, static_cast<long>(played.size() / 3));
    EXPECT_LT(full, static_cast<long>(played.size() * 2 / 3));
    EXPECT_TRUE(after == played) << "the noise differs after the load";
    EXPECT_TRUE(back.dump == straight.dump) << "the machine differs";
}

// Runs quorvane in dir as quorvane_test::RunQuorvane does, with what the child must meet: a file
// size limit (a full disk: writes past it fail, SIGXFSZ ignored) or, for root, the user nobody,
// for whom a folder without write permission is read-only.
quorvane_test::RunResult RunLimited(const TempDir& dir, const std::vector<std::string>& args, rlim_t fileSize,
                                    bool asNobody, const std::string& listingDir) {
    return media_test::RunInChild([&] {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        if (fileSize) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {fileSize, fileSize};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        if (asNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(124);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QUORVANE_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(60);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TMPDIR", listingDir.c_str(), 1);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("ORIC");
        execv(QUORVANE_BINARY, argv.data());
        _exit(127);
    });
}

// A read-only folder and a full disk: each save, load and the recording says what went wrong
// in one line, the machine runs on to the end of its script, and what the folder held before
// is there as it was, with no temporary file left beside it.
TEST_F(SaveStates, AReadOnlyFolderOrAFullDiskLosesNothing) {
    TempDir listing;
    std::filesystem::permissions(listing.path(), std::filesystem::perms::all);
    const std::string script = "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n300 save-state 1\n310 load-state 3\n"
                               "320 rewind 5\n330 save-state 2\n400 quit\n";
    struct Case {
        const char* name;
        rlim_t fileSize;
        bool readOnly;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"a read-only folder",
         0,
         true,
         // The earlier files are not the user nobody's to replace, the folder not his to write.
         {"Can't write the dump file quorvane-1.sav: it is read-only",
          "Can't write the dump file quorvane-2.sav: Permission denied",
          "The recording run.events cannot be written: it is read-only",
          "Slot 3 not loaded: quorvane-3.sav was saved on another machine; start quorvane with -r on it "
          "instead"}},
        {"a full disk",
         100,
         false,
         {"Can't write the dump file quorvane-1.sav: File too large",
          "The recording run.events could not be written: File too large",
          "Slot 3 not loaded: quorvane-3.sav was saved on another machine; start quorvane with -r on it "
          "instead"}},
    };
    ASSERT_EQ(Quorvane(dir, "100 save-state 3\n101 quit\n", {"-1"}).exitCode, 0);
    const std::string oric1Slot = ReadFile(dir / "quorvane-3.sav");
    ASSERT_GT(oric1Slot.size(), 65600u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        WriteFile(folder / "quorvane.ini", ReadFile(dir / "quorvane.ini"));
        WriteFile(folder / "e", script);
        WriteFile(folder / "quorvane-1.sav", "an earlier save");
        WriteFile(folder / "run.events", "1 quit\n");
        // Slot 3 is the Dump of an Oric-1: this Atmos refuses it.
        WriteFile(folder / "quorvane-3.sav", oric1Slot);
        std::filesystem::permissions(folder.path(), c.readOnly ? std::filesystem::perms::owner_read |
                                                                     std::filesystem::perms::owner_exec |
                                                                     std::filesystem::perms::others_read |
                                                                     std::filesystem::perms::others_exec
                                                               : std::filesystem::perms::all);
        for (const char* f : {"quorvane.ini", "e", "quorvane-1.sav", "run.events", "quorvane-3.sav"})
            std::filesystem::permissions(folder / f, std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write |
                                                         std::filesystem::perms::others_read);
        const auto r =
            RunLimited(folder, {"--headless", "--warp", "--events", "e", "--record-events", "run.events"},
                       c.fileSize, c.readOnly, listing.path());
        // The run reached its quit.
        EXPECT_EQ(r.exitCode, 0) << r.output;
        for (const std::string& line : c.said)
            EXPECT_NE(r.output.find(line + "\n"), std::string::npos) << line << "\nin\n" << r.output;
        EXPECT_EQ(ReadFile(folder / "quorvane-1.sav"), "an earlier save");
        EXPECT_EQ(ReadFile(folder / "run.events"), "1 quit\n");
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = {"e", "quorvane-1.sav", "quorvane-3.sav", "quorvane.ini",
                                             "run.events"};
        EXPECT_EQ(names, expected);
    }
}

uint32_t MachineCycles(const std::string& snapshot) {
    uint32_t total = 0;
    for (int i = 3; i >= 0; --i)
        total = total << 8 | static_cast<uint8_t>(snapshot[0x10000 + 40 + static_cast<size_t>(i)]);
    return total;
}

// The F1 menu's row of the slots: Space saves the machine as it stood before the menu opened,
// Left and Right choose the slot, Return on an empty one says so and on a saved one loads it,
// the menu closing for the machine to go on from the loaded state.
TEST_F(SaveStates, TheMenuRowSavesChoosesAndLoads) {
    const std::string program = "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n";
    // Without a controller the row is the sixth: drive A, the tape mode and file, the speed,
    // the sound, the slots.
    const auto taps = [](int frame, const std::vector<std::string>& keys) {
        std::string events = At(frame, "tap F1");
        frame += 8;
        for (size_t i = 0; i < 5; ++i, frame += 8) events += At(frame, "tap DOWN");
        for (const std::string& k : keys) {
            events += At(frame, "tap " + k);
            frame += 8;
        }
        return events;
    };
    const std::string saved = taps(400, {"SPACE"});
    const Outcome empty = Quorvane(dir, program + saved + taps(600, {"RIGHT", "RETURN"}) + At(760, "dump"));
    ASSERT_EQ(empty.exitCode, 0) << empty.output;
    const std::string slot = ReadFile(dir / "quorvane-1.sav");
    ASSERT_GT(slot.size(), 65600u);
    const auto rows = TextScreen(empty.dump);
    EXPECT_NE(Joined(rows).find("State slot 2:  empty"), std::string::npos) << Joined(rows);
    EXPECT_NE(Joined(rows).find("State slot 2 is empty"), std::string::npos) << Joined(rows);

    const Outcome loaded = Quorvane(dir, program + saved + taps(600, {"RETURN"}) + At(800, "dump"));
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;
    const Outcome notLoaded = Quorvane(dir, program + saved + At(800, "dump"));
    ASSERT_EQ(notLoaded.exitCode, 0) << notLoaded.output;
    // The loaded machine ran on from the slot's time, well behind the one that was not loaded.
    EXPECT_GT(MachineCycles(loaded.dump), MachineCycles(slot));
    EXPECT_LT(MachineCycles(loaded.dump) + 100 * 20000, MachineCycles(notLoaded.dump));
}

// Asked for more steps than the history keeps, in one line or in many of the same frame, a
// rewind goes back to the oldest moment kept.
TEST_F(SaveStates, ARewindFartherThanTheHistoryGoesToTheOldestMoment) {
    const std::string program = "150 type 10 I=I+1:GOTO 10\\nRUN\\n\n";
    const Outcome straight = Quorvane(dir, program + EndAt(402));
    const Outcome oldest = Quorvane(dir, program + At(400, "rewind 65535") + EndAt(402));
    ASSERT_EQ(oldest.exitCode, 0) << oldest.output;
    ASSERT_FALSE(oldest.dump == straight.dump) << "the rewind changed nothing";
    std::string manyLines;
    for (int i = 0; i < 21475; ++i) manyLines += At(400, "rewind 100000"); // 2147500000 steps in all
    const struct {
        const char* what;
        std::string rewind;
    } asked[] = {{"65536 steps", At(400, "rewind 65536")},
                 {"100000 steps", At(400, "rewind 100000")},
                 {"more steps than an int holds", manyLines}};
    for (const auto& a : asked) {
        SCOPED_TRACE(a.what);
        const Outcome back = Quorvane(dir, program + a.rewind + EndAt(402));
        ASSERT_EQ(back.exitCode, 0) << back.output;
        EXPECT_TRUE(back.dump == oldest.dump) << "not the oldest moment";
    }
}

// The tape in the deck is the machine's own medium: a slot load or a rewind winds it back to
// where the moment had it and leaves it mounted as it was, wherever its folder is.
TEST_F(SaveStates, TheMountedTapeStaysThroughALoadAndARewind) {
    REQUIRE_MEDIA_FILE(tape, "tapes/swiv.tap");
    const Outcome run =
        Quorvane(dir,
                 "1 tape signal\n50 save-state 1\n100 load-state 1\n150 rewind 3\n160 tap F1\n"
                 "170 tap DOWN\n180 tap DOWN\n200 dump\n",
                 {"--tape", tape});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("tape"), std::string::npos) << run.output;
    const auto rows = TextScreen(run.dump);
    EXPECT_NE(Joined(rows).find("Tape signal mode: on"), std::string::npos) << Joined(rows);
    EXPECT_NE(Joined(rows).find("Tape file: swiv.tap"), std::string::npos) << Joined(rows);
}

} // namespace
