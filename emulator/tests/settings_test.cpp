/*
 * Follows the configuration from text to a machine ready to start, in three stages: reading the
 * settings file, parsing the command line over it, and completing the result by opening outputs
 * and loading firmware. The stages hand their results on through globals (Settings, HostOptions,
 * the drive slots, MemoryImage), so the tests reset these before a case and compare them
 * afterwards. Most rules are held in tables whose rows pair an input with a check or an expected
 * message. Input that ends the program is run in a child process, where the exit code and the
 * complete output are compared.
 */
#include "media/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/snapshot.h"
#include "core/machine.h"
#include "devices/via.h"
#include "media/disk_image.h"
#include "media/printer.h"
#include "media_test_support.h"
#include "program/command_line.h"
#include "program/usage.h"

using media_test::RunInChild;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

// Fresh records bring back the built-in defaults, such as 20000 cycles per frame and a window
// scale of 3. The drives are closed separately, because mounted images live in the drive slots and
// not in either record.
void ResetConfiguration() {
    Settings = SettingsRecord{};
    HostOptions = HostOptionsRecord{};
    for (int d = 0; d < DriveSlotCount; ++d) CloseDiskImage(d);
}

// Gives a test its own folder for quorvane.ini and passes the environment as an array, so the real
// environment of the test process has no influence.
class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetConfiguration(); }

    // Reads the given settings file text through ORIC pointing at the temporary folder.
    void Read(const std::string& text) {
        WriteFile(dir / "quorvane.ini", text);
        // The final slash matters: the file name is appended to the value as it stands. The string
        // is a member so that the pointer in env stays valid after Read returns.
        oric = "ORIC=" + dir.path() + "/";
        const char* env[] = {"HOME=/nowhere", oric.c_str(), nullptr};
        ReadSettingsFile(env);
    }

    TempDir dir;
    std::string oric;
};

// One row: the text of a settings file and the check to run on Settings once it is read. The text
// is a std::string because some rows are built from repeated characters.
struct FileCase {
    const char* name;
    std::string text;
    std::function<void()> check;
};

