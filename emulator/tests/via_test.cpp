// The VIA as the 6502 sees it through page 3, driven without a processor: register operations
// are called directly and the cycles an instruction would use are taken from CycleBudget.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/machine_wiring.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "devices/ay_sound.h"
#include "devices/keyboard.h"
#include "devices/via.h"
#include "host/host_keys.h"
#include "media/printer.h"
#include "media/settings.h"
#include "media/tape.h"

namespace {

// Far enough that no frame event (and no host drawing) happens inside a test.
constexpr uint32_t FarFrame = 0x40000000;

enum : uint8_t {
    Orb = 0,
    Ora,
    Ddrb,
    Ddra,
    T1cL,
    T1cH,
    T1lL,
    T1lH,
    T2cL,
    T2cH,
    Sr,
    Acr,
    Pcr,
    Ifr,
    Ier,
    OraNh
};

class ViaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Settings = SettingsRecord{};
        WireMachine();
        std::memset(MemoryImage + 0x0300, 0, 256);
        std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
        std::memset(KeyStates, 0, sizeof KeyStates);
        std::memset(AyRegisters, 0, sizeof AyRegisters);
        ExtendedPrefix = false;
        PrinterActive = false;
        TapeRelayOn = false;
        SchedulerState = {CountdownIdle, FarFrame, FarFrame, 0};
        CycleBudget = static_cast<int32_t>(FarFrame);
        PendingRequests = 0;
        ViaReset();
        ChooseNextEvent();
    }

    static void W(uint8_t reg, uint8_t v) { ViaWrite(static_cast<uint16_t>(0x0300 + reg), v); }
    static uint8_t R(uint8_t reg) { return ViaRead(static_cast<uint16_t>(0x0300 + reg)); }
    static bool Irq() { return (PendingRequests & IrqVia) != 0; }

    // Puts the machine at cycle t as the processor reaches an access made in that cycle: the
    // events that take effect in it or before are served first.
    static void At(uint32_t t) {
        CycleBudget -= static_cast<int32_t>(t - CurrentCycle());
        if (CycleBudget <= 0) {
            --CycleBudget;
            RunScheduler();
            ++CycleBudget;
        }
    }

    // The counters as they stand, without the low byte's read clearing a flag.
    static uint16_t T1() { return ViaTimer1Counter(); }
    static uint16_t T2() { return ViaTimer2Counter(); }

    static void StartT1(uint16_t latch) {
        W(T1cL, static_cast<uint8_t>(latch));
        W(T1cH, static_cast<uint8_t>(latch >> 8));
    }
};

TEST_F(ViaTest, ResetLeavesNoFlagsNoTimersAndNoLine) {
    W(Ier, 0xFF);
    ViaRaiseFlags(0x7F);
    StartT1(100);
    ASSERT_TRUE(Irq());
    ViaReset();
    EXPECT_EQ(R(Ifr), 0x00);
    EXPECT_EQ(R(Ier), 0x80);
    EXPECT_FALSE(Irq());
    EXPECT_EQ(ViaState.T1Countdown, CountdownIdle);
    EXPECT_EQ(ViaState.T2Countdown, CountdownIdle);
    EXPECT_EQ(ViaState.PortAPins, 0xFF);
    EXPECT_EQ(ViaState.PortBPins, 0xFF);
    for (int reg = 0; reg < 16; ++reg) EXPECT_EQ(MemoryImage[0x0300 + reg], 0) << reg;
}

