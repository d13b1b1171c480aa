// Every writer of the toolkit meeting a host that refuses it, one table of (writer x failing
// call): the file system full (a small tmpfs mounted by the test, as root; otherwise a file size
// limit), and write, fsync, rename or close failing from their first call on a file of the
// writer's folder (the failing_calls library, preloaded). In every cell the writer must
//   - leave each earlier good file either as it was or as the complete new file (the one the
//     same run makes when nothing fails), and no temporary file behind (a video recording keeps
//     what it recorded, and says where: it cannot be made again);
//   - say so when it did not write: its own message, once;
//   - end as its program does elsewhere (quorvane runs on: the machine answers after the
//     failure; the editor, lopfile and oricmedia exit with their failure status);
// and a writer that replaces a whole file must sync it and take the name by a rename.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string MediaDir() {
    const char* env = std::getenv("ORIC_MEDIA");
    const std::string dir = env && *env ? env : ORIC_MEDIA_DEFAULT;
    return fs::is_directory(dir + "/roms") ? dir : std::string();
}

// The ways a host refuses a writer.
enum class Failure { FullFileSystem, Write, Fsync, Rename, Close };

const char* FailureName(Failure f) {
    switch (f) {
    case Failure::FullFileSystem: return "full file system";
    case Failure::Write: return "write";
    case Failure::Fsync: return "fsync";
    case Failure::Rename: return "rename";
    case Failure::Close: return "close";
    }
    return "";
}

// The shim's name for a failing call.
const char* ShimCall(Failure f) {
    switch (f) {
    case Failure::Write: return "write";
    case Failure::Fsync: return "fsync";
    case Failure::Rename: return "rename";
    case Failure::Close: return "close";
    case Failure::FullFileSystem: break;
    }
    return "";
}

struct Outcome {
    int status = -1;       // exit status, -1 when killed
    std::string output;    // standard output and error together
    bool injected = false; // the shim made a call on a file (not a folder) fail
};

// A writer: the folder it writes in (`work`, where calls fail), a folder beside it for what must
// not fail (the settings, the machine's final Dump), the command, and the checks of its own.
struct Writer {
    const char* name;
    // Puts the earlier good files into work (their names are the files to protect).
    std::function<void(const std::string& work, const std::string& side)> prepare;
    std::function<std::vector<std::string>(const std::string& work, const std::string& side)> command;
    std::vector<std::string> protect; // files of work that hold an earlier good file
    std::vector<std::string> outputs; // files of work the run makes from nothing (may be cut on failure)
    std::string message;              // what the writer says when it could not write
    std::vector<int> failedStatuses;  // its exit status then (1 for an output refused at start-up)
    // Whole-file replacers sync the new file and take the name by a rename.
    bool replacesWholeFiles;
    // For quorvane: the final Dump (in side) shows the machine still answering.
    bool machineAnswers;
    // What else must hold of the work folder afterwards, failure or not, and of what was said.
    std::function<void(const std::string& work, const std::string& output)> check = [](const std::string&,
                                                                                       const std::string&) {};
    // The line of a writer refused before it began, where message is a failure on its way.
    std::string refusal = "";
};

const std::string Sync = "\x16\x16\x16";