TEST_F(SettingsFileTest, EveryKeyAndValueRule) {
    const std::string longName(200, 'r');
    const std::string longText(50, 'm');
    const FileCase cases[] = {
        {"empty file gives an Atmos without controller", "",
         [] {
             EXPECT_EQ(Settings.RomType, RomKind::Atmos);
             EXPECT_FALSE(Settings.Telestrat || Settings.DiskControllerPresent || Settings.Jasmin);
             // The default equals what Clock=1 gives, see ClockValues.
             EXPECT_EQ(Settings.CyclesPerFrame, 20000u);
             EXPECT_STREQ(Settings.AtmosRom, "");
         }},
        {"Computer=Oric1", "Computer=Oric1\n", [] { EXPECT_EQ(Settings.RomType, RomKind::Oric1); }},
        {"Computer=Atmos after Oric1", "Computer=Oric1\nComputer=Atmos\n",
         [] { EXPECT_EQ(Settings.RomType, RomKind::Atmos); }},
        {"Computer=Telestrat keeps the ROM type", "Computer=Telestrat\n",
         [] {
             // Telestrat is a flag beside the ROM type, not a third ROM type, so the default Atmos
             // stays underneath it.
             EXPECT_TRUE(Settings.Telestrat);
             EXPECT_EQ(Settings.RomType, RomKind::Atmos);
         }},
        {"Computer=Stratos", "Computer=Stratos\n", [] { EXPECT_TRUE(Settings.Telestrat); }},
        {"Telestrat then Oric1", "Computer=Telestrat\nComputer=Oric1\n",
         [] {
             // In the file a later Computer=Oric1 changes the ROM type but leaves the Telestrat
             // flag set. The command line differs: there -1 after -t clears it.
             EXPECT_TRUE(Settings.Telestrat);
             EXPECT_EQ(Settings.RomType, RomKind::Oric1);
         }},
        {"unknown computer and wrong case change nothing",
         "Computer=Amstrad\nComputer=oric1\ncomputer=Oric1\n",
         [] {
             EXPECT_EQ(Settings.RomType, RomKind::Atmos);
             EXPECT_FALSE(Settings.Telestrat);
         }},
        {"a key must start in column 1", " Computer=Oric1\n",
         [] { EXPECT_EQ(Settings.RomType, RomKind::Atmos); }},
        {"trailing spaces and CR LF are removed", "Computer=Oric1   \r\n",
         [] { EXPECT_EQ(Settings.RomType, RomKind::Oric1); }},
        {"last line without a line end", "Computer=Oric1",
         [] { EXPECT_EQ(Settings.RomType, RomKind::Oric1); }},
        {"DiskController=Microdisc", "DiskController=Microdisc\n",
         [] {
             EXPECT_TRUE(Settings.DiskControllerPresent);
             EXPECT_FALSE(Settings.Jasmin);
         }},
        {"DiskController=Jasmin sets only Jasmin before completion", "DiskController=Jasmin\n",
         [] {
             // The controller flag follows later, in CompleteConfiguration; the ImpliedSettings
             // test covers that step.
             EXPECT_TRUE(Settings.Jasmin);
             EXPECT_FALSE(Settings.DiskControllerPresent);
         }},
        {"DiskController=other", "DiskController=Floppy\n",
         [] { EXPECT_FALSE(Settings.DiskControllerPresent || Settings.Jasmin); }},
        {"file names",
         "Oric1Rom=roms/basic10.rom\nAtmosRom=roms/basic11b.rom\nMicrodiscEprom=m.rom\nJasminEprom=j.rom\n"
         "Bank1=b1\nBank2=b2\nBank3=b3\nBank4=b4\nBank5=b5\nBank6=b6\nBank7=b7\n",
         [] {
             EXPECT_STREQ(Settings.Oric1Rom, "roms/basic10.rom");
             EXPECT_STREQ(Settings.AtmosRom, "roms/basic11b.rom");
             EXPECT_STREQ(Settings.MicrodiscEprom, "m.rom");
             EXPECT_STREQ(Settings.JasminEprom, "j.rom");
             for (int b = 1; b <= 7; ++b) {
                 // Builds "b1" to "b7" to match the file: for b = 3 the characters are 'b', '0' +
                 // 3 = '3' and the terminator. The loop starts at 1 because the file names banks 1
                 // to 7.
                 const char expected[] = {'b', static_cast<char>('0' + b), 0};
                 EXPECT_STREQ(Settings.Bank[b], expected);
             }
         }},
        {"a file name longer than its field keeps its first 127 characters", "AtmosRom=" + longName + "\n",
         [longName] { EXPECT_EQ(std::string(Settings.AtmosRom), longName.substr(0, 127)); }},
        {"RamPattern=1", "RamPattern=1\n", [] { EXPECT_EQ(Settings.RamPattern, 1); }},
        {"RamPattern=0 after 1", "RamPattern=1\nRamPattern=0\n", [] { EXPECT_EQ(Settings.RamPattern, 0); }},
        {"RamPattern empty", "RamPattern=1\nRamPattern=\n", [] { EXPECT_EQ(Settings.RamPattern, 0); }},
        {"RamPattern takes the lowest bit", "RamPattern=3\n", [] { EXPECT_EQ(Settings.RamPattern, 1); }},
        {"yes/no by the first character", "DriveA=yes\nDriveB=\nDriveC=yes\nDriveC=no\nDriveD=0\n",
         [] {
             // Only a first letter n or N switches off. So the empty DriveB and DriveD=0 are both
             // on, while DriveC ends off because its second line overrides the first.
             EXPECT_TRUE(Settings.Drive[0]);
             EXPECT_TRUE(Settings.Drive[1]);
             EXPECT_FALSE(Settings.Drive[2]);
             EXPECT_TRUE(Settings.Drive[3]);
         }},
        {"N and n are off", "DriveA=yes\nDriveA=Nope\nDriveB=yes\nDriveB=n\n",
         [] {
             EXPECT_FALSE(Settings.Drive[0]);
             EXPECT_FALSE(Settings.Drive[1]);
         }},
        {"flags", "AsynchronousController=yes\nRealTimeClock=y\nJoystickPort=yes\nJoystick=1\nPrinter=\n",
         [] {
             EXPECT_TRUE(Settings.AsynchronousController);
             EXPECT_TRUE(Settings.RealTimeClock);
             EXPECT_TRUE(Settings.JoystickPort);
             EXPECT_TRUE(Settings.Joystick);
             EXPECT_TRUE(Settings.Printer);
         }},
        {"the joystick interfaces by name, any case; other values yes/no", "Joystick=IJK\n",
         [] {
             // A named interface sets two fields: the kind, and the plain Joystick flag that a yes
             // would also set.
             EXPECT_EQ(Settings.JoystickInterface, JoystickKind::Ijk);
             EXPECT_TRUE(Settings.Joystick);
         }},
        {"PASE", "Joystick=pase\n", [] { EXPECT_EQ(Settings.JoystickInterface, JoystickKind::Pase); }},
        {"Altai", "Joystick=ALTAI\n", [] { EXPECT_EQ(Settings.JoystickInterface, JoystickKind::Altai); }},
        {"another name is yes", "Joystick=Kempston\n",
         [] { EXPECT_EQ(Settings.JoystickInterface, JoystickKind::OneStick); }},
        {"no after a name", "Joystick=IJK\nJoystick=no\n",
         [] {
             // A later no has to undo both fields, or the interface from the earlier line would
             // stay selected with the joystick off.
             EXPECT_EQ(Settings.JoystickInterface, JoystickKind::None);
             EXPECT_FALSE(Settings.Joystick);
         }},
        {"JoystickPort= is not taken for Joystick=", "JoystickPort=yes\n",
         [] {
             // One key is the beginning of the other, so the comparison has to reach the equals
             // sign to tell them apart.
             EXPECT_TRUE(Settings.JoystickPort);
             EXPECT_FALSE(Settings.Joystick);
         }},
        {"Printer= and PrinterOutput= stay apart", "PrinterOutput=printer.txt\n",
         [] {
             EXPECT_FALSE(Settings.Printer);
             EXPECT_STREQ(Settings.PrinterOutput, "printer.txt");
         }},
        {"SerialPort device", "SerialPort=/dev/ttyS0\n",
         [] {
             EXPECT_TRUE(Settings.SerialEnabled);
             EXPECT_STREQ(Settings.SerialPort, "/dev/ttyS0");
         }},
        {"SerialPort=no", "SerialPort=/dev/ttyS0\nSerialPort=no\n",
         [] {
             // The name is stored even when it means off; SerialEnabled is what tells whether the
             // port is used. The None case shows that the first letter decides here too.
             EXPECT_FALSE(Settings.SerialEnabled);
             EXPECT_STREQ(Settings.SerialPort, "no");
         }},
        {"SerialPort=None", "SerialPort=None\n", [] { EXPECT_FALSE(Settings.SerialEnabled); }},
        {"DumpFile", "DumpFile=saved\n", [] { EXPECT_STREQ(Settings.DumpFile, "saved"); }},
        {"numbered lines", "05=Five\n00=Zero\n34=Last\n",
         [] {
             // The two digits are the index into MenuTexts, leading zero included; 34 is the
             // highest one accepted.
             EXPECT_STREQ(Settings.MenuTexts[5], "Five");
             EXPECT_STREQ(Settings.MenuTexts[0], "Zero");
             EXPECT_STREQ(Settings.MenuTexts[34], "Last");
         }},
        {"numbers above 34 and single digits are ignored", "35=No\n99=No\n5=No\n",
         [] {
             // All slots are looked at, not just 5, so a number out of range that landed in some
             // other slot would be noticed as well.
             for (const auto& text : Settings.MenuTexts) EXPECT_STREQ(text, "");
         }},
        {"a menu text keeps its first 40 characters", "12=" + longText + "\n",
         [longText] { EXPECT_EQ(std::string(Settings.MenuTexts[12]), longText.substr(0, 40)); }},
        {"unrecognised lines are ignored", "; comment\n[section]\nColour=red\n=\n\n",
         [] { EXPECT_EQ(Settings.RomType, RomKind::Atmos); }},
        {"a line longer than 255 characters is never read as two",
         "Oric1Rom=" + std::string(246, 'x') + "Computer=Oric1\nDriveA=yes\n",
         [] {
             // The key takes 9 characters and the x's 246, which makes exactly 255, so
             // "Computer=Oric1" begins where a reader working in pieces of 255 would start a new
             // line. It has to be dropped with the rest of the long line, while DriveA on the next
             // real line still counts.
             EXPECT_EQ(Settings.RomType, RomKind::Atmos);
             EXPECT_EQ(std::string(Settings.Oric1Rom), std::string(127, 'x'));
             EXPECT_TRUE(Settings.Drive[0]);
         }},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each row, since some settings cannot be undone by a later file: no Computer=
        // line shown here clears the Telestrat flag, for one.
        ResetConfiguration();
        Read(c.text);
        c.check();
    }
}

