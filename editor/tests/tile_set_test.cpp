/*
 * Checks how a tile description and its bitmaps are loaded, how cells follow their tiles when
 * another description is loaded, and which bitmaps the decoder accepts. The fixture builds a
 * program folder with real bitmap files, and Load writes a description to a second folder and
 * reads it. Results are then seen in three places: the global tile set, the returned report and
 * the recorded prompts. The last part assembles bitmaps byte by byte, so that their headers can
 * claim sizes which their pixel data does not have.
 */
#include "graphics/tile_set.h"
#include "test_support.h"
#include "world/file_access.h"
#include "world/world_file.h"
#include "world/world_funcs.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::map<char, QRgb> Colours = {{'r', 0xFFFF0000u}, {'g', 0xFF00FF00u}};

// A program folder of its own with the empty tile, the marker and a tile folder "Tiles".
class TileSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEditor();
        // Must be set before a load, because the empty tile, the marker and the tile folder are
        // looked up from here.
        SetProgramFolder(program.Path());
        SaveBitmap(ImageFromText({"##", "##"}), program.File("block0.bmp"));
        SaveBitmap(ImageFromText({"#.", ".#"}), program.File("block0-s.bmp"));
        SaveBitmap(ImageFromText({"rr"}, Colours), program.File("blocknw.bmp"));
        // Creates Tiles as well as Sub, which the saves below need.
        std::filesystem::create_directories(program.File("Tiles/Sub"));
        SaveBitmap(ImageFromText({"rg"}, Colours), program.File("Tiles/Red.bmp"));
        SaveBitmap(ImageFromText({"#."}), program.File("Tiles/Red-s.bmp"));
        SaveBitmap(ImageFromText({"gg", "gg"}, Colours), program.File("Tiles/Sub/green.bmp"));
        SaveBitmap(ImageFromText({"##", "##"}), program.File("Tiles/Sub/green-s.bmp"));
    }
    // The program folder is global and the temporary one is deleted with the fixture, so the
    // setting must not outlive the test.
    void TearDown() override { SetProgramFolder({}); }

    TileSetReport Load(const std::string& description) {
        // Each call overwrites the same file, so a test can load several descriptions in turn.
        WriteFileBytes(elsewhere.File("set.txt"), description);
        return LoadTileSet(elsewhere.File("set.txt"), prompts);
    }

    TempDir program;
    TempDir elsewhere; // a description outside the program's folder still finds its tiles there
    RecordingPrompts prompts;
};

TEST_F(TileSetTest, ReadsNamesPicturesAndInvertedMasks) {
    const TileSetReport report =
        Load("\\Tiles\r\nred Red.bmp Red-s.bmp\r\ngreen Sub\\green.bmp Sub\\green-s.bmp\r\n");
    EXPECT_TRUE(report.DescriptionRead);
    EXPECT_TRUE(report.MissingFiles.empty());
    EXPECT_TRUE(prompts.Messages.empty());
    EXPECT_EQ(Tiles.ListaTiles, (std::vector<std::string>{"(Empty Tile)", "red", "green"}));
    ASSERT_EQ(Tiles.Tilepics.size(), 3u);
    EXPECT_EQ(ImageToText(Tiles.Tilepics[1], Colours), std::vector<std::string>{"rg"});
    // Loading turns the file's "#." into ".#": in memory black marks the covered pixels, which
    // suits drawing that ANDs the mask first.
    EXPECT_EQ(ImageToText(Tiles.Maskpics[1]), std::vector<std::string>{".#"}); // inverted when loaded
    EXPECT_EQ(ImageToText(MaskPreview(1)), std::vector<std::string>{"#."});    // as its file holds it
    EXPECT_EQ(ImageToText(Tiles.Maskpics[0]), (std::vector<std::string>{".#", "#."}));
    EXPECT_EQ(ImageToText(Tiles.PicNonWalk, Colours), std::vector<std::string>{"rr"});
    EXPECT_EQ(Tiles.Tilepics[2].size(), QSize(2, 2));
}

