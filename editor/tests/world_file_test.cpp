/*
 * Checks the text written for a world against golden files, how such text is read back, and how
 * loading and saving behave when something is wrong. The fixture resets the editor and names five
 * tiles; tests then either fill Rooms and save into a temporary folder, or pass text to the loader
 * and look at Rooms. Rooms is shared global state, so a load replaces what a test built, and
 * expected values must be copied or built again. The recorded prompts show what the user was told
 * or asked.
 */
#include "graphics/tile_set.h"
#include "test_support.h"
#include "world/file_access.h"
#include "world/world_file.h"
#include "world/world_funcs.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Data = EDITOR_TEST_DATA;

// Returns a reference, so the same helper sets up cells and reads them back. It checks no range:
// an x of 11 would land on x 0 of the next row.
std::uint8_t& Cell(int room, int x, int y, int layer) {
    return Rooms[room].Cells[CellIndex(x, y, layer)];
}

std::string World(const std::string& body) {
    return "KAV 1.0\r\n" + body + "END\r\n";
}

class WorldFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEditor();
        // Position in the list is the tile code, counted from 1: stone is 1, wood 2 and crate 3.
        SetTileNames({"stone", "wood", "crate", "d", "e"});
    }
    // Keeps both texts in members because the labels are passed as a view, which must not point
    // into a temporary. No labels at all and an empty label text stay different inputs: the first
    // reaches the loader as nullopt.
    LoadResult Load(const std::string& world, std::optional<std::string> labels = std::nullopt) {
        world_ = world;
        labels_ = labels;
        return LoadWorldFromText(world_, labels_ ? std::optional<std::string_view>(*labels_) : std::nullopt,
                                 prompts);
    }
    // Collects over the whole test, so a test that loads or saves in a loop clears it or checks
    // the total at the end. With no answer set, a question is answered so that loading goes on.
    RecordingPrompts prompts;
    TempDir dir;

  private:
    std::string world_;
    std::optional<std::string> labels_;
};

TEST_F(WorldFileTest, WritesTheFiveLineExample) {
    SetTileNames({"a", "b", "c", "d", "stone"});
    Rooms[17].Used = true;
    Rooms[17].InkEven = 7;
    Rooms[17].InkOdd = 3;
    Rooms[17].Name = "Hall of Stone";
    Cell(17, 2, 4, 0) = 5 | CellInvert;
    Cell(17, 3, 4, 1) = InvisibleWall;
    ASSERT_TRUE(SaveWorld(dir.File("room17.txt"), prompts));
    EXPECT_EQ(ReadFileBytes(dir.File("room17.txt")), ReadFileBytes(Data + "/room17.txt"));
    EXPECT_EQ(ReadFileBytes(dir.File("room17.txt.lab")), ReadFileBytes(Data + "/room17.txt.lab"));
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(WorldFileTest, WritesAndReadsBackTheGoldenWorld) {
    // A lambda because the same world is needed twice: first to be saved, then, after a reset, as
    // the expected value for the loaded one.
    auto build = [] {
        Rooms[0] = Room{true, "", 0, 7, {}};
        Cell(0, 0, 0, 0) = 1;
        Cell(0, 0, 0, 1) = 2 | CellInvert;
        Cell(0, 0, 1, 0) = InvisibleWall;
        Cell(0, 1, 0, 0) = 3 | CellSpecial;
        Cell(0, 1, 0, 3) = 1 | CellInvert | CellSpecial;
        Cell(0, 10, 0, 0) = 1; // never saved: outside the edited range
        Cell(0, 0, 0, 4) = 1;
        Rooms[3] = Room{true, "  two  spaces", 2, 5, {}};
        Cell(3, 4, 4, 0) = CellInvert | CellSpecial;
        Cell(3, 9, 9, 3) = CellInvert;
        Rooms[255] = Room{true, "Top Room", 7, 7, {}};
        Cell(255, 9, 0, 0) = 3;
        Rooms[7].Cells[0] = 1; // unused rooms and record 256 are never saved
        Rooms[256].Used = true;
    };
    build();
    Cell(3, 5, 5, 2) = 9; // no tile has code 9: saved with an empty name
    const std::string path = dir.File("world.txt");
    ASSERT_TRUE(SaveWorld(path, prompts));
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(Data + "/world.txt"));
    EXPECT_EQ(ReadFileBytes(path + ".lab"), ReadFileBytes(Data + "/world.txt.lab"));

    // Reads the golden file and not the one just written, so a reader and a writer that drift
    // together would still be noticed.
    const LoadResult result = LoadWorld(Data + "/world.txt", prompts);
    EXPECT_EQ(result.Outcome, LoadOutcome::Loaded);
    // The cell without a name is the only one that asks; the flagged empty tiles keep their flags.
    EXPECT_EQ(prompts.Questions,
              std::vector<std::string>{"Tile  not found, Substitute with 0 and continue?"});
    const auto loaded = Rooms;
    ResetEditor();
    SetTileNames({"stone", "wood", "crate", "d", "e"});
    build();
    // The expected world drops what a save leaves out: positions outside the edited range, cells
    // of an unused room and record 256.
    Rooms[0].Cells[CellIndex(10, 0, 0)] = 0;
    Rooms[0].Cells[CellIndex(0, 0, 4)] = 0;
    Rooms[7].Cells[0] = 0;
    Rooms[256].Used = false;
    for (int n = 0; n < RoomRecords; ++n) {
        EXPECT_EQ(loaded[n].Used, Rooms[n].Used) << n;
        EXPECT_EQ(loaded[n].Name, Rooms[n].Name) << n;
        EXPECT_EQ(loaded[n].Cells, Rooms[n].Cells) << n;
        if (Rooms[n].Used) {
            EXPECT_EQ(loaded[n].InkEven, Rooms[n].InkEven) << n;
        }
    }
}

