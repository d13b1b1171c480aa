// The Telestrat: its second VIA and the bank select on port A, the joystick on port B, the
// page 3 of each board, and the whole machine with its real banks.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "bare_machine.h"
#include "board/machine_wiring.h"
#include "board/snapshot.h"
#include "core/pacing.h"
#include "devices/acia.h"
#include "devices/keyboard.h"
#include "devices/telestrat_clock.h"
#include "devices/telestrat_via.h"
#include "host/host_timing.h"
#include "program/startup.h"
#include "quorvane_run.h"

namespace {

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

constexpr int Keypad8 = 72, Keypad4 = 75, Keypad0 = 82;

class TelestratTest : public BareMachine {
  protected:
    void SetUp() override {
        BareMachine::SetUp();
        Settings.Telestrat = Settings.DiskControllerPresent = Settings.AsynchronousController = true;
        WireMachine();
        std::memset(KeyStates, 0, sizeof KeyStates);
        // Banks 5 to 7 come from files, each marked by its number at 0xC000.
        for (int bank = 5; bank <= 7; ++bank) {
            BankIsRom[bank] = true;
            MemoryImage[0xC000 + bank * 0x4000] = static_cast<uint8_t>(0xB0 + bank);
        }
        MapTelestratBank(7);
    }
    void TearDown() override {
        std::memset(KeyStates, 0, sizeof KeyStates);
        BareMachine::TearDown();
    }
    static void W(int reg, uint8_t v) { TelestratViaWrite(static_cast<uint16_t>(0x0320 + reg), v); }
    static uint8_t R(int reg) { return TelestratViaRead(static_cast<uint16_t>(0x0320 + reg)); }
    // What the processor reads at an address, through the page-3 table and the mapping.
    static uint8_t Load(uint16_t address) {
        Program(0x1000, {0xAD, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
        CpuStep();
        return Cpu.A;
    }
    static void Store(uint16_t address, uint8_t value) {
        Program(0x1000,
                {0xA9, value, 0x8D, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
        CpuStep();
        CpuStep();
    }
};

TEST_F(TelestratTest, RegistersAreStoredBytesWithTheInterruptRegistersRules) {
    struct Step {
        const char* name;
        int reg;
        uint8_t write;
        uint8_t read; // the register read back at once
    };
    // clang-format off
    const Step steps[] = {
        {"plain storage",                   6, 0x5A, 0x5A},
        {"IFR stored as written...",       13, 0x00, 0x00},
        {"IER set bits",                   14, 0x83, 0x83},
        {"IER set more bits",              14, 0x90, 0x93},
        {"IER clear bits",                 14, 0x01, 0x92},
        {"DDRA of 0: port A reads 1s",      3, 0x00, 0x00},
        {"ORA 0x05",                        1, 0x05, 0xFF},
        {"DDRA 0x0F",                       3, 0x0F, 0x0F},
    };
    // clang-format on
    for (const Step& s : steps) {
        W(s.reg, s.write);
        EXPECT_EQ(R(s.reg), s.read) << s.name;
    }
    EXPECT_EQ(R(1), 0xF5) << "output bits where DDRA is 1, 1s where it is 0";
    EXPECT_EQ(R(15), 0xF5) << "0x032F reads port A too";
    MemoryImage[0x032D] = 0x7F;
    W(13, 0x05);
    EXPECT_EQ(R(13), 0x7A) << "a write to IFR clears the bits written";
    EXPECT_EQ(PendingRequests & 0xFF, 0) << "no interrupt output";
}

TEST_F(TelestratTest, PortBReadsTheJoystickWhenItIsOn) {
    struct Case {
        const char* name;
        bool joystickPort;
        uint8_t ddrb, orb;
        int held; // key code, or 0
        uint8_t read;
    };
    // clang-format off
    const Case cases[] = {
        {"no joystick: inputs read 1",         false, 0x00, 0x00, Keypad8, 0xFF},
        {"no joystick: outputs as written",    false, 0xF0, 0xA0, 0,       0xAF},
        {"joystick released, DDRB 0",          true,  0x00, 0x00, 0,       0x1F},
        {"keypad 8 is up, bit 4",              true,  0x00, 0x00, Keypad8, 0x0F},
        {"keypad 4 is left, bit 1",            true,  0x00, 0x00, Keypad4, 0x1D},
        {"keypad 0 is fire, bit 2",            true,  0x00, 0x00, Keypad0, 0x1B},
        {"output bits ORed in",                true,  0xE1, 0xFF, Keypad8, 0xEF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings.JoystickPort = c.joystickPort;
        WireMachine();
        std::memset(KeyStates, 0, sizeof KeyStates);
        if (c.held) KeyStates[c.held] = 1;
        W(2, c.ddrb);
        W(0, c.orb);
        EXPECT_EQ(R(0), c.read);
    }
}

TEST_F(TelestratTest, ProgramSelectsBanksThroughPortA) {
    struct Case {
        uint8_t ora;
        uint8_t seen; // at 0xC000
    };
    MemoryImage[0xC000] = 0x00;          // bank 0, the overlay RAM
    MemoryImage[0xC000 + 0x4000] = 0xB1; // bank 1 slot, no file
    const Case cases[] = {{0x05, 0xB5}, {0x06, 0xB6}, {0xFF, 0xB7}, {0x08, 0x00}, {0x01, 0xB1}};
    for (const Case& c : cases) {
        Store(0x0321, c.ora);
        EXPECT_EQ(Load(0xC000), c.seen) << "ORA " << int(c.ora);
    }
    Store(0x032F, 0x05);
    EXPECT_EQ(Load(0xC000), 0xB5) << "port A without handshake selects too";
    EXPECT_EQ(MemoryImage[0x0321], 0x05) << "and a resumed snapshot finds that bank";
    MapTelestratBank(7);
    TelestratViaReapplyPortA();
    EXPECT_EQ(Load(0xC000), 0xB5);
}

// Banks loaded from files discard writes; a bank slot without a file is RAM, and a warm
// reset keeps both RAM and the bank selected.
TEST_F(TelestratTest, BankWithoutAFileKeepsWhatIsWrittenAcrossAWarmReset) {
    MemoryImage[0xFFFC + 3 * 0x4000] = 0x00; // bank 3's reset vector: 0x2000
    MemoryImage[0xFFFD + 3 * 0x4000] = 0x20;
    Store(0x0321, 0x03);
    Store(0xC123, 0x42);
    Store(0x0321, 0x06);
    Store(0xC000, 0x42);
    EXPECT_EQ(Load(0xC000), 0xB6) << "bank 6 came from a file";
    Store(0x0321, 0x03);
    WarpMode = true;
    RaiseRequest(ReqWarmReset);
    ServiceRequests();
    EXPECT_EQ(Cpu.PC, 0x2000) << "the reset vector of the bank mapped";
    EXPECT_EQ(Load(0xC123), 0x42);
    EXPECT_EQ(MemoryImage[0x0321], 0x03);
}

TEST_F(TelestratTest, PageThreeOfEachBoard) {
    struct Case {
        const char* name;
        bool telestrat, disk, serial, async, clock;
        IoReadHandler at031C, at0320, at0330, at0360;
    };
    // clang-format off
    const Case cases[] = {
        {"bare Atmos: nothing beyond the VIA",   false, false, false, true,  true,  ViaRead,  ViaRead,          ViaRead, ViaRead},
        {"Atmos with a serial port",             false, false, true,  true,  true,  AciaRead, ViaRead,          ViaRead, ClockRead},
        {"Microdisc with clock only",            false, true,  false, false, true,  ViaRead,  ViaRead,          ViaRead, ClockRead},
        {"Telestrat without clock",              true,  true,  false, true,  false, AciaRead, TelestratViaRead, ReadFF,  ReadFF},
        {"Telestrat with clock",                 true,  true,  false, true,  true,  AciaRead, TelestratViaRead, ReadFF,  ClockRead},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings.Telestrat = c.telestrat;
        Settings.DiskControllerPresent = c.disk;
        Settings.SerialEnabled = c.serial;
        Settings.AsynchronousController = c.async;
        Settings.RealTimeClock = c.clock;
        WireMachine();
        EXPECT_EQ(IoReadHandlers[0x1C], c.at031C);
        EXPECT_EQ(IoReadHandlers[0x1F], c.at031C);
        EXPECT_EQ(IoReadHandlers[0x20], c.at0320);
        EXPECT_EQ(IoReadHandlers[0x2F], c.at0320);
        EXPECT_EQ(IoReadHandlers[0x30], c.at0330);
        EXPECT_EQ(IoReadHandlers[0x60], c.at0360);
        EXPECT_EQ(IoReadHandlers[0x7F], c.at0360);
        EXPECT_EQ(IoReadHandlers[0x80], c.telestrat ? ReadFF : ViaRead);
    }
}

// The whole machine with the real banks.
class TelestratRun : public ::testing::Test {
  protected:
    std::string Ini(const std::string& extra = "") {
        const std::string roms = media_test::MediaDir() + "/roms/";
        return "Bank7=" + roms + "telmon24.rom\nBank6=" + roms + "hyperbas.rom\nBank5=" + roms +
               "teleass.rom\n" + extra;
    }
    quorvane_test::RunResult Run(const std::vector<std::string>& options, const std::string& events) {
        WriteFile(dir / "e", events);
        std::vector<std::string> args = {"--headless", "--warp", "-t", "--events", "e"};
        args.insert(args.end(), options.begin(), options.end());
        return quorvane_test::RunQuorvane(dir.path(), args);
    }
    // Starts the Telestrat resuming dir's Dump, with the events given, and leaves it running
    // while the test acts on it; Finish waits for it and gives its exit status, or -1.
    pid_t Start(const std::string& events, bool warp) {
        WriteFile(dir / "e", events);
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid != 0) return pid;
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        alarm(60);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("ORIC");
        std::vector<const char*> argv = {QUORVANE_BINARY, "--headless", "-t", "-r", "--events", "e"};
        if (warp) argv.push_back("--warp");
        argv.push_back(nullptr);
        execv(QUORVANE_BINARY, const_cast<char**>(argv.data()));
        _exit(127);
    }
    static int Finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TempDir dir;
};

// With drive A fitted and empty the monitor asks for a disk; with no drive at all it offers
// the languages of its banks.
TEST_F(TelestratRun, MonitorShowsItsStartScreenAndAsksForADisk) {
    REQUIRE_MEDIA_FILE(monitor, "roms/telmon24.rom");
    const struct {
        const char* drives;
        const char* prompt;
    } cases[] = {
        {"DriveA=yes\n", "Inserez une disquette"},
        {"", "Votre choix:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        WriteFile(dir / "quorvane.ini", Ini(c.drives));
        const auto run = Run({}, "250 dump\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto rows = quorvane_test::TextScreen(ReadFile(dir / "Dump"));
        const std::string screen = quorvane_test::Joined(rows);
        EXPECT_NE(screen.find("TELESTRAT"), std::string::npos) << screen;
        EXPECT_NE(screen.find("TELEMON V2.4"), std::string::npos) << screen;
        EXPECT_NE(screen.find(c.prompt), std::string::npos) << screen;
    }
}

// A Dump whose program starts at 0x0400 with interrupts masked and bank 7 selected.
std::string DumpRunning(const std::vector<uint8_t>& program) {
    std::string dump(SnapshotFileSize, '\0');
    for (size_t i = 0; i < program.size(); ++i) dump[0x0400 + i] = static_cast<char>(program[i]);
    dump[0x0321] = 7;
    dump[0x01FD] = 0x00; // program counter 0x0400, then the status with I set
    dump[0x01FE] = 0x04;
    dump[0x01FF] = 0x04;
    uint8_t area[SnapshotAreaSize] = {};
    area[SnapS] = 0xFC;
    const auto le32 = [&area](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) area[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    le32(SnapCycleBudget, 20000);
    le32(SnapViaState, CountdownIdle);
    le32(SnapViaState + 4, CountdownIdle);
    area[SnapViaState + 8] = area[SnapViaState + 9] = 0xFF;
    le32(SnapSchedulerState, CountdownIdle);
    le32(SnapSchedulerState + 4, 20000);
    le32(SnapSchedulerState + 8, 20000);
    std::memcpy(dump.data() + SnapshotRamSize, area, sizeof area);
    return dump;
}

// The program selects Hyper-BASIC's bank and copies its first bytes, selects the monitor's
// bank again, then latches the clock and copies the eight bytes.
TEST_F(TelestratRun, ProgramSeesTheBankItSelectsAndTheHostsTime) {
    REQUIRE_MEDIA_FILE(hyperbasic, "roms/hyperbas.rom");
    WriteFile(dir / "quorvane.ini", Ini("RealTimeClock=yes\n"));
    // clang-format off
    WriteFile(dir / "Dump", DumpRunning({
        0xA9, 0x06, 0x8D, 0x21, 0x03,       // LDA #6, STA 0x0321
        0xA2, 0x00,                         // LDX #0
        0xBD, 0x00, 0xC0, 0x9D, 0x00, 0x05, // LDA 0xC000,X; STA 0x0500,X
        0xE8, 0xE0, 0x10, 0xD0, 0xF5,       // INX; CPX #16; BNE
        0xA9, 0x07, 0x8D, 0x21, 0x03,       // LDA #7, STA 0x0321
        0xAD, 0x00, 0xC0, 0x8D, 0x1F, 0x05, // LDA 0xC000; STA 0x051F
        0xAD, 0x60, 0x03, 0x8D, 0x10, 0x05, // LDA 0x0360 (latch); STA 0x0510
        0xA2, 0x01,                         // LDX #1
        0xBD, 0x60, 0x03, 0x9D, 0x10, 0x05, // LDA 0x0360,X; STA 0x0510,X
        0xE8, 0xE0, 0x08, 0xD0, 0xF5,       // INX; CPX #8; BNE
        0x4C, 0x30, 0x04,                   // JMP to itself (0x0430)
    }));
    // clang-format on
    const std::time_t before = std::time(nullptr);
    const auto run = Run({"-r"}, "5 dump\n");
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string dump = ReadFile(dir / "Dump");
    ASSERT_GE(dump.size(), SnapshotFileSize);
    const std::string bank6 = ReadFile(hyperbasic);
    EXPECT_EQ(dump.substr(0x0500, 16), bank6.substr(0, 16)) << "Hyper-BASIC at 0xC000";
    const std::string monitor = ReadFile(media_test::MediaDir() + "/roms/telmon24.rom");
    EXPECT_EQ(dump[0x051F], monitor[0]) << "the monitor's bank again";

    const auto clock = [&dump](int field) { return static_cast<uint8_t>(dump[0x0510 + field]); };
    bool matched = false;
    for (std::time_t t = before; t <= after + 1 && !matched; ++t) {
        std::tm local;
        localtime_r(&t, &local);
        matched = clock(ClockSeconds) == local.tm_sec && clock(ClockMinutes) == local.tm_min &&
                  clock(ClockHours) == local.tm_hour && clock(ClockDay) == local.tm_mday &&
                  clock(ClockMonth) == local.tm_mon + 1 && clock(ClockYear) == (local.tm_year + 1900) % 100 &&
                  clock(ClockWeekday) == (local.tm_wday + 6) % 7;
    }
    EXPECT_TRUE(matched) << "clock " << int(clock(ClockHours)) << ":" << int(clock(ClockMinutes)) << ":"
                         << int(clock(ClockSeconds)) << " " << int(clock(ClockDay)) << "/"
                         << int(clock(ClockMonth)) << "/" << int(clock(ClockYear));
}

// The keypad reaches a program through the second VIA's port B when JoystickPort is on.
TEST_F(TelestratRun, ProgramReadsTheKeypadJoystick) {
    REQUIRE_MEDIA_FILE(monitor, "roms/telmon24.rom");
    struct Case {
        const char* name;
        const char* settings;
        const char* events;
        uint8_t read;
    };
    const Case cases[] = {
        {"released", "JoystickPort=yes\n", "20 dump\n", 0x1F},
        {"up and fire", "JoystickPort=yes\n", "5 key KP8 down\n5 key KP0 down\n20 dump\n", 0x0B},
        {"no joystick port", "", "5 key KP8 down\n20 dump\n", 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "quorvane.ini", Ini(c.settings));
        WriteFile(dir / "Dump", DumpRunning({0xAD, 0x20, 0x03, 0x8D, 0x00, 0x05, 0x4C, 0x00, 0x04}));
        const auto run = Run({"-r"}, c.events);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(static_cast<uint8_t>(ReadFile(dir / "Dump")[0x0500]), c.read);
    }
}

// A pseudo-terminal whose far end the test holds, as the line of a Telestrat.
int FarEnd(std::string& terminal) {
    const int far = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (far < 0 || grantpt(far) != 0 || unlockpt(far) != 0) return -1;
    terminal = ptsname(far);
    return far;
}

// Reads from fd until want bytes came or nothing more comes for 10 s.
std::string ReadSome(int fd, size_t want) {
    std::string got;
    char buffer[64];
    pollfd p = {fd, POLLIN, 0};
    while (got.size() < want && poll(&p, 1, 10000) == 1) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// A program takes what arrives through the 6551's receive interrupt: it maps the RAM bank,
// whose IRQ vector leads to its handler, enables receive interrupts, says it is ready with
// a '!' and waits. Each interrupt reads the status and, while a byte is there, the byte.
TEST_F(TelestratRun, BytesFromTheFarEndReachTheProgramThroughTheReceiveInterrupt) {
    REQUIRE_MEDIA_FILE(monitor, "roms/telmon24.rom");
    std::string terminal;
    const int far = FarEnd(terminal);
    ASSERT_GE(far, 0);
    WriteFile(dir / "quorvane.ini", Ini("SerialPort=" + terminal + "\n"));
    // clang-format off
    std::string dump = DumpRunning({
        0xA9, 0x00, 0x8D, 0x21, 0x03, // bank 0: the RAM from 0xC000 up, vectors included
        0xA9, 0x09, 0x8D, 0x1E, 0x03, // command: DTR, receive interrupts
        0xA9, 0x1F, 0x8D, 0x1F, 0x03, // control: 19200 8N1
        0xA9, 0x21, 0x8D, 0x1C, 0x03, // send '!'
        0x58,                         // CLI
        0x4C, 0x15, 0x04,             // 0x0415: wait
    });
    const uint8_t handler[] = {
        0x48, 0x8A, 0x48,             // 0x0600: save A and X
        0xAD, 0x1D, 0x03,             // status
        0x29, 0x08, 0xF0, 0x0C,       // receive register full?
        0xAE, 0x00, 0x07,             // the count at 0x0700,
        0xAD, 0x1C, 0x03,             // the byte
        0x9D, 0x01, 0x07,             // at 0x0701 + count
        0xEE, 0x00, 0x07,
        0x68, 0xAA, 0x68, 0x40,       // restore, RTI
    };
    // clang-format on
    std::memcpy(dump.data() + 0x0600, handler, sizeof handler);
    dump[0xFFFE] = 0x00;
    dump[0xFFFF] = 0x06;
    WriteFile(dir / "Dump", dump);
    const pid_t pid = Start("3000 dump\n", true);
    ASSERT_GE(pid, 0);
    EXPECT_EQ(ReadSome(far, 1), "!");
    ASSERT_EQ(write(far, "HELLO", 5), 5);
    EXPECT_EQ(Finish(pid), 0);
    close(far);
    const std::string after = ReadFile(dir / "Dump");
    ASSERT_GE(after.size(), SnapshotFileSize);
    EXPECT_EQ(after[0x0700], 5);
    EXPECT_EQ(after.substr(0x0701, 5), "HELLO");
}

// A program sends bytes through the 6551 without end; the far end of its pseudo-terminal
// takes a few and hangs up. The machine runs on to its snapshot, still sending.
TEST_F(TelestratRun, SerialFarEndHangingUpLeavesTheMachineRunning) {
    REQUIRE_MEDIA_FILE(monitor, "roms/telmon24.rom");
    std::string terminal;
    const int far = FarEnd(terminal);
    ASSERT_GE(far, 0);
    WriteFile(dir / "quorvane.ini", Ini("SerialPort=" + terminal + "\n"));
    // clang-format off
    WriteFile(dir / "Dump", DumpRunning({
        0xA9, 0x0B, 0x8D, 0x1E, 0x03, // command: DTR, no interrupts
        0xA9, 0x1F, 0x8D, 0x1F, 0x03, // control: 19200 8N1
        0xAD, 0x1D, 0x03,             // 0x040A: LDA status
        0x29, 0x10, 0xF0, 0xF9,       // until the transmitter is empty
        0xA9, 0x55, 0x8D, 0x1C, 0x03, // send 0x55
        0xEE, 0x00, 0x05,             // count it at 0x0500-0x0502
        0xD0, 0xEF,
        0xEE, 0x01, 0x05,
        0xD0, 0xEA,
        0xEE, 0x02, 0x05,
        0x4C, 0x0A, 0x04,
    }));
    // clang-format on
    const pid_t pid = Start("3000 dump\n", true);
    ASSERT_GE(pid, 0);
    const std::string got = ReadSome(far, 16);
    close(far);
    EXPECT_EQ(Finish(pid), 0);
    ASSERT_GE(got.size(), 16u);
    EXPECT_EQ(got.substr(0, 16), std::string(16, '\x55'));
    const std::string dump = ReadFile(dir / "Dump");
    ASSERT_GE(dump.size(), SnapshotFileSize);
    const unsigned sent = static_cast<uint8_t>(dump[0x0500]) | static_cast<uint8_t>(dump[0x0501]) << 8 |
                          static_cast<uint8_t>(dump[0x0502]) << 16;
    EXPECT_GT(sent, got.size() + 1000) << "the program went on sending after the hang-up";
}

// A program that latches the clock over and over and keeps the eight bytes at 0x0510-0x0517.
std::vector<uint8_t> ClockWatcher() {
    return {
        0xAD, 0x60, 0x03, 0x8D, 0x10, 0x05, // latch, keep the hundredths at 0x0510
        0xA2, 0x01,                         // the other seven bytes at 0x0511-0x0517
        0xBD, 0x60, 0x03, 0x9D, 0x10, 0x05, // LDA 0x0360,X; STA 0x0510,X
        0xE8, 0xE0, 0x08, 0xD0, 0xF5,       // INX; CPX #8; BNE
        0x4C, 0x00, 0x04,                   // and again
    };
}

std::vector<int> ClockRead(const std::string& dump) {
    std::vector<int> clock;
    for (int field = 0; field < 8; ++field) clock.push_back(static_cast<uint8_t>(dump.at(0x0510 + field)));
    return clock;
}

// An events file's "clock" line (a recording's first lines) starts the clock at its date and
// time, and the clock then counts the file's frames, 20 ms each, as fast as the run goes:
// 100 frames after 23:59:59 on 31 December 1999 the program reads Saturday 1 January 2000,
// 0.98 s past midnight (the dump comes before the hundredth frame's tick).
TEST_F(TelestratRun, AClockLineStartsTheClockWhichCountsTheFrames) {
    REQUIRE_MEDIA_FILE(monitor, "roms/telmon24.rom");
    WriteFile(dir / "quorvane.ini", Ini("RealTimeClock=yes\n"));
    WriteFile(dir / "Dump", DumpRunning(ClockWatcher()));
    const auto run = Run({"-r"}, "1 clock 1999-12-31 23:59:59\n100 dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<int> expected(8);
    expected[ClockHundredths] = 98;
    expected[ClockHours] = expected[ClockMinutes] = expected[ClockSeconds] = 0;
    expected[ClockDay] = expected[ClockMonth] = 1;
    expected[ClockYear] = 0;
    expected[ClockWeekday] = 5;
    EXPECT_EQ(ClockRead(ReadFile(dir / "Dump")), expected);
}

// A run recorded at its own pace on a machine with the clock, replayed as fast as the host
// goes, reads the very times it read: the recording names the clock's start, and both count
// the frames (the replay used to start from the host's time then and to count the host's
// ticks, of which a fast replay has few).
TEST_F(TelestratRun, ARecordedRunReplaysItsClock) {
    REQUIRE_MEDIA_FILE(monitor, "roms/telmon24.rom");
    WriteFile(dir / "quorvane.ini", Ini("RealTimeClock=yes\n"));
    const std::string start = DumpRunning(ClockWatcher());
    WriteFile(dir / "Dump", start);
    WriteFile(dir / "e", "100 dump\n");
    const auto recorded = quorvane_test::RunQuorvane(
        dir.path(), {"--headless", "-t", "-r", "--events", "e", "--record-events", "run.events"});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::string recordedDump = ReadFile(dir / "Dump");
    const std::string events = ReadFile(dir / "run.events");
    EXPECT_NE(events.find("\n1 clock 2"), std::string::npos) << events;
    // The host's clock moves on before the replay.
    usleep(1100000);
    WriteFile(dir / "Dump", start);
    const auto replayed = quorvane_test::RunQuorvane(
        dir.path(), {"--headless", "--warp", "-t", "-r", "--events", "e", "--events", "run.events"});
    ASSERT_EQ(replayed.exitCode, 0) << replayed.output;
    const std::string replayedDump = ReadFile(dir / "Dump");
    EXPECT_EQ(ClockRead(replayedDump), ClockRead(recordedDump));
    EXPECT_TRUE(replayedDump == recordedDump) << "the replay's machine differs";
}

// The clock counts the host's 20 ms ticks, also those a stopped process missed: after a
// stop of 2.5 s a program still reads the host's time. The machine runs at its own pace here,
// 150 frames being 3 s.
TEST_F(TelestratRun, ClockKeepsTheHostsTimeAcrossAStop) {
    REQUIRE_MEDIA_FILE(monitor, "roms/telmon24.rom");
    WriteFile(dir / "quorvane.ini", Ini("RealTimeClock=yes\n"));
    // clang-format off
    WriteFile(dir / "Dump", DumpRunning({
        0xAD, 0x60, 0x03, 0x8D, 0x10, 0x05, // latch, keep the hundredths at 0x0510
        0xA2, 0x01,                         // the other seven bytes at 0x0511-0x0517
        0xBD, 0x60, 0x03, 0x9D, 0x10, 0x05,
        0xE8, 0xE0, 0x08, 0xD0, 0xF5,
        0x4C, 0x00, 0x04,                   // and again
    }));
    // clang-format on
    const pid_t pid = Start("150 dump\n", false);
    ASSERT_GE(pid, 0);
    usleep(800000);
    kill(pid, SIGSTOP);
    usleep(2500000);
    kill(pid, SIGCONT);
    const int status = Finish(pid);
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_EQ(status, 0);
    const std::string dump = ReadFile(dir / "Dump");
    ASSERT_GE(dump.size(), SnapshotFileSize);
    const auto clock = [&dump](int field) { return static_cast<uint8_t>(dump[0x0510 + field]); };
    std::tm local;
    localtime_r(&now.tv_sec, &local);
    const double host = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + now.tv_nsec / 1e9;
    const double read = clock(ClockHours) * 3600 + clock(ClockMinutes) * 60 + clock(ClockSeconds) +
                        clock(ClockHundredths) / 100.0;
    double behind = host - read;
    if (behind < -43200) behind += 86400; // midnight fell in between
    // The clock starts from the host's whole second, so it may be up to a second behind.
    EXPECT_GE(behind, -0.1);
    EXPECT_LE(behind, 1.6);
}

} // namespace