// quorvane headless and in warp with an events file, its settings and final Dump beside work.
std::vector<std::string> Quorvane(const std::string& side, const std::string& events,
                                  std::vector<std::string> more = {}) {
    WriteFile(side + "/e", events);
    std::vector<std::string> args = {QUORVANE_BINARY, "--headless", "--warp", "--events", side + "/e"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string Settings(const std::string& side, const std::string& more = "") {
    const std::string media = MediaDir();
    return "AtmosRom=" + media + "/roms/basic11b.rom\nMicrodiscEprom=" + media +
           "/roms/microdis.rom\nDumpFile=" + side + "/Dump\n" + more;
}

// The machine answers a PRINT typed after the writer's work: it runs on.
const char* const Alive = "type PRINT \"ALI\"+\"VE\"\\n\n";

std::vector<Writer> Writers() {
    std::vector<Writer> w;
    w.push_back({"fast-mode CSAVE",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/PROG", "the earlier program");
                     WriteFile(work + "/quorvane.ini", Settings(side));
                 },
                 [](const std::string&, const std::string& side) {
                     return Quorvane(side,
                                     std::string("150 type 10 REM\\n\n250 type CSAVE\"PROG\"\\n\n450 ") +
                                         Alive + "550 dump\n");
                 },
                 {"PROG"},
                 {},
                 "CSAVE \"PROG\" was not saved",
                 {0},
                 true,
                 true});
    w.push_back({"signal-mode recording",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/________", "an earlier tape");
                     WriteFile(work + "/quorvane.ini", Settings(side));
                 },
                 [](const std::string&, const std::string& side) {
                     return Quorvane(side,
                                     std::string("150 tape signal\n160 tape record\n170 type 10 REM\\n\n"
                                                 "250 type CSAVE\"P\"\\n\n900 tape record\n950 ") +
                                         Alive + "1050 dump\n");
                 },
                 {"________"},
                 {"_______1"},
                 "Tape _______1: a write was refused",
                 {0},
                 false,
                 true});
    w.push_back(
        {"printer output",
         [](const std::string& work, const std::string& side) {
             WriteFile(work + "/out.txt", "earlier print-out\r\n");
             WriteFile(work + "/quorvane.ini", Settings(side, "Printer=yes\nPrinterOutput=out.txt\n"));
         },
         [](const std::string&, const std::string& side) {
             // F1, Down to the printer, Return switches it on, F1; then 200 lines printed.
             std::string events = "100 tap F1\n";
             for (int i = 0; i < 16; ++i) events += std::to_string(110 + 6 * i) + " tap DOWN\n";
             events += "220 tap RETURN\n235 tap F1\n300 type FOR I=1 TO 200:LPRINT \"ABCDEFGHIJKLMNOPQRST"
                       "UVWXYZ\":NEXT\\n\n";
             return Quorvane(side, events + "1400 " + Alive + "1500 dump\n");
         },
         {},
         {"out.txt"},
         "Printer output out.txt: ",
         {0},
         false,
         true,
         [](const std::string& work, const std::string&) {
             // Print-outs go after what the file holds: the earlier one stays whole.
             EXPECT_EQ(ReadFile(work + "/out.txt").rfind("earlier print-out\r\n", 0), 0u);
         }});
    w.push_back({"WAV recording",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/quorvane.ini", Settings(side));
                 },
                 [](const std::string& work, const std::string& side) {
                     return Quorvane(side,
                                     std::string("150 type SOUND 1,100,15\\n\n300 ") + Alive + "400 dump\n",
                                     {"--wav", work + "/rec.wav"});
                 },
                 {},
                 {"rec.wav"},
                 "WAV ",
                 {0, 1},
                 false,
                 true,
                 [](const std::string& work, const std::string&) {
                     // A recording stopped early is still a WAV file up to what its header counts.
                     const std::string wav = ReadFile(work + "/rec.wav");
                     if (wav.empty()) return;
                     ASSERT_GE(wav.size(), 44u);
                     EXPECT_EQ(wav.substr(0, 4), "RIFF");
                     const uint32_t data = static_cast<uint8_t>(wav[40]) |
                                           static_cast<uint8_t>(wav[41]) << 8 |
                                           static_cast<uint8_t>(wav[42]) << 16 |
                                           static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24;
                     EXPECT_LE(data, wav.size() - 44);
                 }});
    w.push_back({"screenshot",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/Screen1.bmp", "an earlier screenshot");
                     WriteFile(work + "/quorvane.ini", Settings(side));
                 },
                 [](const std::string&, const std::string& side) {
                     return Quorvane(side, std::string("150 screenshot\n200 ") + Alive + "300 dump\n");
                 },
                 {"Screen1.bmp"},
                 {"Screen2.bmp"},
                 "Screenshot Screen2.bmp not written",
                 {0},
                 false,
                 true});
    w.push_back({"PNG screenshot (F12)",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/Screen1.png", "an earlier screenshot");
                     WriteFile(work + "/quorvane.ini", Settings(side));
                 },
                 [](const std::string&, const std::string& side) {
                     return Quorvane(side, std::string("150 tap F12\n200 ") + Alive + "300 dump\n");
                 },
                 {"Screen1.png"},
                 {"Screen2.png"},
                 "Screenshot Screen2.png not written",
                 {0},
                 false,
                 true});
    // A recording of the whole run replaces an earlier file of its name once it is complete; one
    // that fails on its way keeps what it recorded under its temporary name and says where. A
    // numbered one (F3) never replaces a file and is written under its own name; it is finished
    // when the run ends (a second F3 after a refused start would be a second try).
    w.push_back(
        {"video recording of the run",
         [](const std::string& work, const std::string& side) {
             WriteFile(work + "/run.mp4", "an earlier video");
             WriteFile(work + "/quorvane.ini", Settings(side, "VideoScale=1\n"));
         },
         [](const std::string& work, const std::string& side) {
             return Quorvane(side, std::string("150 type SOUND 1,100,15\\n\n250 ") + Alive + "350 dump\n",
                             {"--record-video", work + "/run.mp4"});
         },
         {"run.mp4"},
         {"run.mp4.part"},
         "run.mp4 stopped: ",
         {0, 1},
         true,
         true,
         [](const std::string& work, const std::string& output) {
             if (fs::exists(work + "/run.mp4.part")) {
                 EXPECT_EQ(Count(output, "what was recorded is in " + work + "/run.mp4.part"), 1u) << output;
             }
         },
         "Cannot record "});
    w.push_back({"video recording (F3)",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/Video1.mp4", "an earlier video");
                     WriteFile(work + "/quorvane.ini", Settings(side, "VideoScale=1\n"));
                 },
                 [](const std::string&, const std::string& side) {
                     return Quorvane(side, std::string("100 tap F3\n150 type SOUND 1,100,15\\n\n250 ") +
                                               Alive + "350 dump\n");
                 },
                 {"Video1.mp4"},
                 {"Video2.mp4"},
                 "Video Video2.mp4 stopped: ",
                 {0},
                 false,
                 true,
                 [](const std::string& work, const std::string& output) {
                     if (fs::exists(work + "/Video2.mp4") && Count(output, "Video Video2.mp4 stopped: ")) {
                         EXPECT_EQ(Count(output, "what was recorded is in Video2.mp4"), 1u) << output;
                     }
                 },
                 "Cannot record Video2.mp4: "});
    w.push_back({"Dump (F9)",
                 [](const std::string& work, const std::string&) {
                     WriteFile(work + "/Dump", "an earlier snapshot");
                     WriteFile(work + "/quorvane.ini", Settings(work));
                 },
                 [](const std::string&, const std::string& side) {
                     return Quorvane(side, "150 type PRINT 6*7\\n\n250 dump\n300 quit\n");
                 },
                 {"Dump"},
                 {},
                 "Can't write the dump file ",
                 {2},
                 true,
                 false});
    w.push_back({"monitor output",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/quorvane.ini", Settings(side));
                     std::string commands;
                     for (int i = 0; i < 40; ++i) commands += "m 0 FF\n";
                     WriteFile(side + "/cmds", commands + "g\n");
                 },
                 [](const std::string& work, const std::string& side) {
                     return Quorvane(
                         side, std::string("150 ") + Alive + "250 dump\n",
                         {"--monitor-commands", side + "/cmds", "--monitor-output", work + "/out"});
                 },
                 {},
                 {"out"},
                 "Monitor output: a write was refused",
                 {0},
                 false,
                 true});
    w.push_back({"monitor save",
                 [](const std::string& work, const std::string& side) {
                     WriteFile(work + "/snap", "an earlier snapshot");
                     WriteFile(work + "/quorvane.ini", Settings(side));
                     WriteFile(side + "/cmds", "save " + work + "/snap\ng\n");
                 },
                 [](const std::string&, const std::string& side) {
                     return Quorvane(
                         side, std::string("150 ") + Alive + "250 dump\n",
                         {"--monitor-commands", side + "/cmds", "--monitor-output", side + "/out"});
                 },
                 {"snap"},
                 {},
                 "Can't write the dump file ",
                 {0},
                 true,
                 true});
    w.push_back({"disk track write-back",
                 [](const std::string& work, const std::string& side) {
                     fs::copy_file(MediaDir() + "/disks/sedoric40_system.dsk", work + "/d.dsk");
                     fs::permissions(work + "/d.dsk", fs::perms::owner_write, fs::perm_options::add);
                     WriteFile(work + "/quorvane.ini", Settings(side));
                 },
                 [](const std::string& work, const std::string& side) {
                     return Quorvane(side,
                                     std::string("100 type 10 REM\\n\n200 type SAVE\"T\"\\n\n500 ") + Alive +
                                         "600 dump\n",
                                     {"-d", work + "/d.dsk"});
                 },
                 {"d.dsk"},
                 {},
                 "d.dsk: a write was refused",
                 {0},
                 false,
                 true});
    w.push_back({"formatted tracks",
                 [](const std::string& work, const std::string& side) {
                     fs::copy_file(MediaDir() + "/disks/sedoric40_system.dsk", side + "/d.dsk");
                     fs::permissions(side + "/d.dsk", fs::perms::owner_write, fs::perm_options::add);
                     WriteFile(work + "/new.dsk", std::string("MFM_DISK\x01\0\0\0\0\0\0\0\x01\0\0\0", 20));
                     WriteFile(work + "/quorvane.ini", Settings(side, "DriveB=yes\n"));
                 },
                 [](const std::string& work, const std::string& side) {
                     return Quorvane(
                         side,
                         std::string("100 type INIT B,17,40,S\\n\n300 type Y\n1000 type FRESH\\n\n"
                                     "1150 type \\n\n1300 type N\n1450 type N\n1700 ") +
                             Alive + "1800 dump\n",
                         {"-d", side + "/d.dsk", work + "/new.dsk"});
                 },
                 {},
                 {"new.dsk"},
                 "new.dsk: a write was refused",
                 {0},
                 false,
                 true,
                 [](const std::string& work, const std::string&) {
                     EXPECT_EQ(ReadFile(work + "/new.dsk").substr(0, 8), "MFM_DISK") << "still a disk image";
                 }});
    w.push_back({"formatted tracks into an HFE image",
                 [](const std::string& work, const std::string& side) {
                     fs::copy_file(MediaDir() + "/disks/sedoric40_system.dsk", side + "/d.dsk");
                     fs::permissions(side + "/d.dsk", fs::perms::owner_write, fs::perm_options::add);
                     // A disk of 21 tracks: formatting 40 lays the file out anew.
                     const std::string make = std::string(ORICMEDIA_BINARY) + " convert " + MediaDir() +
                                              "/disks/hnefatafl_lite.dsk " + work + "/new.hfe";
                     ASSERT_EQ(std::system(make.c_str()), 0);
                     WriteFile(work + "/quorvane.ini", Settings(side, "DriveB=yes\n"));
                 },
                 [](const std::string& work, const std::string& side) {
                     return Quorvane(
                         side,
                         std::string("100 type INIT B,17,40,S\\n\n300 type Y\n1000 type FRESH\\n\n"
                                     "1150 type \\n\n1300 type N\n1450 type N\n1700 ") +
                             Alive + "1800 dump\n",
                         {"-d", side + "/d.dsk", work + "/new.hfe"});
                 },
                 {},
                 {"new.hfe"},
                 "new.hfe: a write was refused",
                 {0},
                 true,
                 true,
                 [](const std::string& work, const std::string&) {
                     EXPECT_EQ(ReadFile(work + "/new.hfe").substr(0, 8), "HXCPICFE") << "still an HFE image";
                 }});
    // oricmedia's outputs: a recording of a tape (through libsndfile, and as a CSW), and a tape.
    for (const char* out : {"game.wav", "game.csw", "game.tap"}) {
        w.push_back({out,
                     [out](const std::string& work, const std::string&) {
                         WriteFile(work + "/" + out, "an earlier file");
                     },
                     [out](const std::string& work, const std::string&) {
                         const std::string in = std::string(out) == "game.tap"
                                                    ? MediaDir() + "/tapes/edge/ancient_fnt_type01.tap"
                                                    : MediaDir() + "/tapes/linebench.tap";
                         return std::vector<std::string>{ORICMEDIA_BINARY, "convert", in, work + "/" + out};
                     },
                     {out},
                     {},
                     ": cannot be written: ",
                     {3},
                     true,
                     false});
    }