TEST_F(WorldFileTest, EmptyWorldRoundTripsSilently) {
    const std::string path = dir.File("empty.txt");
    ASSERT_TRUE(SaveWorld(path, prompts));
    EXPECT_EQ(ReadFileBytes(path), "KAV 1.0\r\nEND\r\n");
    EXPECT_EQ(ReadFileBytes(path + ".lab"), "");
    EXPECT_EQ(LoadWorld(path, prompts).Outcome, LoadOutcome::Loaded);
    EXPECT_TRUE(prompts.Questions.empty());
    EXPECT_TRUE(prompts.Messages.empty());
    for (const Room& room : Rooms) EXPECT_FALSE(room.Used);
}

// A cell line for position 2,3,0 and the whole byte it must give. The low six bits are the tile
// code, 0x40 is INVERT and 0x80 is SPECIAL, so stone with both is 1 + 0x40 + 0x80 = 0xC1.
struct CellCase {
    const char* line;
    std::uint8_t value;
};

TEST_F(WorldFileTest, CellLinesReadTheSameWhateverTheirDelimitersAndFlagOrder) {
    // Runs of mixed delimiters count as one. TRANSP_WALL gives 0x80 with or without INVERT, while
    // the empty tile keeps the flags written after it.
    const CellCase cases[] = {
        {"2,3,0,stone", 1},
        {"2 ;|3,:0\t|stone", 1},
        {"2,3,0,stone|INVERT|SPECIAL", 0xC1},
        {"2,3,0,stone|SPECIAL|INVERT", 0xC1},
        {"2,3,0,stone|INVERT|SPECIAL|EXTRA", 0xC1},
        {"2,3,0,stone|WOBBLE|SPECIAL|INVERT", 0x81}, // only the two tokens after the name count
        {"2,3,0,TRANSP_WALL|INVERT", 0x80},
        {"2,3,0,TRANSP_WALL", 0x80},
        {"2,3,0,(Empty Tile)|INVERT|SPECIAL", 0xC0},
        {"2,3,0,(Empty Tile)|INVERT", 0x40},
        {"2,3,0,wood|invert", 2}, // flags are words in capitals
    };
    for (const CellCase& c : cases) {
        const LoadResult result = Load(World("ROOM 1,7,7\r\n" + std::string(c.line) + "\r\n"));
        EXPECT_EQ(result.Outcome, LoadOutcome::Loaded) << c.line;
        EXPECT_EQ(Cell(1, 2, 3, 0), c.value) << c.line;
    }
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST_F(WorldFileTest, NamesMatchWholeEntriesCaseIncludedFirstEntryWins) {
    // The third entry repeats the first and is not chosen by name: stone gives code 1, not 3.
    SetTileNames({"stone", "Stone", "stone"});
    Load(World("ROOM 1,7,7\r\n1,1,0,stone\r\n1,2,0,Stone\r\n1,3,0,ston\r\n1,4,0,STONE|INVERT\r\n"));
    EXPECT_EQ(Cell(1, 1, 1, 0), 1);
    EXPECT_EQ(Cell(1, 1, 2, 0), 2);
    EXPECT_EQ(Cell(1, 1, 3, 0), 0);
    EXPECT_EQ(Cell(1, 1, 4, 0), CellInvert); // substituted with code 0, keeping the flag
    EXPECT_EQ(prompts.Questions,
              (std::vector<std::string>{"Tile ston not found, Substitute with 0 and continue?",
                                        "Tile STONE not found, Substitute with 0 and continue?"}));
}

TEST_F(WorldFileTest, NamesBeyondTheSixBitCodesAreNotFound) {
    std::vector<std::string> names;
    // Codes have six bits, so t63 is the last name that fits. Taken as it is, 64 would be 0x40,
    // the INVERT flag on an empty tile; t64 is therefore asked about and becomes 0 with its own
    // SPECIAL flag.
    for (int i = 1; i <= 70; ++i) names.push_back(std::string(1, 't').append(std::to_string(i)));
    SetTileNames(names);
    Load(World("ROOM 1,7,7\r\n1,1,0,t63\r\n1,2,0,t64|SPECIAL\r\n"));
    EXPECT_EQ(Cell(1, 1, 1, 0), 63);
    EXPECT_EQ(Cell(1, 1, 2, 0), CellSpecial);
    EXPECT_EQ(prompts.Questions.size(), 1u);
}

TEST_F(WorldFileTest, RefusingASubstitutionEmptiesTheWorld) {
    // One refusal ends the load: the single recorded question shows that nothing further was
    // asked, and room 1 is emptied although it was read before the unknown name.
    prompts.Answers = {Answer::No};
    const LoadResult result =
        Load(World("ROOM 1,7,7\r\n1,1,0,stone\r\nROOM 2,7,7\r\n1,1,0,gone\r\n1,2,0,stone\r\n"), "1 one\r\n");
    EXPECT_EQ(result.Outcome, LoadOutcome::SubstitutionRefused);
    EXPECT_FALSE(LoadCommandGoesOn(result.Outcome)) << "the window keeps the world it had";
    for (const Room& room : Rooms) {
        EXPECT_FALSE(room.Used);
        EXPECT_TRUE(room.Name.empty());
    }
    EXPECT_EQ(prompts.Questions.size(), 1u);
}

TEST_F(WorldFileTest, AWrongHeaderIsToldAndLeavesAnEmptyWorld) {
    for (const std::string text : {"KAV 1.1\r\nROOM 1,7,7\r\nEND\r\n", "kav 1.0\r\nEND\r\n", ""}) {
        prompts.Messages.clear();
        const LoadResult result = Load(text);
        EXPECT_EQ(result.Outcome, LoadOutcome::BadHeader);
        EXPECT_FALSE(LoadCommandGoesOn(result.Outcome)) << "the window keeps the world it had";
        EXPECT_EQ(prompts.Messages, std::vector<std::string>{"Incorrect version of map definition file"});
        EXPECT_FALSE(Rooms[1].Used);
    }
}

struct StopCase {
    const char* name;
    const char* tail; // after a good first room (room 1 with stone at 1,1,0)
    int line;
};

TEST_F(WorldFileTest, MalformedLinesStopSilentlyKeepingWhatWasRead) {
    const StopCase cases[] = {
        {"x above 10", "11,1,0,stone\r\nEND\r\n", 4},
        {"y above 10", "1,11,0,stone\r\nEND\r\n", 4},
        {"layer above 4", "1,1,5,stone\r\nEND\r\n", 4},
        {"x not a number", "a,1,0,stone\r\nEND\r\n", 4},
        {"negative y", "1,-1,0,stone\r\nEND\r\n", 4},
        {"blank line among the cells", "\r\n1,2,0,stone\r\nEND\r\n", 4},
        {"room above 255", "ROOM 256,7,7\r\nEND\r\n", 4},
        {"ink above 255", "ROOM 2,256,7\r\nEND\r\n", 4},
        {"room numbers on the next line", "ROOM\r\n2,7,7\r\nEND\r\n", 4},
        {"no END", "1,2,0,stone\r\n", 4},
        {"a line after END", "END\r\n\r\n", 4},
    };
    for (const StopCase& c : cases) {
        const LoadResult result =
            Load("KAV 1.0\r\nROOM 1,7,7\r\n1,1,0,stone\r\n" + std::string(c.tail), "1 named\r\n");
        EXPECT_EQ(result.Outcome, LoadOutcome::Stopped) << c.name;
        EXPECT_FALSE(LoadCommandGoesOn(result.Outcome));
        EXPECT_EQ(result.Line, c.line) << c.name;
        EXPECT_TRUE(Rooms[1].Used) << c.name;
        EXPECT_EQ(Cell(1, 1, 1, 0), 1) << c.name;
        EXPECT_EQ(Rooms[1].Name, "") << c.name; // the label file is read only after a whole world
    }
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_TRUE(prompts.Questions.empty());
}

TEST_F(WorldFileTest, StoredPositionsBeyondTheEditedRangeAreAccepted) {
    // Storage is 11 x 11 x 5, so 10,10,4 is its last position, index 10 + 110 + 484 = 604. Editing
    // and saving stop at 9,9,3, but the loader takes these cells.
    EXPECT_EQ(Load(World("ROOM 2,7,7\r\n10,10,4,stone\r\n")).Outcome, LoadOutcome::Loaded);
    EXPECT_EQ(Cell(2, 10, 10, 4), 1);
}

TEST_F(WorldFileTest, RoomsTakeInksAndAreMarkedUsedInTheirLines) {
    Load(World("ROOM 4,0,255\r\nROOM 9,3,1\r\n0,0,0,wood\r\n"));
    EXPECT_TRUE(Rooms[4].Used);
    EXPECT_EQ(Rooms[4].InkOdd, 255);
    EXPECT_EQ(Rooms[9].InkEven, 3);
    EXPECT_EQ(Cell(9, 0, 0, 0), 2);
}

TEST_F(WorldFileTest, LabelLinesGiveNamesTakenWhole) {
    // After the number one space is dropped and the rest is the name, so the two spaces before
    // hall leave one. Blank lines, lines without a number and numbers above 255 are skipped. Room
    // 7 gets a name although it is not used.
    Load(World("ROOM 5,7,7\r\nROOM 6,7,7\r\n"),
         "5  hall\r\n6\r\n\r\nx nothing\r\n300 nothing\r\n7 not a room yet\r\n");
    EXPECT_EQ(Rooms[5].Name, " hall");
    EXPECT_EQ(Rooms[6].Name, "");
    EXPECT_EQ(Rooms[7].Name, "not a room yet");
    EXPECT_FALSE(Rooms[7].Used);
}

TEST_F(WorldFileTest, LinesMayEndInLineFeedsOnly) {
    Load("KAV 1.0\nROOM 1,7,7\n1,1,0,stone\nEND\n", "1 lf\n");
    EXPECT_EQ(Cell(1, 1, 1, 0), 1);
    EXPECT_EQ(Rooms[1].Name, "lf");
}

TEST_F(WorldFileTest, FilesThatCannotBeReadStopAfterClearingTheWorld) {
    // The world is cleared even when the file cannot be opened, so room 1 is lost with nothing
    // read in its place. A caller that wants the old world back must keep a copy.
    Rooms[1].Used = true;
    const LoadResult missing = LoadWorld(dir.File("missing.txt"), prompts);
    EXPECT_EQ(missing.Outcome, LoadOutcome::CannotOpen);
    EXPECT_FALSE(LoadCommandGoesOn(missing.Outcome));
    EXPECT_FALSE(Rooms[1].Used);
    EXPECT_EQ(LoadWorld(dir.Path(), prompts).Outcome, LoadOutcome::CannotOpen); // a folder
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(WorldFileTest, TheLabelFileIsFoundWhateverItsLetterCase) {
    WriteFileBytes(dir.File("castle.txt"), World("ROOM 1,7,7\r\n"));
    WriteFileBytes(dir.File("CASTLE.TXT.LAB"), "1 keep\r\n");
    LoadWorld(dir.File("castle.txt"), prompts);
    EXPECT_EQ(Rooms[1].Name, "keep");
}

TEST_F(WorldFileTest, AFailedSaveLeavesTheOldFilesAndNoTemporaries) {
    const std::string path = dir.File("keep.txt");
    WriteFileBytes(path, "old world");
    std::filesystem::create_directory(path + ".lab"); // the label cannot replace a folder
    Rooms[1].Used = true;
    // The world file alone could be replaced, but the two belong together, so a label file that
    // fails must leave the world as it was too. The folder listing would show a temporary file
    // left behind.
    EXPECT_FALSE(SaveWorld(path, prompts));
    EXPECT_EQ(ReadFileBytes(path), "old world");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"keep.txt", "keep.txt.lab"}));
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_NE(prompts.Messages[0].find("could not be saved"), std::string::npos);

    EXPECT_FALSE(SaveWorld(dir.File("no/such/folder/w.txt"), prompts));
    EXPECT_EQ(prompts.Messages.size(), 2u);
}