TEST_F(SettingsFileTest, ClockValues) {
    // The result is the clock times 20000, with at most two decimals used: 1.234 counts as 1.23
    // and gives 24600, and 1.05 gives 21000. A comma works as the point, and reading stops at the
    // first other character, so 1.x5 is 1. An empty, non-numeric, zero or huge value falls back to
    // 20000.
    const struct {
        const char* value;
        uint32_t cycles;
    } cases[] = {
        {"1", 20000},     {"1.5", 30000},  {"1,50", 30000}, {"0.75", 15000}, {"2", 40000},
        {"1.234", 24600}, {"1.05", 21000}, {"1.x5", 20000}, {".5", 10000},   {"3MHz", 60000},
        {"1.0x5", 20000}, {"", 20000},     {"abc", 20000},  {"0", 20000},    {"99999999999", 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ResetConfiguration();
        Read(std::string("Clock=") + c.value + "\n");
        EXPECT_EQ(Settings.CyclesPerFrame, c.cycles);
        // Both fields have to agree after reading; a speed kept in only one of them would be a
        // mismatch from the start.
        EXPECT_EQ(Settings.NominalCyclesPerFrame, c.cycles);
    }
}

TEST_F(SettingsFileTest, MenuTextsAreClearedFirst) {
    // Planted after SetUp's reset, so only ReadSettingsFile itself can remove it. The file sets
    // slot 4 alone, which shows that slots it does not mention are emptied too.
    std::snprintf(Settings.MenuTexts[3], MenuTextSize, "old");
    Read("04=new\n");
    EXPECT_STREQ(Settings.MenuTexts[3], "");
    EXPECT_STREQ(Settings.MenuTexts[4], "new");
}

TEST_F(SettingsFileTest, EnvironmentNamesTheFolder) {
    // Without a final slash the file name is glued onto the last component.
    WriteFile(dir / "confquorvane.ini", "Computer=Oric1\n");
    // The value ends in "/conf", so appending the file name gives "/confquorvane.ini", the file
    // written above.
    const std::string glued = "ORIC=" + dir.path() + "/conf";
    const std::string earlier = "ORIC=/nowhere/";
    // With two ORIC entries the last one counts. Had the first been used, the file would be
    // missing and the read would end the test program.
    const char* env[] = {earlier.c_str(), "TEMP=/var/tmp", glued.c_str(), nullptr};
    ReadSettingsFile(env);
    EXPECT_EQ(Settings.RomType, RomKind::Oric1);
    EXPECT_EQ(std::string(Settings.OricDir), dir.path() + "/conf");
    EXPECT_STREQ(Settings.TempDir, "/var/tmp");
}

TEST_F(SettingsFileTest, WithoutOricTheCurrentFolderIsUsed) {
    WriteFile(dir / "quorvane.ini", "Computer=Oric1\n");
    // With no ORIC entry the file name is opened relative to the current folder, so the test has
    // to stand in the folder that holds it.
    media_test::WorkingDir cwd(dir.path());
    const char* env[] = {"PATH=/bin", nullptr};
    ReadSettingsFile(env);
    EXPECT_EQ(Settings.RomType, RomKind::Oric1);
    EXPECT_STREQ(Settings.OricDir, "");
}

TEST_F(SettingsFileTest, MissingFileIsFatal) {
    const std::string oricDir = "ORIC=" + dir.path() + "/";
    // Longer than Linux accepts for a path. It has to end in the same message as an ordinary
    // missing file, not in a name cut short that might exist.
    const std::string tooLong = "ORIC=" + std::string(5000, 'd') + "/";
    for (const std::string& e : {oricDir, tooLong}) {
        // The failing read ends its process with status 1, so it runs in a child and the loop can
        // go on to the next value.
        const auto r = RunInChild([&] {
            const char* env[] = {e.c_str(), nullptr};
            ReadSettingsFile(env);
        });
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, "quorvane.ini file not found.\n");
    }
}