#ifdef EDITOR_BINARY
    const std::string castle = std::string(EDITOR_EXAMPLES) + "/castle.txt";
    w.push_back(
        {"editor map bitmap",
         [](const std::string& work, const std::string&) { WriteFile(work + "/map.bmp", "an earlier map"); },
         [castle](const std::string& work, const std::string&) {
             return std::vector<std::string>{EDITOR_BINARY, "--export-map", castle, work + "/map.bmp"};
         },
         {"map.bmp"},
         {},
         " could not be saved",
         {1},
         true,
         false});
    w.push_back({"editor tile usage",
                 [](const std::string& work, const std::string&) {
                     WriteFile(work + "/usage.txt", "an earlier report");
                 },
                 [castle](const std::string& work, const std::string&) {
                     return std::vector<std::string>{EDITOR_BINARY, "--tile-usage", castle, "--output",
                                                     work + "/usage.txt"};
                 },
                 {"usage.txt"},
                 {},
                 " could not be saved",
                 {1},
                 true,
                 false});
    w.push_back({"editor world and labels",
                 [](const std::string& work, const std::string&) {
                     WriteFile(work + "/w.txt", "an earlier world");
                     WriteFile(work + "/w.txt.lab", "its earlier labels");
                 },
                 [castle](const std::string& work, const std::string&) {
                     return std::vector<std::string>{WORLD_SAVE_PROBE, castle, work + "/w.txt"};
                 },
                 {"w.txt", "w.txt.lab"},
                 {},
                 " could not be saved",
                 {1},
                 true,
                 false});