TEST_F(WorldFileTest, SavingReplacesBothFilesAndKeepsTheirPermissions) {
    const std::string path = dir.File("w.txt");
    WriteFileBytes(path, "old");
    WriteFileBytes(path + ".lab", "old");
    ::chmod(path.c_str(), 0640);
    Rooms[2].Used = true;
    Rooms[2].Name = "new";
    // The save must carry the mode over: a file made new under the usual umask of 022 would not
    // have 0640.
    ASSERT_TRUE(SaveWorld(path, prompts));
    EXPECT_EQ(ReadFileBytes(path + ".lab"), "2 new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"w.txt", "w.txt.lab"}));
}

TEST_F(WorldFileTest, FileExistsTellsOnlyAboutMissingFolders) {
    WriteFileBytes(dir.File("here"), "");
    EXPECT_TRUE(FileExists(dir.File("here"), prompts));
    EXPECT_FALSE(FileExists(dir.File("absent"), prompts));
    EXPECT_FALSE(FileExists(dir.Path(), prompts));
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_FALSE(FileExists(dir.File("nowhere/absent"), prompts));
    EXPECT_EQ(prompts.Messages,
              std::vector<std::string>{"This drive or path does not exist: " + dir.File("nowhere/absent")});
}

} // namespace

// What a save may not replace: a folder, a pipe, a file the user may not write. Each is refused before
// anything is written, says why, and is left as it was.
TEST_F(WorldFileTest, SavesRefuseTargetsThatAreNotOursToReplace) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;
    };
    const Case cases[] = {
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "it is a folder"},
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "it is not a regular file"},
        {"read-only file",
         [](const std::string& p) {
             WriteFileBytes(p, "old");
             ::chmod(p.c_str(), 0444);
         },
         "the file is read-only"},
    };
    Rooms[1].Used = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string world = folder.File("w.txt");
        WriteFileBytes(world, "old world");
        // The label file of a world, or the world file itself, is the target.
        for (const std::string& target : {world + ".lab", folder.File("other.txt")}) {
            prompts.Messages.clear();
            c.make(target);
            // Taken with lstat, so the entry itself is looked at. Replacing a file by renaming
            // another over it changes the inode number, which is compared after the save.
            struct stat made {};
            ASSERT_EQ(::lstat(target.c_str(), &made), 0);
            const std::vector<std::string> before = FolderEntries(folder.Path());
            EXPECT_FALSE(SaveWorld(target == world + ".lab" ? world : target, prompts));
            EXPECT_EQ(FolderEntries(folder.Path()), before) << "no temporary file left";
            EXPECT_EQ(ReadFileBytes(world), "old world");
            ASSERT_EQ(prompts.Messages.size(), 1u);
            EXPECT_NE(prompts.Messages[0].find(c.why), std::string::npos) << prompts.Messages[0];
            struct stat after {};
            ASSERT_EQ(::lstat(target.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, made.st_ino) << "the target was not replaced";
            EXPECT_EQ(after.st_mode, made.st_mode);
        }
    }
    // A link to a read-only world is refused too: the link leads to what would be replaced.
    const std::string real = dir.File("real.txt");
    WriteFileBytes(real, "old");
    ::chmod(real.c_str(), 0444);
    std::filesystem::create_symlink(real, dir.File("linked.txt"));
    prompts.Messages.clear();
    EXPECT_FALSE(SaveWorld(dir.File("linked.txt"), prompts));
    EXPECT_EQ(ReadFileBytes(real), "old");
}