TEST_F(TileSetTest, FolderLinesAndFileNamesAcceptEitherSlashAndAnyLetterCase) {
    // The last case leaves the folder line blank, so its file names start at the program folder
    // and carry the tile folder themselves. The fourth goes through Sub in another letter case and
    // back up.
    for (const char* description :
         {"\\Tiles\r\nred Red.bmp Red-s.bmp\r\n", "Tiles\r\nred Red.bmp Red-s.bmp\r\n",
          "/tiles\r\nred RED.BMP red-S.bmp\r\n", "tiles/\r\nred sub/../Red.bmp Red-s.bmp\r\n",
          "\r\nred Tiles\\red.bmp TILES/Red-s.bmp\r\n"}) {
        // The prompts collect messages over several loads, so a message from an earlier case would
        // fail the next one.
        prompts.Messages.clear();
        Load(description);
        EXPECT_TRUE(prompts.Messages.empty()) << description;
        ASSERT_EQ(Tiles.Tilepics.size(), 2u) << description;
        EXPECT_FALSE(Tiles.Maskpics[1].isNull()) << description;
    }
}

TEST_F(TileSetTest, TileFolderIsRelativeToTheProgramsFolder) {
    EXPECT_EQ(TileFolder("\\Tiles"), program.Path() + "/Tiles");
    EXPECT_EQ(TileFolder("Tiles\\Sub"), program.Path() + "/Tiles/Sub");
    // With an empty name only the separator is added, so file names can be appended directly.
    EXPECT_EQ(TileFolder(""), program.Path() + "/");
}