// A settings file that is no file (a FIFO would wait for a writer, /dev/zero never ends) or
// far larger than any settings file is refused at once.
TEST_F(SettingsFileTest, ASettingsFileThatIsNoFileIsRefused) {
    const std::string oricDir = "ORIC=" + dir.path() + "/";
    const struct {
        const char* name;
        std::function<void()> make;
        std::string output;
    } cases[] = {
        {"FIFO", [&] { mkfifo((dir / "quorvane.ini").c_str(), 0600); },
         dir / "quorvane.ini" + " is not a regular file.\n"},
        {"folder", [&] { std::filesystem::create_directory(dir / "quorvane.ini"); },
         dir / "quorvane.ini" + " is not a regular file.\n"},
        {"link to an endless device", [&] { symlink("/dev/zero", (dir / "quorvane.ini").c_str()); },
         dir / "quorvane.ini" + " is not a regular file.\n"},
        {"larger than any settings file",
         [&] {
             WriteFile(dir / "quorvane.ini", "Computer=Oric1\n");
             // Grows the valid one-line file to 2 MiB (2 << 20) of mostly zero bytes. Its
             // beginning would still parse, so the refusal can only come from the size.
             std::filesystem::resize_file(dir / "quorvane.ini", 2 << 20);
         },
         dir / "quorvane.ini" + " is too large.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row puts something of a different kind under the same name. For the symbolic link
        // this removes the link itself and leaves /dev/zero alone.
        std::filesystem::remove_all(dir / "quorvane.ini");
        c.make();
        const auto r = RunInChild([&] {
            // Should the read block on the FIFO or keep reading the device, the signal ends the
            // child after ten seconds, and the test fails instead of hanging.
            alarm(10);
            const char* env[] = {oricDir.c_str(), nullptr};
            ReadSettingsFile(env);
        });
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, c.output);
    }
}

TEST(SettingsStream, ArbitraryBytesNeverFail) {
    // NUL bytes, lone CRs and a line of nothing but spaces.
    const char bytes[] = "Computer=Oric1\0junk\n\r\r\n      \n01=\0\n";
    // The length comes from sizeof less the final terminator, because strlen would stop at the
    // first embedded NUL. The array is const, but the stream is opened for reading only, so the
    // cast leads to no write.
    FILE* f = fmemopen(const_cast<char*>(bytes), sizeof bytes - 1, "rb");
    ASSERT_NE(f, nullptr);
    // There is no fixture here, so the defaults are set by hand.
    Settings = SettingsRecord{};
    ReadSettingsStream(f);
    std::fclose(f);
    // The NUL ends the text of the first line: Computer=Oric1 counts and the junk after it is
    // dropped.
    EXPECT_EQ(Settings.RomType, RomKind::Oric1);
    EXPECT_STREQ(Settings.MenuTexts[1], "");
}

// The usage text as the program prints it; the cases below check what comes before it.
const std::string& Usage() {
    // Captured at the first call and kept. Later calls return the same string, so positions found
    // in one call can be used with the next.
    static const std::string text = media_test::CaptureStdout(PrintUsageText);
    return text;
}

// Provides two small disk images and a text file that is no image. Parsing mounts images into the
// global drive slots, so TearDown resets the configuration to close them before the folder goes
// away.
class CommandLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetConfiguration();
        WriteFile(dir / "a.dsk", DiskHeader());
        WriteFile(dir / "b.dsk", DiskHeader());
        WriteFile(dir / "text.txt", "Hello, world! Not a disk.");
    }
    void TearDown() override { ResetConfiguration(); }

    // Builds a 256-byte header: 8 bytes of signature, 12 bytes of counts and 236 zeros. The counts
    // are 32-bit numbers with the low byte first, beginning with 2 sides and 80 tracks, which
    // DiskImagesGoToDrivesInOrder reads back.
    static std::string DiskHeader() {
        std::string h = "MFM_DISK";
        const char counts[12] = {2, 0, 0, 0, 80, 0, 0, 0, 1, 0, 0, 0};
        h.append(counts, sizeof counts);
        h.append(236, '\0');
        return h;
    }

    // The arguments outlive the parse, as a program's own do: options may point into them.
    void Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "quorvane");
        // Moved into the member before any pointer is taken, since the pointers below have to
        // refer to the strings that stay. The next Parse replaces them, so reset the options
        // before parsing again.
        arguments = std::move(args);
        std::vector<const char*> argv;
        for (const auto& a : arguments) argv.push_back(a.c_str());
        // Laid out as main receives it: a null pointer ends the list but is not included in the
        // count.
        argv.push_back(nullptr);
        ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    }

    // For arguments that end the program. The child has its own memory, so the parse leaves the
    // settings of the test process as they were.
    media_test::ChildResult ParseInChild(std::vector<std::string> args) {
        return RunInChild([&] { Parse(args); });
    }

    TempDir dir;
    std::vector<std::string> arguments;
};