// A tile-set name may hold a vertical bar, which world files also put before a cell's flags.
TEST_F(WorldFileTest, TileNamesHoldingABarReadBackWithTheirFlags) {
    // Names here begin with one another, so reading has to prefer the longest one that ends at a
    // delimiter. Taking arch at the first bar would turn arch|left|INVERT into code 1, with left
    // as an unknown first flag.
    SetTileNames({"arch", "arch|left", "arch|left|wide", "stone"});
    Rooms[3].Used = true;
    Cell(3, 1, 1, 0) = 2 | CellInvert;
    Cell(3, 2, 1, 0) = 3 | CellSpecial | CellInvert;
    Cell(3, 3, 1, 0) = 1 | CellInvert;
    Cell(3, 4, 1, 0) = 2;
    const WorldText text = FormatWorld();
    EXPECT_NE(text.World.find("1,1,0,arch|left|INVERT\r\n"), std::string::npos);
    const RoomCells cells = Rooms[3].Cells;
    EXPECT_EQ(Load(text.World, text.Labels).Outcome, LoadOutcome::Loaded);
    EXPECT_EQ(Rooms[3].Cells, cells);
    EXPECT_TRUE(prompts.Questions.empty());
    // Other delimiters after the name, and a name that only starts like one with a bar.
    Load(World("ROOM 3,7,7\r\n5,5,0,arch|left;SPECIAL\r\n6,6,0,arch|leftover\r\n"));
    // A semicolon ends the name as a bar does. In the line after it, leftover is not left followed
    // by a delimiter, so the match falls back to arch, code 1.
    EXPECT_EQ(Cell(3, 5, 5, 0), 2 | CellSpecial);
    EXPECT_EQ(Cell(3, 6, 6, 0), 1) << "arch, its unknown flag ignored";
    EXPECT_TRUE(prompts.Questions.empty());
}