TEST_F(TileSetTest, RunsOfDelimitersSeparateFieldsAndExtraFieldsAreIgnored) {
    // The comma and semicolon after the space belong to one run and do not produce empty fields.
    // The fields after the mask's name are dropped without a message.
    Load("\\Tiles\r\nred ,;Red.bmp\t:Red-s.bmp extra words\r\n");
    EXPECT_EQ(Tiles.ListaTiles.at(1), "red");
    EXPECT_FALSE(Tiles.Maskpics.at(1).isNull());
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(TileSetTest, OnlyTheFolderLineGivesJustTheEmptyTile) {
    // The cases are a folder line with its line end, one without, and an empty file. The size
    // stays 1 each time, which also shows that loads do not add up.
    for (const char* description : {"\\Tiles\r\n", "\\Tiles", ""}) {
        Load(description);
        EXPECT_EQ(Tiles.ListaTiles, std::vector<std::string>{"(Empty Tile)"});
        EXPECT_EQ(Tiles.Tilepics.size(), 1u);
    }
}

TEST_F(TileSetTest, AMissingBitmapCostsOneMessageAndKeepsTheEntry) {
    const TileSetReport report =
        Load("\\Tiles\r\nnopic none.bmp Red-s.bmp\r\nnomask Red.bmp none.bmp\r\nred Red.bmp Red-s.bmp\r\n");
    EXPECT_EQ(prompts.Messages,
              (std::vector<std::string>{"Couldn't find the  file.", "Couldn't find the  file."}));
    // The message itself does not say which file failed; the report does, once per failure, so the
    // same path appears twice.
    EXPECT_EQ(report.MissingFiles,
              (std::vector<std::string>{program.File("Tiles/none.bmp"), program.File("Tiles/none.bmp")}));
    // Failed lines keep their place because a cell stores its tile's position: dropping "nopic"
    // would move "red" from 3 to 2.
    EXPECT_EQ(Tiles.ListaTiles.size(), 4u);
    EXPECT_TRUE(Tiles.Tilepics[1].isNull());
    EXPECT_FALSE(Tiles.Tilepics[2].isNull());
    // Picture and mask fail separately: "nomask" keeps its picture and has only a null mask.
    EXPECT_TRUE(Tiles.Maskpics[2].isNull());
    EXPECT_FALSE(Tiles.Maskpics[3].isNull());
}

TEST_F(TileSetTest, WithoutTheMarkerTheDescriptionIsNotRead) {
    std::filesystem::remove(program.File("blocknw.bmp"));
    const TileSetReport report = Load("\\Tiles\r\nred Red.bmp Red-s.bmp\r\n");
    EXPECT_FALSE(report.DescriptionRead);
    // The single message is for the marker. The description is valid, but its tile does not
    // appear.
    EXPECT_EQ(prompts.Messages, std::vector<std::string>{"Couldn't find the  file."});
    EXPECT_EQ(Tiles.ListaTiles, std::vector<std::string>{"(Empty Tile)"});
}

TEST_F(TileSetTest, AnUnreadableDescriptionIsToldAndLeavesTheEmptyTile) {
    // A successful load comes first, so that the failing one has to remove "red" and not merely
    // add nothing.
    Load("\\Tiles\r\nred Red.bmp Red-s.bmp\r\n");
    const TileSetReport report = LoadTileSet(elsewhere.File("absent.txt"), prompts);
    EXPECT_FALSE(report.DescriptionRead);
    EXPECT_EQ(Tiles.ListaTiles, std::vector<std::string>{"(Empty Tile)"});
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_NE(prompts.Messages[0].find("absent.txt"), std::string::npos);
}

TEST_F(TileSetTest, BitmapsAreReadOnlyFromRegularFiles) {
    // The first path climbs out of the temporary folder to a device whose data has no end, the
    // second names a folder. Neither may be read as a picture, and each costs one message.
    Load("\\Tiles\r\ndevice ..\\..\\..\\..\\..\\..\\..\\..\\dev\\zero Red-s.bmp\r\nfolder Sub Red-s.bmp\r\n");
    EXPECT_TRUE(Tiles.Tilepics.at(1).isNull());
    EXPECT_TRUE(Tiles.Tilepics.at(2).isNull());
    EXPECT_EQ(prompts.Messages.size(), 2u);
}

TEST_F(TileSetTest, TheReaderDoesNotStopAtSixtyThreeTiles) {
    std::string description = "\\Tiles\r\n";
    for (int i = 1; i <= 70; ++i) {
        description += 't';
        description += std::to_string(i);
        // The tiles share one pair of files, as only their names need to differ.
        description += " Red.bmp Red-s.bmp\r\n";
    }
    Load(description);
    // 70 described tiles plus the empty tile at position 0.
    EXPECT_EQ(Tiles.ListaTiles.size(), 71u);
    EXPECT_EQ(Tiles.Tilepics.size(), 71u);
}

TEST_F(TileSetTest, ReloadingKeepsCellsOnTheirTilesByName) {
    Load("\\Tiles\r\nred Red.bmp Red-s.bmp\r\ngreen Sub/green.bmp Sub/green-s.bmp\r\n");
    const std::string swapped = elsewhere.File("swapped.txt");
    WriteFileBytes(swapped, "\\Tiles\r\ngreen Sub/green.bmp Sub/green-s.bmp\r\nred Red.bmp Red-s.bmp\r\n");
    CreateRoom(3);
    Editor.CurrentRoom = 3;
    // Fills the edit buffer, so it has to run before the cells below are set.
    LoadRoomToEditor(3);
    EditCells[CellIndex(1, 1, 0)] = 1 | CellInvert; // red, not yet stored
    EditCells[CellIndex(2, 1, 0)] = 2;
    ASSERT_TRUE(ReloadTileSet(swapped, prompts));
    // In the new list green is 1 and red is 2. The red cell goes from 1 to 2 and keeps its mirror
    // flag, the green one from 2 to 1.
    EXPECT_EQ(EditCells[CellIndex(1, 1, 0)], 2 | CellInvert);
    EXPECT_EQ(EditCells[CellIndex(2, 1, 0)], 1);
    // The reload leaves its temporary world and the label file beside it in the program folder.
    EXPECT_TRUE(PathExists(program.File("world.tmp")));
    EXPECT_TRUE(PathExists(program.File("world.tmp.lab")));
    // The unsaved cells are carried over without asking the user.
    EXPECT_TRUE(prompts.Questions.empty());
}

// An installed editor cannot write its own folder: the temporary world then goes to a folder
// of the user's own, never to a name in a shared folder where another user may have put a link.
TEST_F(TileSetTest, ReloadingWithoutAWritableProgramFolderKeepsToPrivateFolders) {
    Load("\\Tiles\r\nred Red.bmp Red-s.bmp\r\n");
    CreateRoom(0);
    const std::string victim = elsewhere.File("precious.txt");
    WriteFileBytes(victim, "precious");
    // Puts a link under the temporary world's name in the folder that TMPDIR will name. A write to
    // that name would follow the link and change precious.txt.
    std::filesystem::create_symlink(victim, elsewhere.File("world.tmp"));
    const std::string runtime = elsewhere.File("runtime");
    std::filesystem::create_directory(runtime);
    // Access for the owner alone, as is usual for a runtime folder.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string description = elsewhere.File("set.txt");
    SetProgramFolder(program.File("not-there")); // cannot be written, whoever runs the test
    // Sends the fallback to a folder whose entries the test can list.
    setenv("TMPDIR", elsewhere.Path().c_str(), 1);

    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_TRUE(ReloadTileSet(description, prompts));
    EXPECT_TRUE(PathExists(runtime + "/world.tmp"));

    // Without a runtime folder the editor has to make one of its own below TMPDIR, known here by
    // the start of its name.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(ReloadTileSet(description, prompts));
    bool privateFolder = false;
    for (const auto& entry : std::filesystem::directory_iterator(elsewhere.Path()))
        if (entry.path().filename().string().rfind("orvel-editor.", 0) == 0)
            privateFolder = PathExists(entry.path().string() + "/world.tmp");
    EXPECT_TRUE(privateFolder);
    EXPECT_EQ(ReadFileBytes(victim), "precious");
    // TempDir asks the system for the temporary folder, which depends on TMPDIR; left set, later
    // tests would be sent to a deleted folder.
    unsetenv("TMPDIR");
}

} // namespace

