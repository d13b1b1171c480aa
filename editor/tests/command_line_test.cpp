// Runs the built editor program the way a game build script does: no display, answers on the command line.
#include "test_support.h"

#include <QImage>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

const std::string Program = EDITOR_PROGRAM;
const std::string Example = std::string(EDITOR_DATA_DIR) + "/examples/castle.txt";

struct ProgramRun {
    int status;
    std::string output; // standard output and error together
};

ProgramRun Editor(const std::string& folder, const std::string& args) {
    const std::string command =
        "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" + Program + "' " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, "popen failed"};
    std::string output;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class CommandLineTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(CommandLineTest, ExportsTheWholeWorldMap) {
    const ProgramRun run = Editor(dir.Path(), "--export-map '" + Example + "' out.bmp");
    ASSERT_EQ(run.status, 0) << run.output;
    const QImage map(QString::fromStdString(dir.File("out.bmp")));
    EXPECT_EQ(map.size(), QSize(3960, 2000));
    const ProgramRun bare =
        Editor(dir.Path(), "--export-map '" + Example + "' bare.bmp --no-grid --show-invisible");
    ASSERT_EQ(bare.status, 0) << bare.output;
    EXPECT_NE(ReadFileBytes(dir.File("out.bmp")), ReadFileBytes(dir.File("bare.bmp")));
}

TEST_F(CommandLineTest, WritesTheTileUsageReport) {
    ProgramRun run = Editor(dir.Path(), "--tile-usage '" + Example + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string text = ReadFileBytes(dir.File("tileusage.txt"));
    EXPECT_NE(text.find("\r\nwall_left is used "), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 63);
    run = Editor(dir.Path(), "--tile-usage '" + Example + "' --output other.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(dir.File("other.txt")), text);
}

TEST_F(CommandLineTest, AMissingTileFailsUnlessSubstitutionIsAsked) {
    WriteFileBytes(dir.File("w.txt"), "KAV 1.0\r\nROOM 0,7,7\r\n1,1,0,no_such_tile|INVERT\r\nEND\r\n");
    ProgramRun run = Editor(dir.Path(), "--export-map w.txt map.bmp");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("no_such_tile is not in the tile set"), std::string::npos) << run.output;
    EXPECT_FALSE(PathExists(dir.File("map.bmp")));
    run = Editor(dir.Path(), "--tile-usage w.txt --substitute");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("no_such_tile"), std::string::npos);
}

TEST_F(CommandLineTest, WorldsThatFailToLoadWriteNothing) {
    WriteFileBytes(dir.File("old.txt"), "KAV 0.9\r\nEND\r\n");
    WriteFileBytes(dir.File("cut.txt"), "KAV 1.0\r\nROOM 0,7,7\r\n1,1,0,block\r\n");
    for (const char* args :
         {"--export-map old.txt map.bmp", "--export-map cut.txt map.bmp", "--export-map absent.txt map.bmp",
          "--tile-usage cut.txt", "--export-map old.txt map.bmp --tileset absent.txt"}) {
        const ProgramRun run = Editor(dir.Path(), args);
        EXPECT_EQ(run.status, 1) << args << "\n" << run.output;
        EXPECT_NE(run.output.find("editor: "), std::string::npos) << args;
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"cut.txt", "old.txt"}));
}

TEST_F(CommandLineTest, WrongArgumentsShowTheUsage) {
    for (const char* args : {"--no-grid", "--export-map only.txt", "--tile-usage w.txt --bogus",
                             "--tile-usage a.txt --export-map b.txt c.bmp",
                             "--export-map a.txt b.bmp --output c", "--tile-usage a.txt --no-grid"}) {
        const ProgramRun run = Editor(dir.Path(), args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.output.find("usage: editor"), std::string::npos) << args;
    }
    EXPECT_EQ(Editor(dir.Path(), "--help").status, 0);
}

} // namespace