// A label file that is there but cannot be read is told at load, never taken for "no names".
TEST_F(WorldFileTest, AnUnreadableLabelFileIsReportedNotTakenForNoNames) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // A plain open of a pipe for reading waits for a writer, so the loader has to avoid one or
    // this test would hang.
    const Case cases[] = {
        {"pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"too large",
         [](const std::string& p) {
             WriteFileBytes(p, "1 hall\r\n");
             std::filesystem::resize_file(p, (64u << 20) + 1); // sparse: quick to make
         }},
        {"no permission",
         [](const std::string& p) {
             WriteFileBytes(p, "1 hall\r\n");
             ::chmod(p.c_str(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "no permission" && ::geteuid() == 0) continue; // root reads it anyway
        TempDir folder;
        const std::string world = folder.File("w.txt");
        WriteFileBytes(world, World("ROOM 1,7,7\r\n"));
        c.make(world + ".lab");
        const LoadResult result = LoadWorld(world, prompts);
        // The world itself is good, so the load succeeds and the room stays used; the label
        // trouble is told apart from the outcome, by path and reason.
        EXPECT_EQ(result.Outcome, LoadOutcome::Loaded);
        EXPECT_EQ(result.UnreadableLabels, world + ".lab");
        EXPECT_FALSE(result.LabelProblem.empty());
        EXPECT_TRUE(Rooms[1].Used);
    }
    WriteFileBytes(dir.File("fine.txt"), World("ROOM 1,7,7\r\n"));
    EXPECT_TRUE(LoadWorld(dir.File("fine.txt"), prompts).UnreadableLabels.empty()) << "no label file at all";
}