// The Atmos ROM's system timer: latch 0x2710, free-run, T1 interrupt enabled. The old test
// expected a flag every 10000 cycles, the latch; the 6522 sets it N + 1.5 cycles after the
// write to T1C-H and every N + 2 cycles after that (0 and 0xFFFF each take a cycle before the
// reload), which Oric programs allow for when they compute a latch.
TEST_F(ViaTest, FreeRunningTimer1FlagsEveryLatchPlusTwoCycles) {
    struct Case {
        const char* name;
        bool ackByIfrWrite;
    };
    for (const Case c : {Case{"ack by reading T1C-L", false}, Case{"ack by writing IFR", true}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        W(Acr, 0x40);
        W(Ier, 0xC0);
        At(10);
        StartT1(10000);
        for (uint32_t period = 0; period < 3; ++period) {
            const uint32_t flagAt = 10 + 10000 + 2 + 10002 * period; // the cycle showing 0xFFFF
            At(flagAt - 1);
            EXPECT_EQ(R(Ifr), 0x00) << period;
            At(flagAt);
            EXPECT_EQ(R(Ifr), 0xC0) << "the flag is up in the cycle it is set";
            EXPECT_FALSE(Irq()) << "the 6502 counts it from the end of that cycle";
            At(flagAt + 1);
            EXPECT_TRUE(Irq()) << period;
            EXPECT_EQ(R(Ifr), 0xC0);
            R(T1cH); // the high byte leaves the flag alone
            EXPECT_EQ(R(Ifr), 0xC0);
            if (c.ackByIfrWrite)
                W(Ifr, 0x40);
            else
                R(T1cL);
            EXPECT_EQ(R(Ifr), 0x00);
            EXPECT_FALSE(Irq());
        }
    }
}

// What the counters read, cycle by cycle, as the data sheet's timing diagrams draw them: N in
// the cycle after the write, down to 0, then 0xFFFF in the cycle of the flag; timer 1 then
// shows its latch again (in both modes), timer 2 counts on. The old tests read the counter as
// the cycles left to an event at the latch (N - 4 at the next instruction, N at the time-out).
TEST_F(ViaTest, CountersReadAsTheDataSheetDrawsThem) {
    constexpr uint16_t N = 0x1234;
    struct Row {
        uint32_t after; // cycles after the write
        uint16_t t1;
        uint16_t t2;
    };
    const Row rows[] = {
        {1, N, N},
        {2, N - 1, N - 1},
        {0x35 + 1, 0x11FF, 0x11FF},
        {N, 1, 1},
        {N + 1, 0, 0},
        {N + 2, 0xFFFF, 0xFFFF},
        {N + 3, N, 0xFFFE},
        {N + 4, N - 1, 0xFFFD},
        {2 * N + 4, 0xFFFF, static_cast<uint16_t>(0xFFFF - N - 2)},
        {2 * N + 5, N, 0xFFFF - N - 3},
    };
    for (const uint8_t acr : {0x00, 0x40}) {
        SCOPED_TRACE(testing::Message() << "ACR 0x" << std::hex << int(acr));
        SetUp();
        W(Acr, acr);
        At(100);
        StartT1(N);
        W(T2cL, static_cast<uint8_t>(N));
        W(T2cH, static_cast<uint8_t>(N >> 8));
        for (const Row& r : rows) {
            At(100 + r.after);
            EXPECT_EQ(R(T1cH) << 8 | R(T1cL), r.t1) << r.after;
            EXPECT_EQ(R(T2cH) << 8 | R(T2cL), r.t2) << r.after;
        }
    }
    // The frame event stays where it was.
    EXPECT_EQ(SchedulerState.TotalCycles + SchedulerState.FrameCountdown, FarFrame);
}

TEST_F(ViaTest, OneShotTimer1FlagsOnceUntilRearmed) {
    W(Ier, 0xC0);
    StartT1(500); // at cycle 0: the flag in cycle 502
    At(502);
    EXPECT_FALSE(Irq());
    At(503);
    EXPECT_TRUE(Irq());
    W(T1lH, 0x02); // a latch write after the time-out keeps the flag
    EXPECT_EQ(R(Ifr), 0xC0);
    R(T1cL);
    EXPECT_FALSE(Irq());
    // The timer keeps reloading from the latch (now 0x02F4) but sets no second flag.
    At(503 + (0x02F4 + 2) * 3);
    EXPECT_EQ(R(Ifr), 0x00);
    EXPECT_EQ(ViaState.T1Armed, 0);
    W(T1cH, 0x00); // re-armed with latch 0x00F4 at this cycle
    const uint32_t rearmed = CurrentCycle();
    At(rearmed + 0xF4 + 1);
    EXPECT_EQ(R(Ifr), 0x00);
    At(rearmed + 0xF4 + 2);
    EXPECT_EQ(R(Ifr), 0xC0);
}

// The old table toggled PB7 at every reload of a one-shot after its first time-out and not at
// that time-out; the data sheet's one-shot pulse is PB7 low from the write to T1C-H until the
// time-out, then high, and only free-run mode inverts PB7 at each time-out.
TEST_F(ViaTest, Timer1DrivesPb7AsAcrSays) {
    struct Case {
        uint8_t acr;
        bool pb7AfterWrite; // PB7 starts high after reset
        std::vector<bool> pb7AfterEachTimeout;
        std::vector<bool> flagAfterEachTimeout;
    };
    const Case cases[] = {
        {0xC0, true, {false, true, false}, {true, true, true}},  // free-run, PB7 a square wave
        {0x80, false, {true, true, true}, {true, false, false}}, // one-shot, PB7 one low pulse
        {0x40, true, {true, true, true}, {true, true, true}},    // free-run, PB7 not driven
        {0x00, true, {true, true, true}, {true, false, false}},  // one-shot, PB7 not driven
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ACR 0x" << std::hex << int(c.acr));
        SetUp();
        W(Acr, c.acr);
        StartT1(300);
        EXPECT_EQ((ViaState.PortBPins & 0x80) != 0, c.pb7AfterWrite);
        for (std::size_t i = 0; i < c.pb7AfterEachTimeout.size(); ++i) {
            At(303 + 302 * static_cast<uint32_t>(i));
            EXPECT_EQ((ViaState.PortBPins & 0x80) != 0, c.pb7AfterEachTimeout[i]) << i;
            EXPECT_EQ((R(Ifr) & 0x40) != 0, c.flagAfterEachTimeout[i]) << i;
            W(Ifr, 0x40);
        }
    }
}

TEST_F(ViaTest, Timer2OneShot) {
    W(Ier, 0xA0);
    W(T2cL, 0x34);
    EXPECT_EQ(ViaState.T2Countdown, CountdownIdle); // the low byte alone starts nothing
    W(T2cH, 0x12);                                  // at cycle 0: the flag in cycle 0x1236, N + 1.5 cycles on
    EXPECT_EQ(ViaState.T2Armed, 1);
    At(0x1235);
    EXPECT_EQ(R(Ifr), 0x00);
    At(0x1236);
    EXPECT_EQ(R(Ifr), 0xA0);
    At(0x1237);
    EXPECT_TRUE(Irq());
    EXPECT_EQ(ViaState.T2Armed, 0);
    EXPECT_EQ(R(T2cH), 0xFF); // counts on down, 0xFFFE in this cycle
    EXPECT_TRUE(Irq());
    EXPECT_EQ(R(T2cL), 0xFE);
    EXPECT_FALSE(Irq());
    At(0x1237 + 0x100);
    EXPECT_EQ(R(T2cH), 0xFE);
    // Its next pass through 0xFFFF, 65536 cycles after the first, sets no second flag.
    At(0x1236 + 0x10000 + 1);
    EXPECT_EQ(T2(), 0xFFFE);
    EXPECT_EQ(R(Ifr), 0x00);
    // Restarting clears a pending T2 flag.
    ViaRaiseFlags(0x20);
    W(T2cH, 0x00);
    EXPECT_EQ(R(Ifr), 0x00);
}

// ACR bit 5: timer 2 counts the falls of PB6 (on the Oric an output, the tape relay: what the
// port drives there is counted). Reaching 0 sets the flag, once a start; the count goes on.
TEST_F(ViaTest, Timer2CountsPb6PulsesInPulseCountingMode) {
    W(Ier, 0xA0);
    W(Ddrb, 0xFF);
    W(Orb, 0x40);
    W(Acr, 0x20);
    W(T2cL, 3);
    W(T2cH, 0);
    At(100000); // time alone counts nothing
    EXPECT_EQ(T2(), 3);
    const uint16_t left[] = {2, 1, 0, 0xFFFF, 0xFFFE};
    for (int fall = 0; fall < 5; ++fall) {
        W(Orb, 0x00);
        EXPECT_EQ(T2(), left[fall]) << fall;
        W(Orb, 0x40); // a rise counts nothing
        EXPECT_EQ(T2(), left[fall]) << fall;
        EXPECT_EQ((R(Ifr) & 0x20) != 0, fall == 2) << fall;
        EXPECT_EQ(Irq(), fall == 2) << fall;
        W(Ifr, 0x20);
    }
    W(Ddrb, 0xBF); // PB6 an input: it floats high, no fall
    W(Ddrb, 0xFF); // an output again, driven high by ORB
    EXPECT_EQ(T2(), 0xFFFE);
    // Back to counting cycles, from where the pulses left it.
    W(Acr, 0x00);
    const uint32_t switched = CurrentCycle();
    At(switched + 0x10);
    EXPECT_EQ(T2(), 0xFFFE - 0x10);
}

TEST_F(ViaTest, InterruptFlagAndEnableRegisters) {
    struct Case {
        const char* name;
        std::vector<uint8_t> ierWrites;
        uint8_t raised;
        uint8_t ifrWrite; // 0: none
        uint8_t ifrRead;
        uint8_t ierRead;
        bool line;
    };
    const Case cases[] = {
        {"flag without enable", {}, 0x02, 0, 0x02, 0x80, false},
        {"flag with enable", {0x82}, 0x02, 0, 0x82, 0x82, true},
        {"enable another bit", {0x84}, 0x02, 0, 0x02, 0x84, false},
        {"set then clear enable", {0x82, 0x02}, 0x02, 0, 0x02, 0x80, false},
        {"set all, clear some", {0xFF, 0x0F}, 0x7F, 0, 0xFF, 0xF0, true},
        {"IER clear form with every bit", {0xFF, 0x7F}, 0x40, 0, 0x40, 0x80, false},
        {"IFR write clears its ones", {0xFF}, 0x41, 0x01, 0xC0, 0xFF, true},
        {"IFR write of all flags", {0xFF}, 0x7F, 0x7F, 0x00, 0xFF, false},
        {"IFR bit 7 write clears nothing", {0xFF}, 0x10, 0x80, 0x90, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (uint8_t v : c.ierWrites) W(Ier, v);
        ViaRaiseFlags(c.raised);
        if (c.ifrWrite) W(Ifr, c.ifrWrite);
        EXPECT_EQ(R(Ifr), c.ifrRead);
        EXPECT_EQ(R(Ier), c.ierRead);
        EXPECT_EQ(Irq(), c.line);
    }
}

TEST_F(ViaTest, LineFollowsEnableChangesAndLeavesOtherBitsAlone) {
    PendingRequests = IrqDisk | ReqMenu;
    ViaRaiseFlags(0x10);
    EXPECT_FALSE(Irq());
    W(Ier, 0x90);
    EXPECT_EQ(PendingRequests, IrqDisk | ReqMenu | IrqVia);
    W(Ier, 0x10);
    EXPECT_EQ(PendingRequests, IrqDisk | ReqMenu);
}

TEST_F(ViaTest, PortAccessesClearTheirHandshakeFlags) {
    struct Case {
        const char* name;
        bool write;
        uint8_t reg;
        uint8_t left;
    };
    const Case cases[] = {
        {"read IRB", false, Orb, 0x67},      {"write ORB", true, Orb, 0x67},
        {"read IRA", false, Ora, 0x7C},      {"write ORA", true, Ora, 0x7C},
        {"read IRA nh", false, OraNh, 0x7F}, {"write ORA nh", true, OraNh, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ViaRaiseFlags(0x7F);
        if (c.write)
            W(c.reg, 0xFF);
        else
            R(c.reg);
        EXPECT_EQ(R(Ifr), c.left);
    }
}

TEST_F(ViaTest, MirroredEverySixteenBytesOnAPlainMachine) {
    WireMachine();
    struct Case {
        uint16_t address;
        uint8_t reg;
    };
    for (const Case c : {Case{0x0312, Ddrb}, Case{0x0313, Ddra}, Case{0x0346, T1lL}, Case{0x03FB, Acr}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        IoWriteHandlers[c.address & 0xFF](c.address, 0xA5);
        EXPECT_EQ(MemoryImage[0x0300 + c.reg], 0xA5);
        EXPECT_EQ(IoReadHandlers[c.address & 0xFF](c.address), 0xA5);
        EXPECT_EQ(R(c.reg), 0xA5);
        MemoryImage[0x0300 + c.reg] = 0;
    }
    IoWriteHandlers[0x12](0x0312, 0xFF);
    IoWriteHandlers[0x10](0x0310, 0x55);
    EXPECT_EQ(ViaState.OutputB, 0x55);
    EXPECT_EQ(R(Orb), 0x55);
    IoWriteHandlers[0xE5](0x03E5, 0x00); // T1C-H through the last mirror starts timer 1
    EXPECT_EQ(ViaState.T1Armed, 1);
}

TEST_F(ViaTest, DataDirectionMasksPortReads) {
    struct Case {
        const char* name;
        uint8_t ddrb;
        uint8_t orb;
        bool keyDown;
        uint8_t read;
    };
    // Row 6 is selected (port B bits 0-2 = 110) and the sound chip's column select scans
    // column 5 only, where A sits.
    const Case cases[] = {
        {"inputs 3 and 5, key up", 0xD7, 0x06, false, 0x26},
        {"inputs 3 and 5, key down", 0xD7, 0x06, true, 0x2E},
        {"inputs 3 and 5, ORB ones there", 0xD7, 0x2E, false, 0x26},
        {"all outputs, key down", 0xFF, 0x06, true, 0x06},
        {"all outputs, ORB ones", 0xFF, 0x2E, false, 0x2E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        AyRegisters[14] = static_cast<uint8_t>(~(1 << 5));
        if (c.keyDown) KeyboardMatrix[6] = 1 << 5;
        W(Ddrb, c.ddrb);
        W(Orb, c.orb);
        EXPECT_EQ(R(Orb), c.read);
    }

    SetUp();
    W(Ora, 0x5A);
    EXPECT_EQ(R(Ora), 0xFF); // DDRA 0 after reset: every pin is an input, pulled high
    W(Ddra, 0x0F);
    EXPECT_EQ(R(Ora), 0xFA);
    W(Ora, 0xA5);
    EXPECT_EQ(R(OraNh), 0xF5);
    EXPECT_EQ(ViaState.OutputA, 0xA5);
}

TEST_F(ViaTest, KeySenseThroughRowSelectAndColumnSelect) {
    struct Case {
        const char* name;
        int code;
        uint8_t row;
        uint8_t column;
    };
    const Case cases[] = {
        {"A", 30, 6, 5}, {"Space", 57, 4, 0}, {"Return", 28, 7, 5}, {"left Shift", 42, 4, 4}, {"=", 13, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        W(Ddrb, 0xD7);
        KeyEvent(c.code, 1);
        AyRegisters[14] = static_cast<uint8_t>(~(1 << c.column));
        W(Orb, c.row);
        EXPECT_EQ(R(Orb) & 0x08, 0x08);
        W(Orb, static_cast<uint8_t>((c.row + 1) & 7));
        EXPECT_EQ(R(Orb) & 0x08, 0x00) << "another row";
        W(Orb, c.row);
        // The sound chip calls the refresh after its register 14 changes.
        AyRegisters[14] = static_cast<uint8_t>(~(1 << ((c.column + 1) & 7)));
        RefreshKeySense();
        EXPECT_EQ(R(Orb) & 0x08, 0x00) << "another column";
        AyRegisters[14] = 0x00;     // every column scanned
        ViaState.PortBPins &= 0xD7; // as a restored snapshot may hold them
        RefreshKeySense();
        EXPECT_EQ(R(Orb) & 0x28, 0x28);
        KeyEvent(c.code, 0);
        W(Orb, c.row);
        EXPECT_EQ(R(Orb) & 0x08, 0x00) << "released";
    }
}

// The printer takes a character when the strobe (PB4, an output) falls, and acknowledges on
// CA1. Held low, or made an output while its bit is 0 (the ROM's set-up), it prints nothing.
TEST_F(ViaTest, PrinterStrobePrintsOnItsFallAndAcknowledges) {
    FILE* printed = std::tmpfile();
    ASSERT_NE(printed, nullptr);
    PrinterOutputFile = printed;
    PrinterActive = true;
    PrinterAcknowledge = [] { ViaRaiseFlags(0x02); };
    W(Ier, 0x82);
    W(Ddra, 0xFF);
    W(Ora, 'S');
    W(Ddrb, 0xF7); // ORB is 0: the strobe pin becomes an output already low
    EXPECT_EQ(R(Ifr), 0x00);
    W(Orb, 0xFF);
    W(Ora, 'A');
    W(Orb, 0xEF); // the strobe falls
    EXPECT_EQ(R(Ifr), 0x82);
    EXPECT_TRUE(Irq());
    W(Ora, 'B'); // writing ORA clears the acknowledge, as the ROM's driver does
    EXPECT_FALSE(Irq());
    W(Orb, 0xEE); // still low: no new strobe
    EXPECT_EQ(R(Ifr), 0x00);
    W(Orb, 0xFF);
    W(Orb, 0xEF);
    EXPECT_EQ(R(Ifr), 0x82);

    // Switched off, the byte strobed waits and nothing acknowledges it; switched on, it is
    // printed and acknowledged, once.
    R(Ora);
    SwitchPrinter(false);
    W(Ora, 'C');
    W(Orb, 0xFF);
    W(Orb, 0xEF);
    EXPECT_EQ(R(Ifr), 0x00);
    SwitchPrinter(true);
    EXPECT_EQ(R(Ifr), 0x82);
    R(Ora);
    SwitchPrinter(false);
    SwitchPrinter(true);
    EXPECT_EQ(R(Ifr), 0x00);

    std::rewind(printed);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, printed), 3u);
    EXPECT_STREQ(text, "ABC");
    std::fclose(printed);
    PrinterOutputFile = nullptr;
    PrinterAcknowledge = nullptr;
}

TEST_F(ViaTest, TapeRelayFollowsPortBBit6) {
    W(Ddrb, 0xFF);
    W(Orb, 0x40);
    EXPECT_TRUE(TapeRelayOn);
    W(Orb, 0x00);
    EXPECT_FALSE(TapeRelayOn);
    W(Ddrb, 0xBF); // bit 6 as an input floats high
    EXPECT_TRUE(TapeRelayOn);
}

TEST_F(ViaTest, JoystickOverlaysPortAReads) {
    W(Ddra, 0xFF);
    W(Ora, 0x40);
    KeyEvent(72, 1); // keypad 8: up
    EXPECT_EQ(R(Ora), 0x40) << "joystick off";
    Settings.Joystick = true;
    WireMachine();
    EXPECT_EQ(R(Ora), 0x6F);
    EXPECT_EQ(R(OraNh), 0x6F);
    KeyEvent(72, 0);
    EXPECT_EQ(R(Ora), 0x7F);
}

TEST_F(ViaTest, PcrSetsTheSoundChipBusControl) {
    W(Pcr, 0xFF);
    EXPECT_EQ(ViaState.ControlLines, 0xEE);
    EXPECT_EQ(R(Pcr), 0xFF);
    W(Pcr, 0xDD);
    EXPECT_EQ(ViaState.ControlLines, 0xCC);
}

// The Oric's firmware selects register 14 and writes a column mask through port A, then the
// key sense follows at once: the whole road from the VIA to the sound chip and back.
TEST_F(ViaTest, SoundChipRegisterWritesReachTheKeySense) {
    W(Ddra, 0xFF);
    W(Ddrb, 0xF7);
    KeyEvent(30, 1); // A: row 6, column 5
    W(Orb, 6);
    W(Ora, 14);
    W(Pcr, 0xFF); // latch the register number
    W(Pcr, 0xDD); // bus idle
    EXPECT_EQ(SelectedRegister, 14);
    W(Ora, static_cast<uint8_t>(~(1 << 5)));
    W(Pcr, 0xFD); // write the register
    W(Pcr, 0xDD);
    EXPECT_EQ(AyRegisters[14], static_cast<uint8_t>(~(1 << 5)));
    EXPECT_EQ(R(Orb) & 0x08, 0x08);
    W(Ora, 0xFF);
    W(Pcr, 0xFD);
    EXPECT_EQ(R(Orb) & 0x08, 0x00) << "no column scanned";
}

TEST_F(ViaTest, StoredRegistersReadBack) {
    const uint8_t regs[] = {Ddrb, Ddra, T1lL, T1lH, Sr, Acr, Pcr};
    for (uint8_t reg : regs) {
        W(reg, static_cast<uint8_t>(0x10 + reg));
        EXPECT_EQ(R(reg), 0x10 + reg) << int(reg);
    }
    W(T1cL, 0x77); // T1C-L writes the latch
    EXPECT_EQ(R(T1lL), 0x77);
    W(T2cL, 0x99); // T2C-L does not touch the image
    EXPECT_EQ(MemoryImage[0x0308], 0x00);
}

TEST_F(ViaTest, StateTravelsAsSixteenLittleEndianBytes) {
    ViaState = {0x04030201, 0x08070605, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    uint8_t saved[16];
    ViaSaveState(saved);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(saved[i], i + 1) << i;

    ViaReset();
    PendingRequests = IrqVia;
    ViaRestoreState(saved);
    EXPECT_EQ(ViaState.T1Countdown, 0x04030201u);
    EXPECT_EQ(ViaState.T2Countdown, 0x08070605u);
    EXPECT_EQ(ViaState.PortAPins, 0x09);
    EXPECT_EQ(ViaState.PortBPins, 0x0A);
    EXPECT_EQ(ViaState.ControlLines, 0x0B);
    EXPECT_EQ(ViaState.OutputA, 0x0C);
    EXPECT_EQ(ViaState.OutputB, 0x0D);
    EXPECT_EQ(ViaState.T2LatchLow, 0x0E);
    EXPECT_EQ(ViaState.T1Armed, 0x0F);
    EXPECT_EQ(ViaState.T2Armed, 0x10);
    EXPECT_EQ(PendingRequests, IrqVia); // nothing recomputed
}

// A latch of 0 must not stop time: the timer times out every 2 cycles (the old test counted
// 1), and the cycles of the slice that ran past them still all count.
TEST_F(ViaTest, ZeroLatchTimesOutEveryTwoCyclesAndTimePasses) {
    W(Acr, 0x40);
    W(Ier, 0xC0);
    StartT1(0);
    for (uint32_t t = 2; t < 1000; t += 2) {
        At(t);
        EXPECT_EQ(T1(), 0xFFFF) << t;
        W(Ifr, 0x40);
        At(t + 1);
        EXPECT_TRUE(Irq()) << t;
        EXPECT_EQ(T1(), 0) << t;
    }
    EXPECT_EQ(CurrentCycle(), 999u);
}

} // namespace