#endif
    w.push_back(
        {"lopfile",
         [](const std::string& work, const std::string& side) {
             WriteFile(side + "/game.tap", std::string(20, 'h') + std::string(300000, 'd'));
             WriteFile(work + "/game.raw", "an earlier copy");
         },
         [](const std::string& work, const std::string& side) {
             return std::vector<std::string>{LOPFILE_BINARY, side + "/game.tap", "20", work + "/game.raw"};
         },
         {"game.raw"},
         {},
         "Erreur d'\351criture",
         {3},
         true,
         false});
    return w;
}

// A folder under the system's temporary folder, removed with what it holds; as root its work
// folder may be a tmpfs of its own.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "qvfault.XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        fs::create_directory(work());
        fs::create_directory(side());
    }
    ~Scratch() {
        if (mounted_) umount2(work().c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string work() const { return root_ + "/work"; }
    std::string side() const { return root_ + "/side"; }
    // A tmpfs of the given size as the work folder.
    bool MountSmallFileSystem(size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = mount("tmpfs", work().c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted_;
    }

  private:
    std::string root_;
    bool mounted_ = false;
};

// Fills the work folder's file system to the last byte.
void FillUp(const std::string& work) {
    const int fd = open((work + "/.filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    static const std::string block(4096, 'f');
    for (size_t size = 4096; size >= 1; size /= 2)
        while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    close(fd);
}

// Runs args in work with the failure armed; without limit no file size limit.
Outcome RunWriter(const std::vector<std::string>& args, const std::string& work, const std::string& side,
                  Failure failure, bool armed, rlim_t sizeLimit) {
    const std::string log = side + "/failures.log";
    std::remove(log.c_str());
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        if (chdir(work.c_str()) != 0) _exit(126);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("ORIC");
        unsetenv("DISPLAY");
        if (armed && failure != Failure::FullFileSystem) {
            setenv("LD_PRELOAD", FAILING_CALLS_LIBRARY, 1);
            setenv("QV_FAIL_CALL", ShimCall(failure), 1);
            setenv("QV_FAIL_UNDER", work.c_str(), 1);
            setenv("QV_FAIL_LOG", log.c_str(), 1);
            // A sanitizer runtime would want to come first; the library only wraps calls.
            const char* asan = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        }
        if (armed && sizeLimit != RLIM_INFINITY) {
            // A file growing past the limit is refused (EFBIG), as a full disk refuses it.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit = {sizeLimit, sizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        alarm(120);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    Outcome outcome;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        outcome.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    outcome.injected = ReadFile(log).find(std::string(ShimCall(failure)) + " file ") != std::string::npos;
    return outcome;
}

std::map<std::string, std::string> FilesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name == ".filler" || name == "lost+found") continue;
        files[name] = e.is_regular_file() ? ReadFile(e.path().string()) : std::string();
    }
    return files;
}

// What a run leaves when nothing fails: the complete new files.
struct Reference {
    std::map<std::string, std::string> earlier; // the work folder before the run
    std::map<std::string, std::string> after;   // and after it
    Outcome outcome;
};

class FaultInjection : public testing::TestWithParam<Failure> {};

// The machine still answers after the failure: the final Dump shows the typed PRINT's answer.
bool MachineAnswered(const std::string& side) {
    const std::string dump = ReadFile(side + "/Dump");
    if (dump.size() < 0x10000) return false;
    std::string screen;
    for (uint32_t a = 0xBB80; a < 0xBB80 + 40 * 28; ++a) screen += static_cast<char>(dump[a] & 0x7F);
    return screen.find("ALIVE") != std::string::npos;
}

TEST_P(FaultInjection, EveryWriterLosesNothingAndSaysSo) {
    if (MediaDir().empty()) {
        if (std::getenv("ORIC_MEDIA_REQUIRED") && std::string(std::getenv("ORIC_MEDIA_REQUIRED")) == "1")
            FAIL() << "real media missing";
        GTEST_SKIP() << "real media not found (set ORIC_MEDIA)";
    }
    const Failure failure = GetParam();
    const bool root = geteuid() == 0;
    for (const Writer& writer : Writers()) {
        SCOPED_TRACE(std::string(writer.name) + ", " + FailureName(failure));
        // The same run with nothing failing: what a complete write leaves.
        Reference reference;
        {
            Scratch s;
            writer.prepare(s.work(), s.side());
            reference.earlier = FilesOf(s.work());
            reference.outcome = RunWriter(writer.command(s.work(), s.side()), s.work(), s.side(), failure,
                                          false, RLIM_INFINITY);
            ASSERT_EQ(Count(reference.outcome.output, writer.message) +
                          Count(reference.outcome.output, writer.refusal),
                      0u)
                << reference.outcome.output;
            reference.after = FilesOf(s.work());
            if (writer.machineAnswers) {
                ASSERT_TRUE(MachineAnswered(s.side())) << "the run itself is sound";
            }
        }

        Scratch s;
        rlim_t sizeLimit = RLIM_INFINITY;
        bool smallFileSystem = false;
        if (failure == Failure::FullFileSystem) {
            // Where no tmpfs can be mounted (not root, or a container that forbids it), a file
            // size limit stands for the full disk: it refuses a file's growth the same way.
            smallFileSystem = root && s.MountSmallFileSystem(2 << 20);
            if (!smallFileSystem) sizeLimit = 4096;
        }
        writer.prepare(s.work(), s.side());
        if (smallFileSystem) FillUp(s.work());
        const Outcome run =
            RunWriter(writer.command(s.work(), s.side()), s.work(), s.side(), failure, true, sizeLimit);
        const std::map<std::string, std::string> after = FilesOf(s.work());

        bool written = true; // every file the writer makes is as complete as in the reference
        for (const auto& [name, bytes] : after) {
            const bool earlier = reference.earlier.count(name) && reference.earlier.at(name) == bytes;
            const bool complete = reference.after.count(name) && reference.after.at(name) == bytes;
            const bool protectedFile =
                std::find(writer.protect.begin(), writer.protect.end(), name) != writer.protect.end();
            const bool output =
                std::find(writer.outputs.begin(), writer.outputs.end(), name) != writer.outputs.end();
            if (protectedFile) {
                EXPECT_TRUE(earlier || complete) << name << " damaged (" << bytes.size() << " bytes)";
            } else if (!output) {
                EXPECT_TRUE(reference.after.count(name) || reference.earlier.count(name))
                    << name << " left behind";
            }
            if (!complete && (protectedFile || output)) written = false;
        }
        for (const std::string& name : writer.protect) EXPECT_TRUE(after.count(name)) << name << " is gone";
        for (const auto& [name, bytes] : reference.after)
            if (!after.count(name)) written = false;

        // Not written: said once, and the program ends as it does on such a failure.
        const size_t said = Count(run.output, writer.message) + Count(run.output, writer.refusal);
        if (!written) {
            EXPECT_EQ(said, 1u) << run.output;
            EXPECT_NE(std::find(writer.failedStatuses.begin(), writer.failedStatuses.end(), run.status),
                      writer.failedStatuses.end())
                << "exit status " << run.status << "\n"
                << run.output;
        } else {
            EXPECT_LE(said, 1u) << run.output;
            EXPECT_EQ(run.status, reference.outcome.status) << run.output;
        }
        // Refused at start-up (status 1) the machine never ran; otherwise it runs on.
        if (writer.machineAnswers && run.status != 1) {
            EXPECT_TRUE(MachineAnswered(s.side())) << "the machine stopped answering\n" << run.output;
        }
        writer.check(s.work(), run.output);
        // A writer of several files replaces all of them or none.
        if (writer.protect.size() > 1) {
            size_t complete = 0;
            for (const std::string& name : writer.protect)
                complete += after.count(name) && reference.after.count(name) &&
                            after.at(name) == reference.after.at(name);
            EXPECT_TRUE(complete == 0 || complete == writer.protect.size())
                << complete << " of the files replaced";
        }
        // A replacing writer syncs the new file and takes the name by a rename.
        if (writer.replacesWholeFiles && (failure == Failure::Fsync || failure == Failure::Rename)) {
            EXPECT_TRUE(run.injected) << "no " << FailureName(failure) << " of the new file";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Host, FaultInjection,
                         testing::Values(Failure::FullFileSystem, Failure::Write, Failure::Fsync,
                                         Failure::Rename, Failure::Close),
                         [](const testing::TestParamInfo<Failure>& param) {
                             std::string name = FailureName(param.param);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