namespace {

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    // The lowest byte goes first: 40 in four bytes becomes 28 00 00 00 in hexadecimal.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An 8-bit Windows bitmap with a two-colour palette (black, white) and the given pixel data.
std::string EightBitBitmap(int width, int height, std::uint32_t compression, const std::string& pixels) {
    std::string info;
    // The fields from here to the last zero add up to the 40 bytes stated in the first one.
    PutLittleEndian(info, 40, 4);
    PutLittleEndian(info, static_cast<std::uint32_t>(width), 4);
    // A negative height keeps its bit pattern in the cast; in this format it means that rows are
    // stored from the top down.
    PutLittleEndian(info, static_cast<std::uint32_t>(height), 4);
    PutLittleEndian(info, 1, 2);
    PutLittleEndian(info, 8, 2);
    PutLittleEndian(info, compression, 4);
    PutLittleEndian(info, static_cast<std::uint32_t>(pixels.size()), 4);
    PutLittleEndian(info, 2835, 4);
    PutLittleEndian(info, 2835, 4);
    // States that two palette entries follow; a zero would mean the full 256 for 8-bit pixels.
    PutLittleEndian(info, 2, 4);
    PutLittleEndian(info, 0, 4);
    // The explicit length is needed because the text contains zero bytes, at the first of which it
    // would otherwise end.
    const std::string palette("\0\0\0\0\xFF\xFF\xFF\0", 8);
    std::string file = "BM";
    PutLittleEndian(file, static_cast<std::uint32_t>(14 + info.size() + palette.size() + pixels.size()), 4);
    PutLittleEndian(file, 0, 4);
    // Pixel data starts after the 14 byte file header, the 40 byte info header and the 8 byte
    // palette, at offset 62.
    PutLittleEndian(file, static_cast<std::uint32_t>(14 + info.size() + palette.size()), 4);
    return file + info + palette + pixels;
}

constexpr std::uint32_t Uncompressed = 0;
constexpr std::uint32_t Rle8 = 1;
const std::string EndOfBitmap("\0\1", 2); // an RLE8 picture that stops at once: a few bytes for any size

} // namespace