TEST_F(CommandLineTest, Options) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::function<void()> check;
    } cases[] = {
        {"-s 10",
         {"-s", "10"},
         [] {
             // The speed is a percentage of 20000 cycles, so 10 gives 2000. Ten is also the lowest
             // value accepted; FatalArguments shows 9 being refused. The percentage does not build
             // on an earlier -s: 50 followed by 200 gives 40000, not the 20000 that compounding
             // would.
             EXPECT_EQ(Settings.CyclesPerFrame, 2000u);
             EXPECT_EQ(Settings.NominalCyclesPerFrame, 2000u);
         }},
        {"-s 150", {"-s", "150"}, [] { EXPECT_EQ(Settings.CyclesPerFrame, 30000u); }},
        {"a later -s wins", {"-s", "50", "-s", "200"}, [] { EXPECT_EQ(Settings.CyclesPerFrame, 40000u); }},
        {"-s reads the leading digits", {"-s", "25x"}, [] { EXPECT_EQ(Settings.CyclesPerFrame, 5000u); }},
        {"-T takes an address and does nothing",
         {"-T", "0C00"},
         [] {
             EXPECT_EQ(Settings.CyclesPerFrame, 20000u);
             // No drive is in use, so 0C00 was consumed as the option's value and not taken for
             // the name of a disk image.
             EXPECT_EQ(Settings.DriveCount, 0);
         }},
        {"-r", {"-r"}, [] { EXPECT_TRUE(Settings.RestoreFromDump); }},
        {"-m", {"-m"}, [] { EXPECT_TRUE(Settings.Monochrome); }},
        {"-q", {"-q"}, [] { EXPECT_TRUE(Settings.CubeMode); }},
        {"-1", {"-1"}, [] { EXPECT_EQ(Settings.RomType, RomKind::Oric1); }},
        {"-1 then -a", {"-1", "-a"}, [] { EXPECT_EQ(Settings.RomType, RomKind::Atmos); }},
        {"-t",
         {"-t"},
         [] {
             EXPECT_TRUE(Settings.Telestrat);
             EXPECT_TRUE(Settings.DiskControllerPresent);
         }},
        {"-t then -1 is an Oric-1 with a Microdisc",
         {"-t", "-1"},
         [] {
             // Here -1 leaves Telestrat mode, but the controller that -t switched on stays, so the
             // result is an Oric-1 with a disk controller. The order of the options matters.
             EXPECT_FALSE(Settings.Telestrat);
             EXPECT_EQ(Settings.RomType, RomKind::Oric1);
             EXPECT_TRUE(Settings.DiskControllerPresent);
             EXPECT_FALSE(Settings.Jasmin);
         }},
        {"-t then -a",
         {"-t", "-a"},
         [] {
             EXPECT_FALSE(Settings.Telestrat);
             EXPECT_TRUE(Settings.DiskControllerPresent);
         }},
        {"-j",
         {"-j"},
         [] {
             // Unlike DiskController=Jasmin in the file, the option sets both flags at once.
             EXPECT_TRUE(Settings.Jasmin);
             EXPECT_TRUE(Settings.DiskControllerPresent);
         }},
        {"-j then -d",
         {"-j", "-d"},
         [] {
             // The two controllers exclude each other: -d withdraws the Jasmin and keeps a
             // controller present.
             EXPECT_FALSE(Settings.Jasmin);
             EXPECT_TRUE(Settings.DiskControllerPresent);
         }},
        {"-t then -d", {"-t", "-d"}, [] { EXPECT_FALSE(Settings.Telestrat); }},
        {"host options",
         {"--headless", "--warp", "--events", "e.txt", "--wav", "out.wav", "--tape", "t.tap", "--monitor",
          "--monitor-commands", "m.txt", "--monitor-output", "m.out"},
         [] {
             EXPECT_TRUE(HostOptions.Headless);
             EXPECT_TRUE(HostOptions.Warp);
             EXPECT_STREQ(HostOptions.EventsFile, "e.txt");
             EXPECT_STREQ(HostOptions.WavFile, "out.wav");
             EXPECT_STREQ(HostOptions.TapeFile, "t.tap");
             EXPECT_TRUE(HostOptions.Monitor);
             EXPECT_STREQ(HostOptions.MonitorCommands, "m.txt");
             EXPECT_STREQ(HostOptions.MonitorOutput, "m.out");
             // Guards against a value such as t.tap or m.out being counted as a disk image as
             // well.
             EXPECT_EQ(Settings.DriveCount, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConfiguration();
        Parse(c.args);
        c.check();
    }
}

TEST_F(CommandLineTest, DiskImagesGoToDrivesInOrder) {
    // Both drives are switched off first, to show that an image on the command line is mounted
    // whatever the setting says.
    Settings.Drive[0] = Settings.Drive[1] = false;
    // The -m in between takes no drive: the second image still goes to drive 1.
    Parse({dir / "b.dsk", "-m", dir / "a.dsk"});
    EXPECT_EQ(Settings.DriveCount, 2);
    EXPECT_TRUE(Settings.DiskControllerPresent);
    EXPECT_EQ(std::string(DriveSlots[0].Name), dir / "b.dsk");
    EXPECT_EQ(std::string(DriveSlots[1].Name), dir / "a.dsk");
    EXPECT_EQ(DriveSlots[0].Sides, 2u);
    EXPECT_EQ(DriveSlots[0].Tracks, 80u);
    EXPECT_EQ(DriveSlots[2].File, nullptr);
}

TEST_F(CommandLineTest, FatalArguments) {
    const std::string disk = dir / "a.dsk";
    const std::string text = dir / "text.txt";
    const std::string rom = dir / "basic.rom";
    std::string romBytes(0x4000, '\0');
    // Puts 0xF88F, low byte first, where the 6502 looks for its reset address: offset 0x3FFC of a
    // 16 KB ROM placed at 0xC000 is 0xFFFC. The address itself lies inside the ROM.
    romBytes[0x3FFC] = '\x8F';
    romBytes[0x3FFD] = '\xF8';
    WriteFile(rom, romBytes);
    const std::string tape = dir / "game.tap";
    // The length 5 is given because the last byte is a NUL, which the string would otherwise lose.
    WriteFile(tape, std::string("\x16\x16\x16\x24\x00", 5));
    const std::string dump = dir / "game.sav";
    // Exactly as long as a snapshot, but filled with zeros, so no byte in it marks the file as
    // one.
    WriteFile(dump, std::string(SnapshotFileSize, '\0'));
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {"-s 9", {"-s", "9"}, "Speed index of 9 % ?? You must be joking...\n"},
        {"-s 0", {"-s", "0"}, "Speed index of 0 % ?? You must be joking...\n"},
        {"-s 009", {"-s", "009"}, "Speed index of 9 % ?? You must be joking...\n"},
        {"-s non-numeric", {"-s", "fast"}, Usage()},
        {"-s at the end", {"-s"}, Usage()},
        {"-s too large for a frame", {"-s", "99999999999999999999"}, Usage()},
        {"-T non-numeric", {"-T", "C000"}, Usage()},
        {"-T at the end", {"-T"}, Usage()},
        {"missing disk image", {dir / "none.dsk"}, "Disk image " + dir / "none.dsk" + " not found\n"},
        {"unknown dash option that names no file", {"-x"}, std::string("Unknown option -x\n") + Usage()},
        {"a FIFO as disk image", {dir / "fifo"}, dir / "fifo" + " is not a disk image\n"},
        {"a name with terminal escapes",
         {"\x1b]0;x\x07"},
         std::string("Disk image \\x1b]0;x\\x07 not found\n")},
        {"neither tape, disk image nor snapshot",
         {text},
         text + ": not a tape, a recording of one or a disk image, nor a snapshot\n"},
        {"a ROM image the settings do not name",
         {rom},
         rom + ": a ROM image; quorvane.ini names the firmware (AtmosRom=, Oric1Rom=, MicrodiscEprom=, "
               "JasminEprom=, Bank1= to Bank7=)\n"},
        {"two tapes", {tape, tape}, tape + ": one tape at a time (" + tape + " is given)\n"},
        {"two snapshots", {dump, dump}, dump + ": one snapshot at a time (" + dump + " is given)\n"},
        {"a fifth disk image",
         {disk, dir / "b.dsk", dir / "c.dsk", dir / "d.dsk", disk},
         "No drive left for " + disk + "\n"},
        {"a disk image that cannot be read",
         {dir / "private.dsk"},
         geteuid() == 0 ? std::string()
                        : "Disk image " + dir / "private.dsk" + " is not accessible (permission denied)\n"},
        {"a disk image of a name too long for a drive",
         {dir / std::string(260, 'n')},
         "Disk image " + (dir / std::string(260, 'n')).substr(0, 200) +
             "...: a name of more than 255 bytes cannot be mounted\n"},
        {"unknown long option", {"--fast"}, std::string("Unknown option --fast\n") + Usage()},
        {"--events without a file", {"--events"}, Usage()},
        {"--wav without a file", {"--wav"}, Usage()},
        {"--autotype without a text", {"--autotype"}, Usage()},
        {"--tape without a file", {"--tape"}, Usage()},
    };
    // The table above holds only paths. The files behind them have to exist before the loop
    // starts, except for those a row expects to be missing.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const char* copy : {"c.dsk", "d.dsk", "private.dsk"}) std::filesystem::copy_file(disk, dir / copy);
    // With no permission bits an ordinary user cannot read the file. Root still can, which is why
    // that row has an empty expected output and is skipped below.
    chmod((dir / "private.dsk").c_str(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.output.empty()) continue; // a superuser reads any file
        const auto r = ParseInChild(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // The whole output is compared, so a second message or a missing usage text fails as well.
        EXPECT_EQ(r.output, c.output);
    }
}

TEST_F(CommandLineTest, HelpPrintsTheUsageAndSucceeds) {
    // The second list puts an unknown option after --help. Parsing has to stop at --help: going on
    // to -x would add an error line and exit with 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-m", "--help", "-x"}}) {
        const auto r = ParseInChild(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, Usage());
    }
}

// What a new user reads: a usage line that names tapes and snapshots, each option the command
// line takes (no word of VGA or LCD, which this host has nothing of), the keys, all within 80
// columns; and the version.
TEST_F(CommandLineTest, UsageTellsTheOptionsAndTheKeys) {
    EXPECT_EQ(Usage().substr(0, Usage().find('\n')),
              "Usage : quorvane [options] [disk_image]... [tape | snapshot]");
    // The newline and two spaces put in front make the search match only at the start of an
    // option's own line. The space after "--monitor" keeps --monitor-commands from passing for it.
    for (const char* option :
         {"-1, -a, -t", "-d, -j", "-s N", "-r ", "-m ", "-q ", "--tape FILE", "--autotype TEXT", "--headless",
          "--warp", "--events FILE", "--wav FILE", "--monitor ", "--monitor-commands FILE",
          "--monitor-output FILE", "--help", "--version"})
        EXPECT_NE(Usage().find(std::string("\n  ") + option), std::string::npos) << option;
    for (const char* key : {"F1 menu", "F2 sound", "F4 speed", "F5 normal speed", "F6 Jasmin boot", "F7 warm",
                            "F8 cold", "F9 snapshot", "F10 quit", "F11", "F12", "Alt+Return"})
        EXPECT_NE(Usage().find(key), std::string::npos) << key;
    for (const char* gone : {"VGA", "LCD", "joking"})
        EXPECT_EQ(Usage().find(gone), std::string::npos) << gone;
    size_t start = 0;
    // Walks the text from one line end to the next. The difference end - start leaves out the
    // newline, so a line of exactly 80 characters passes.
    for (size_t end; (end = Usage().find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << Usage().substr(start, end - start);
    const auto r = ParseInChild({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, std::string("quorvane ") + QUORVANE_VERSION + "\n");
}

TEST_F(CommandLineTest, FourDiskImagesFit) {
    // One image may be mounted in several drives at once. Four is the limit: FatalArguments has
    // the fifth refused with "No drive left".
    const std::string disk = dir / "a.dsk";
    Parse({disk, disk, disk, disk});
    EXPECT_EQ(Settings.DriveCount, 4);
    for (const auto& slot : DriveSlots) EXPECT_NE(slot.File, nullptr);
}

// The completion steps with small image files standing in for the firmware.
class CompletionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetConfiguration();
        // MemoryImage is global and would keep the firmware of an earlier case. Once it is zeroed,
        // a letter found in it must have been loaded by the case that is running.
        std::memset(MemoryImage, 0, sizeof MemoryImage);
        std::memset(BankIsRom, 0, sizeof BankIsRom);
        std::memset(IoReadHandlers, 0, sizeof IoReadHandlers);
        // Each image is filled with a character of its own, so a single byte of memory tells which
        // file was loaded there.
        WriteFile(dir / "atmos.rom", std::string(16384, 'A'));
        WriteFile(dir / "oric1.rom", std::string(16384, '1'));
        WriteFile(dir / "micro.rom", std::string(8192, 'M'));
        WriteFile(dir / "jasmin.rom", std::string(2048, 'J'));
        WriteFile(dir / "bank7.rom", std::string(16384, '7'));
        Set(Settings.AtmosRom, dir / "atmos.rom");
        Set(Settings.Oric1Rom, dir / "oric1.rom");
        Set(Settings.MicrodiscEprom, dir / "micro.rom");
        Set(Settings.JasminEprom, dir / "jasmin.rom");
        Set(Settings.Bank[7], dir / "bank7.rom");
    }
    void TearDown() override { ResetConfiguration(); }

    // Takes the array by reference with its exact size, so a field of another length, such as
    // SerialPort, does not compile here. A value that is too long is cut and still terminated.
    static void Set(char (&field)[FileNameSize], const std::string& value) {
        std::snprintf(field, FileNameSize, "%s", value.c_str());
    }

    TempDir dir;
    // Has to be declared after dir: members are built in this order and the path comes from dir.
    // The snapshot named Dump is looked up in the current folder, so tests that restore depend on
    // this.
    media_test::WorkingDir cwd{dir.path()};
};

TEST_F(CompletionTest, ImpliedSettings) {
    const struct {
        const char* name;
        std::function<void()> set;
        std::function<void()> check;
    } cases[] = {
        {"plain Atmos", [] {},
         [] {
             EXPECT_FALSE(Settings.DiskControllerPresent);
             EXPECT_EQ(MemoryImage[RomSlot], 'A');
             EXPECT_EQ(RomThreshold, 0xC000u);
         }},
        {"Oric-1", [] { Settings.RomType = RomKind::Oric1; }, [] { EXPECT_EQ(MemoryImage[RomSlot], '1'); }},
        {"Telestrat forces the Microdisc and the serial controller",
         [] {
             Settings.Telestrat = true;
             Settings.Jasmin = true;
         },
         [] {
             EXPECT_TRUE(Settings.DiskControllerPresent);
             EXPECT_FALSE(Settings.Jasmin);
             EXPECT_TRUE(Settings.AsynchronousController);
             EXPECT_TRUE(BankIsRom[7]);
             // Bank n starts at 0xC000 + n * 0x4000, so bank 7 starts at 0x28000.
             EXPECT_EQ(MemoryImage[0xC000 + 7 * 0x4000], '7');
             // The Microdisc EPROM is named in the settings, but a Telestrat does not load it: the
             // slot is still zero from SetUp.
             EXPECT_EQ(MemoryImage[EpromSlot + 0x3FFF], 0);
         }},
        {"Jasmin implies a controller", [] { Settings.Jasmin = true; },
         [] {
             EXPECT_TRUE(Settings.DiskControllerPresent);
             // The 2 KB image ends at the top of the address space: 0x10000 - 0x800 = 0xF800. In
             // the 16 KB slot its last byte is therefore at offset 0x3FFF.
             EXPECT_EQ(EpromBase, 0xF800u);
             EXPECT_EQ(MemoryImage[EpromSlot + 0x3FFF], 'J');
             EXPECT_EQ(MemoryImage[RomSlot], 'A');
         }},
        {"Microdisc loads its EPROM and the ROM", [] { Settings.DiskControllerPresent = true; },
         [] {
             // With 8 KB the base is 0x10000 - 0x2000 = 0xE000, which is offset 0x2000 in a slot
             // that starts at 0xC000. The ROM threshold moves from 0xC000 to the same address.
             EXPECT_EQ(EpromBase, 0xE000u);
             EXPECT_EQ(RomThreshold, 0xE000u);
             EXPECT_EQ(MemoryImage[EpromSlot + 0x2000], 'M');
             EXPECT_EQ(MemoryImage[RomSlot], 'A');
         }},
        {"Joystick turns the Telestrat joystick port off",
         [] { Settings.Joystick = Settings.JoystickPort = true; },
         [] {
             // When both are asked for, the joystick interface wins and the Telestrat port gives
             // way.
             EXPECT_TRUE(Settings.Joystick);
             EXPECT_FALSE(Settings.JoystickPort);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand because GoogleTest runs it once per test, not once per row.
        // ResetConfiguration alone would not do: memory, bank flags, handlers and firmware names
        // have to start afresh too.
        SetUp();
        c.set();
        // False means that no snapshot was restored; RestoreReadsTheDumpAfterTheRom has the true
        // case.
        EXPECT_FALSE(CompleteConfiguration());
        c.check();
        // SetUp zeroed the handler table, so finding ViaRead shows that completion installed the
        // handlers in this run.
        EXPECT_EQ(IoReadHandlers[0], ViaRead);
    }
}

TEST_F(CompletionTest, PrinterOutputIsOpened) {
    Settings.Printer = true;
    Set(Settings.PrinterOutput, dir / "printer.txt");
    CompleteConfiguration();
    ASSERT_NE(PrinterOutputFile, nullptr);
    // The file exists as soon as the configuration is complete, before anything has been printed.
    EXPECT_TRUE(std::filesystem::exists(dir / "printer.txt"));
}

TEST_F(CompletionTest, RestoreReadsTheDumpAfterTheRom) {
    // A snapshot in miniature: the RAM part filled with 0x5A, then the state area, whose first
    // byte is set to 0x42 so that the border between the two parts can be checked.
    std::string dump(SnapshotRamSize, '\x5A');
    dump += std::string(SnapshotAreaSize, '\0');
    dump[SnapshotRamSize] = 0x42;
    WriteFile(dir / "Dump", dump);
    Settings.RestoreFromDump = true;
    EXPECT_TRUE(CompleteConfiguration());
    EXPECT_EQ(MemoryImage[0x1234], 0x5A);
    EXPECT_EQ(SnapshotArea[0], 0x42);
    // The ROM slot still holds the ROM file's content, so restoring did not replace it with bytes
    // from the snapshot.
    EXPECT_EQ(MemoryImage[RomSlot], 'A');
}

// Several rows break two things at once, and the message shows which step came first. Taken
// together they give the order: printer and serial port before the ROM, the EPROM before the ROM,
// and the ROM before the snapshot.
TEST_F(CompletionTest, FatalStepsInOrder) {
    const std::string missing = dir / "missing.rom";
    const std::string badPrinter = dir / "no/such/folder/printer.txt";
    const char* const romHint = "(Please check your quorvane.ini file)\n";
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The expected texts are built here, while AtmosRom still has the name from SetUp. They stay
    // right in the loop because SetUp gives it the same path again for each row.
    const struct {
        const char* name;
        std::function<void()> set;
        std::string output;
    } cases[] = {
        {"printer before ROM",
         [&] {
             Settings.Printer = true;
             Set(Settings.PrinterOutput, badPrinter);
             Set(Settings.AtmosRom, missing);
         },
         "Can't open printer output " + badPrinter + "\n(Please check it or modify quorvane.ini)\n"},
        {"printer output naming the ROM, which opening would empty",
         [&] {
             Settings.Printer = true;
             // Opening an output for writing would empty the file it names, so the clash has to be
             // found before the open.
             Set(Settings.PrinterOutput, Settings.AtmosRom);
         },
         "Can't open printer output " + std::string(Settings.AtmosRom) + "\n(it is AtmosRom " +
             std::string(Settings.AtmosRom) + ")\n(Please check it or modify quorvane.ini)\n"},
        {"a FIFO as printer output, which would wait for a reader",
         [&] {
             Settings.Printer = true;
             Set(Settings.PrinterOutput, fifo);
         },
         "Can't open printer output " + fifo +
             "\n(it is not a regular file)\n(Please check it or modify quorvane.ini)\n"},
        {"a serial port naming the ROM, to which sending would append",
         [&] {
             Settings.SerialEnabled = true;
             std::snprintf(Settings.SerialPort, SerialNameSize, "%s", (dir / "atmos.rom").c_str());
         },
         "Can't open communication port " + std::string(Settings.AtmosRom) + "\n(it is AtmosRom " +
             std::string(Settings.AtmosRom) + ")\n(Please check it or modify quorvane.ini)\n"},
        {"serial before ROM",
         [&] {
             Settings.SerialEnabled = true;
             // The ROM is missing as well, but only the serial port may be reported.
             std::snprintf(Settings.SerialPort, SerialNameSize, "/dev/no-such-serial");
             Set(Settings.AtmosRom, missing);
         },
         "Can't open communication port /dev/no-such-serial\n(Please check it or modify quorvane.ini)\n"},
        {"ROM before snapshot",
         [&] {
             Settings.RestoreFromDump = true;
             Set(Settings.AtmosRom, missing);
         },
         "Rom " + missing + " not found\n" + romHint},
        {"missing snapshot", [] { Settings.RestoreFromDump = true; },
         "Dump file Dump does not exist in " + std::filesystem::current_path().string() +
             " (F9 saves one there)\n"},
        {"EPROM before ROM",
         [&] {
             Settings.DiskControllerPresent = true;
             Set(Settings.MicrodiscEprom, missing);
             Set(Settings.AtmosRom, missing);
         },
         "Eprom " + missing + " not found\n" + romHint},
        {"empty ROM names", [] { Settings.AtmosRom[0] = '\0'; },
         std::string("The Atmos needs its ROM: add AtmosRom= to quorvane.ini\n") + romHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.set();
        // Read after the row's changes, so that it is the ROM this row names. Compared again after
        // the child has ended, it shows that a refused output left the ROM file untouched.
        const std::string rom = media_test::ReadFile(Settings.AtmosRom);
        const auto r = RunInChild([] {
            // Opening a FIFO for writing waits for a reader; the alarm ends the child if
            // completion ever gets that far.
            alarm(10);
            CompleteConfiguration();
        });
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(media_test::ReadFile(Settings.AtmosRom), rom);
    }
}

TEST_F(CompletionTest, ReadCommandLineFromSettingsFile) {
    WriteFile(dir / "quorvane.ini", "Computer=Oric1\nOric1Rom=" + dir / "oric1.rom" + "\nClock=1.5\n");
    const std::string oric = "ORIC=" + dir.path() + "/";
    const char* env[] = {oric.c_str(), nullptr};
    ReadSettingsFile(env);
    // The count passed below is 2, because the closing null pointer is not an argument.
    const char* argv[] = {"quorvane", "-m", nullptr};
    // Parses the options and then completes the configuration in the same call, which is why the
    // ROM is already in memory on the next line.
    EXPECT_FALSE(ReadCommandLine(2, argv));
    EXPECT_EQ(MemoryImage[RomSlot + 0x3FFF], '1');
    // Clock=1.5 from the file gives 1.5 * 20000 = 30000, and a command line without -s leaves it
    // alone.
    EXPECT_EQ(Settings.CyclesPerFrame, 30000u);
    EXPECT_TRUE(Settings.Monochrome);
}

TEST(WindowSettingsKeys, WindowScaleAndFullScreen) {
    // The field taken tells whether the line's key was recognised, not whether its value was
    // accepted: WindowScale=17 is taken, yet the scale stays at the default 3.
    struct Case {
        const char* line;
        bool taken;
        int scale;
        bool fullScreen;
    };
    // The scale must be a whole number from the accepted range: 16 passes, 0 and 17 do not. Unlike
    // Clock= and -s, trailing characters spoil it, so 2x is refused rather than read as 2.
    // FullScreen follows the yes/no rule, where an empty value means yes, and keys have to match
    // in case.
    const Case cases[] = {
        {"WindowScale=4", true, 4, false},
        {"WindowScale=16", true, 16, false},
        {"WindowScale=17", true, 3, false},
        {"WindowScale=0", true, 3, false},
        {"WindowScale=", true, 3, false},
        {"WindowScale=2x", true, 3, false},
        {"WindowScale=99999999999", true, 3, false},
        {"FullScreen=yes", true, 3, true},
        {"FullScreen=", true, 3, true},
        {"FullScreen=No", true, 3, false},
        {"fullscreen=yes", false, 3, false},
        {"Clock=1", false, 3, false},
    };
    for (const Case& c : cases) {
        // Starting from the defaults lets a refused value be told from one left over by the row
        // before.
        Settings = SettingsRecord{};
        EXPECT_EQ(ReadWindowSetting(c.line), c.taken) << c.line;
        EXPECT_EQ(Settings.WindowScale, c.scale) << c.line;
        EXPECT_EQ(Settings.FullScreen, c.fullScreen) << c.line;
    }
    // No fixture tidies up after this test, so the last row's values are removed here for whatever
    // test runs next.
    Settings = SettingsRecord{};
}

} // namespace