// The picture's size is taken from the header before anything is decoded: a small compressed file
// claiming a huge picture never reaches the decoder.
TEST(BitmapDecodingTest, PicturesLargerThanAnyTileAreRefusedFromTheirHeader) {
    struct Case {
        const char* name;
        std::string bytes;
        QSize decoded; // empty when refused
    };
    const std::string whitePixelRow("\1\1\1\0", 4); // three white pixels, padded to four bytes
    // The two cases just over the limit are one pixel in the other direction, so each side is
    // checked by itself and not the area. The picture exactly at the limit is accepted.
    const Case cases[] = {
        {"RLE8 of a few bytes claiming 5600 x 5600", EightBitBitmap(5600, 5600, Rle8, EndOfBitmap), {}},
        {"one column too wide", EightBitBitmap(BitmapSideLimit + 1, 1, Rle8, EndOfBitmap), {}},
        {"one row too high", EightBitBitmap(1, BitmapSideLimit + 1, Rle8, EndOfBitmap), {}},
        {"as large as allowed",
         EightBitBitmap(BitmapSideLimit, BitmapSideLimit, Rle8, EndOfBitmap),
         {BitmapSideLimit, BitmapSideLimit}},
        {"a small plain picture", EightBitBitmap(3, 2, Uncompressed, whitePixelRow + whitePixelRow), {3, 2}},
        {"top-down rows", EightBitBitmap(3, -2, Uncompressed, whitePixelRow + whitePixelRow), {3, 2}},
        {"no pixels", EightBitBitmap(0, 0, Uncompressed, ""), {}},
        {"not a Windows bitmap", "GIF89a\1\0\1\0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = DecodeBitmap(c.bytes);
        // A refused picture is a null image of size 0 x 0, while the default QSize in the table is
        // -1 x -1, so the empty entry is translated first.
        EXPECT_EQ(image.size(), c.decoded.isEmpty() ? QSize(0, 0) : c.decoded);
        if (c.decoded == QSize(3, 2)) {
            // The last pixel of the last row shows that row padding and row count were read
            // correctly.
            EXPECT_EQ(image.pixel(2, 1), 0xFFFFFFFFu);
        }
    }
}

TEST_F(TileSetTest, AHugeClaimedPictureTakesTheMissingBitmapPath) {
    WriteFileBytes(program.File("Tiles/Huge.bmp"), EightBitBitmap(5600, 5600, Rle8, EndOfBitmap));
    const TileSetReport report = Load("\\Tiles\r\nhuge Huge.bmp Red-s.bmp\r\nred Red.bmp Red-s.bmp\r\n");
    // The file exists, yet it is reported like an absent one, because no picture came out of it.
    EXPECT_EQ(report.MissingFiles, std::vector<std::string>{program.File("Tiles/Huge.bmp")});
    EXPECT_EQ(prompts.Messages, std::vector<std::string>{"Couldn't find the  file."});
    EXPECT_EQ(Tiles.ListaTiles, (std::vector<std::string>{"(Empty Tile)", "huge", "red"}));
    EXPECT_TRUE(Tiles.Tilepics[1].isNull());
    EXPECT_FALSE(Tiles.Tilepics[2].isNull()) << "loading goes on with the next line";
}
