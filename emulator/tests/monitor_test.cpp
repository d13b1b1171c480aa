// The machine-code monitor: its disassembly, expressions and label files on their own; its
// breakpoints, watches and stepping on the bare processor, driven through its commands; and
// the acceptance runs of the whole machine with the real Atmos ROM through --monitor-commands.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "bare_machine.h"
#include "board/snapshot.h"
#include "board/state_slots.h"
#include "devices/keyboard.h"
#include "devices/video.h"
#include "firmware_font.h"
#include "host/host_keys.h"
#include "panel/disassembler.h"
#include "panel/labels.h"
#include "panel/monitor.h"
#include "panel/monitor_expression.h"
#include "panel/monitor_overlay.h"
#include "quorvane_run.h"

using media_test::ReadFile;
using media_test::TempDir;
using media_test::WriteFile;

namespace {

std::string DisassembleBytes(uint16_t address, const std::vector<uint8_t>& bytes, const LabelTable* labels) {
    std::string text;
    disasm::Disassemble(
        address,
        [&](uint16_t a) {
            return static_cast<size_t>(a - address) < bytes.size() ? bytes[a - address] : uint8_t{0};
        },
        labels, text);
    return text;
}

TEST(MonitorDisassembler, InstructionsAsOurProcessorRunsThem) {
    LabelTable labels;
    std::string error;
    ASSERT_TRUE(labels.Load("al C:1234 .target\nal C:00FE .ptr\n", "l", error)) << error;
    struct Case {
        uint16_t address;
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {0x1000, {0xA9, 0x05}, "1000  A9 05     LDA #$05        2"},
        {0x1000, {0xBD, 0x00, 0x20}, "1000  BD 00 20  LDA $2000,X     4(+1)"},
        {0x1000, {0x9D, 0x00, 0x20}, "1000  9D 00 20  STA $2000,X     5"},
        {0x1000, {0x91, 0xFE}, "1000  91 FE     STA (ptr),Y     6"},
        {0x1000, {0x20, 0x34, 0x12}, "1000  20 34 12  JSR target      6"},
        {0x1000, {0x6C, 0x34, 0x12}, "1000  6C 34 12  JMP (target)    5"},
        {0x1000, {0x0A}, "1000  0A        ASL A           2"},
        {0x1000, {0x00, 0x42}, "1000  00 42     BRK #$42        7"},
        // Branch targets, and the cycles of a taken branch that stays in its page or leaves it.
        {0x1000, {0xD0, 0xFE}, "1000  D0 FE     BNE $1000       2/3"},
        {0x10FD, {0xF0, 0x02}, "10FD  F0 02     BEQ $1101       2/4"},
        {0x1232, {0x10, 0x00}, "1232  10 00     BPL target      2/3"},
        // Undocumented opcodes say what this processor does with them.
        {0x1000, {0x87, 0x10}, "1000  87 10     SAX $10         3    ; undocumented: M = A AND X"},
        {0x1000,
         {0x0B, 0x0F},
         "1000  0B 0F     ANC #$0F        2    ; undocumented: A = A AND #, C unchanged"},
        {0x1000,
         {0xEF, 0x00, 0x03},
         "1000  EF 00 03  ISC $0300       8    ; undocumented: RAM only: M = M + 1, SBC M"},
        {0x1000,
         {0x9E, 0x00, 0x12},
         "1000  9E 00 12  SHX $1200       4    ; undocumented: M = X AND H, Y not added"},
        {0x1000, {0xDC, 0x00, 0x12}, "1000  DC 00 12  NOP $1200,X     2    ; undocumented: no access"},
        {0x1000,
         {0x02},
         "1000  02        TRP             3    ; undocumented: trap: ROM hook, halts when unknown"},
        {0x1000, {0xEB, 0x01}, "1000  EB 01     SBC #$01        2    ; undocumented"},
    };
    for (const Case& c : cases) EXPECT_EQ(DisassembleBytes(c.address, c.bytes, &labels), c.text);
}

const std::string Deep(200, '(');
// A chain of additions whose tree would be deeper than evaluation may recurse.
const std::string Long = [] {
    std::string text = "1";
    for (int i = 0; i < 600; ++i) text += "+1";
    return text;
}();

TEST(MonitorExpression, NumbersLabelsRegistersAndOperators) {
    LabelTable labels;
    std::string error;
    ASSERT_TRUE(labels.Load("al 000812 ._main\nal C:0ADD .add\n", "l", error)) << error;
    ExpressionContext context;
    context.Labels = &labels;
    context.Register = [](const std::string& name, uint32_t& v) {
        if (name != "pc") return false;
        v = 0xC000;
        return true;
    };
    const uint8_t memory[4] = {0x12, 0x80, 0x34, 0x00};
    context.Read = [&](uint16_t a) { return a < 4 ? memory[a] : uint8_t{0}; };
    struct Case {
        const char* text;
        uint32_t value;
    };
    const Case good[] = {
        {"C000", 0xC000},
        {"$ff", 0xFF},
        {"0x10", 0x10},
        {"#100", 100},
        {"%101", 5},
        {"'A'", 0x41},
        {"_main+3", 0x815},
        {"add", 0xADD},
        {".add", 0xADD},
        {"@PC+2", 0xC002},
        {"<$1234", 0x34},
        {">$1234", 0x12},
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"-1&FFFF", 0xFFFF},
        {"F0|0F^FF", 0xF0 | (0x0F ^ 0xFF)},
        {"~0", 0xFFFFFFFF},
        {"#10/#3", 3},
        {"FFFFFFFF", 0xFFFFFFFF},
        // Comparisons and logic give 1 or 0 and bind more loosely than the bitwise operators.
        {"[1]&80==80", 1},
        {"[0]==12 && [2]!=34", 0},
        {"[[0]]==$8012", 1},
        {"[[1]]", 0x3480},
        {"[ [3]+2 ]", 0x34},
        {"1<2", 1},
        {"2<=2", 1},
        {"3>=4", 0},
        {"2>1||1/0", 1},
        {"0&&1/0", 0},
        {"!0", 1},
        {"!5", 0},
        {"<$1234>$12", 1},
        {"1 + 2 * 3 == 7", 1},
        {"@pc>=C000 && @pc<C100", 1},
    };
    for (const Case& c : good) {
        uint32_t v = 0;
        EXPECT_TRUE(EvaluateExpression(c.text, context, v, error)) << c.text << ": " << error;
        EXPECT_EQ(v, c.value) << c.text;
    }
    struct Bad {
        const char* text;
        const char* error;
    };
    const Bad bad[] = {
        {"1/0", "division by zero"},
        {"_mian", "unknown label _mian"},
        {"(1", "missing \")\""},
        {"$", "expected digits"},
        {"1FFFFFFFF", "number too large"},
        {"@q", "unknown register @q"},
        {"1+", "expression ends too early"},
        {"", "empty expression"},
        {"1)", "unexpected \")\""},
        {Deep.c_str(), "expression nested too deeply"},
        {"[1", "missing \"]\""},
        {"[[1]", "missing \"]]\""},
        {"1==", "expression ends too early"},
        {Long.c_str(), "expression too long"},
    };
    for (const Bad& c : bad) {
        uint32_t v = 0;
        error.clear();
        EXPECT_FALSE(EvaluateExpression(c.text, context, v, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(MonitorLabels, ReadsLd65AndViceLinesAndRefusesBadFilesWhole) {
    LabelTable labels;
    std::string error;
    ASSERT_TRUE(labels.Load("al 000800 .__MAIN_START__\r\nal 000800 ._main\n\nal C:C000 .rom\n", "f", error));
    ASSERT_NE(labels.NameAt(0x0800), nullptr);
    EXPECT_EQ(*labels.NameAt(0x0800), "_main"); // never the linker's own names
    uint16_t a = 0;
    EXPECT_TRUE(labels.Find("rom", a));
    EXPECT_EQ(a, 0xC000);
    EXPECT_EQ(labels.Size(), 3u);

    const std::pair<const char*, const char*> bad[] = {
        {"al 0900 .ok\nfoo 0900 .x\n", "f:2: not a label line (\"al ADDRESS .name\")"},
        {"al C:10000 .big\n", "f:1: bad address \"10000\""},
        {"al C:1000\n", "f:1: expected an address and a name after \"al\""},
        {"al C:1000 .a b\n", "f:1: unexpected \"b\" after the name"},
        {"al C:1000 .a+b\n", "f:1: bad label name"},
    };
    for (const auto& [text, message] : bad) {
        EXPECT_FALSE(labels.Load(text, "f", error)) << text;
        EXPECT_EQ(error, message);
    }
    EXPECT_EQ(labels.Size(), 3u); // nothing of a refused file was added
    EXPECT_FALSE(labels.Find("ok", a));
}

// The window's command line: typing, Shift, Backspace, history, Escape, and the picture put
// back when it closes; the keys it takes never reach the Oric's keyboard.
TEST(MonitorOverlay, TypedLinesHistoryAndThePictureBack) {
    std::memset(FrameBuffer, 3, sizeof FrameBuffer);
    const auto type = [](std::initializer_list<int> codes) {
        for (const int code : codes) {
            OverlayKey(code, true);
            if (code != 42) OverlayKey(code, false);
        }
    };
    std::string line;
    bool escaped = false;
    type({19, 57, 42, 30, 13}); // r, space, Shift down, A, =
    OverlayKey(42, false);      // Shift up
    type({2, 13, 14, 28});      // 1, =, Backspace, Return
    ASSERT_TRUE(OverlayTakeLine(line, escaped));
    EXPECT_EQ(line, "r A+1");
    EXPECT_FALSE(escaped);
    EXPECT_FALSE(OverlayTakeLine(line, escaped)); // nothing more typed
    type({103, 28});                              // Up recalls it
    ASSERT_TRUE(OverlayTakeLine(line, escaped));
    EXPECT_EQ(line, "r A+1");
    type({34, 1}); // g, then Escape
    ASSERT_TRUE(OverlayTakeLine(line, escaped));
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(OverlayKey(68, true)); // F10 keeps its own work

    OverlayWrite("PC=C000");
    OverlayDraw("mon> ");
    // The last row holds the prompt: its first cell is the glyph of 'm', ink on black.
    const uint8_t* glyph = FirmwareFont['m' - FirmwareFontFirstCode];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(FrameBuffer[(27 * 8 + y) * ScreenWidth + x] != 0, ((glyph[y] >> (5 - x)) & 1) != 0);
    OverlayClose();
    for (const uint8_t pixel : FrameBuffer) ASSERT_EQ(pixel, 3);

    // Taken keys never reach the machine; one it already held still goes up for it.
    std::memset(KeyboardMatrix, 0, sizeof KeyboardMatrix);
    KeyEvent(30, 1);
    const std::vector<uint8_t> held(KeyboardMatrix, KeyboardMatrix + 8);
    KeyInterceptor = OverlayKey;
    KeyEvent(31, 1);
    EXPECT_EQ(std::vector<uint8_t>(KeyboardMatrix, KeyboardMatrix + 8), held);
    KeyEvent(30, 0);
    KeyInterceptor = nullptr;
    KeyEvent(31, 0);
    EXPECT_EQ(std::vector<uint8_t>(KeyboardMatrix, KeyboardMatrix + 8), std::vector<uint8_t>(8, 0));
    OverlayTakeLine(line, escaped);
}

// The text a row of the overlay shows, read back from the picture glyph by glyph.
std::string OverlayRow(int row) {
    std::string text;
    for (int column = 0; column < ScreenWidth / 6; ++column) {
        char found = '?';
        for (int g = 0; g < FirmwareFontGlyphCount; ++g) {
            bool same = true;
            for (int y = 0; y < 8 && same; ++y)
                for (int x = 0; x < 6 && same; ++x)
                    same = (FrameBuffer[(row * 8 + y) * ScreenWidth + column * 6 + x] != 0) ==
                           (((FirmwareFont[g][y] >> (5 - x)) & 1) != 0);
            if (same) {
                found = static_cast<char>(FirmwareFontFirstCode + g);
                break;
            }
        }
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Long lines break at their last space that fits, so no word or hex byte is split; PageUp and
// PageDown move through the last 500 rows, and new output or typing comes back to the end.
TEST(MonitorOverlay, LinesWrapAtSpacesAndScrollBack) {
    const struct {
        const char* line;
        size_t columns;
        std::vector<std::string> rows;
    } cases[] = {
        {"short", 40, {"short"}},
        {"aaaa bbbb cccc", 8, {"aaaa", "bbbb", "cccc"}},
        {"aaaa bbbb cccc", 9, {"aaaa bbbb", "cccc"}},
        {"aaaa     bbbb", 6, {"aaaa", "bbbb"}},
        {"abcdefghijk", 5, {"abcde", "fghij", "k"}}, // a word longer than the row
        {"  indented wordthatislong", 10, {"  indented", "wordthatis", "long"}},
        {"lc                              forget all labels", 40, {"lc  forget all labels"}},
        {"lc      forget", 40, {"lc      forget"}}, // a line that fits keeps its columns
        {"0600  A9 00 8D 00 02 EE 00 02 4C 05 06 00 00 00 00 00  ........L.......",
         40,
         {"0600  A9 00 8D 00 02 EE 00 02 4C 05 06", "00 00 00 00 00  ........L......."}},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapOverlayLine(c.line, c.columns), c.rows) << c.line;

    std::string line;
    bool escaped = false;
    OverlayKey(1, true); // nothing typed before
    OverlayTakeLine(line, escaped);
    for (int i = 0; i < 600; ++i) OverlayWrite("line " + std::to_string(i));
    OverlayDraw("mon> ");
    EXPECT_EQ(OverlayRow(26), "line 599");
    OverlayKey(104, true); // PageUp: 26 rows back, one of the last page kept in view
    OverlayKey(104, false);
    OverlayDraw("mon> ");
    EXPECT_EQ(OverlayRow(26), "line 573");
    EXPECT_EQ(OverlayRow(27).substr(0, 5), "mon> ") << "the command line stays";
    for (int i = 0; i < 30; ++i) OverlayKey(104, true);
    OverlayDraw("mon> ");
    EXPECT_EQ(OverlayRow(0), "line 100") << "the oldest of the 500 rows kept";
    OverlayKey(109, true); // PageDown
    OverlayDraw("mon> ");
    EXPECT_EQ(OverlayRow(0), "line 126");
    OverlayKey(34, true); // typing comes back to the end
    OverlayKey(34, false);
    OverlayDraw("mon> ");
    EXPECT_EQ(OverlayRow(26), "line 599");
    EXPECT_EQ(OverlayRow(27).substr(0, 6), "mon> g");
    OverlayKey(1, true);
    OverlayTakeLine(line, escaped);
    OverlayClose();
}

// ---- the bare processor -----------------------------------------------------------------------

// A slice end that only keeps the cycle count, so CurrentCycle counts every cycle run.
void CountingSliceEnd() {
    SchedulerState.TotalCycles += SchedulerState.SliceLength;
    SchedulerState.SliceLength = 1000;
    CycleBudget = 1000;
}

class MonitorOnBareMachine : public BareMachine {
  protected:
    void SetUp() override {
        MonitorReset();
        BareMachine::SetUp();
        SliceEndHandler = CountingSliceEnd;
        SchedulerState = {CountdownIdle, CountdownIdle, 1000, 0};
        CycleBudget = 1000;
        // 0200: LDA #5; JSR 0210; STA 0300; LDA 0301; STA (80),Y; JMP 020D
        // 0210: INX; PHA; PLA; RTS          IRQ handler 0400: RTI
        Program(0x0200, {0xA9, 0x05, 0x20, 0x10, 0x02, 0x8D, 0x00, 0x03, 0xAD, 0x01,
                         0x03, 0x91, 0x80, 0x4C, 0x0D, 0x02, 0xE8, 0x48, 0x68, 0x60});
        Load(0x0400, {0x40});
        Load(0x0080, {0x00, 0x40});
        SetVector(0xFFFE, 0x0400);
        MonitorTestDrive(&output);
        std::string error;
        ASSERT_TRUE(MonitorConfigure(true, nullptr, nullptr, error));
        MonitorArmStart();
        Run({});
    }
    void TearDown() override {
        MonitorReset();
        MonitorTestDrive(nullptr);
        ASSERT_TRUE(MonitorConfigure(false, nullptr, nullptr, error_));
        BareMachine::TearDown();
    }
    // Runs the commands at the current stop; returns when a stop finds none left.
    std::string Run(const std::vector<std::string>& commands) {
        output.clear();
        for (const std::string& c : commands) MonitorQueue(c);
        CpuRun();
        return output;
    }
    static uint32_t Cycle() { return CurrentCycle(); }

    std::string output;
    std::string error_;
};

TEST_F(MonitorOnBareMachine, StopsBeforeTheInstructionThatMeetsABreakpoint) {
    struct Case {
        std::vector<std::string> commands;
        const char* reason;
        uint16_t pc;
    };
    const Case cases[] = {
        {{"b 0210", "g"}, "Breakpoint 1 at 0210", 0x0210},
        {{"bw 0300", "g"}, "Write watch 1: writes 0300", 0x0205},
        {{"br 0301 030F", "g"}, "Read watch 1: reads 0301", 0x0208},
        {{"bw 4000 40FF", "g"}, "Write watch 1: writes 4000", 0x020B}, // through (zp),Y
        {{"bw 01FE", "g"}, "Write watch 1: writes 01FE", 0x0202},      // JSR's push
        {{"br 01FF", "g"}, "Read watch 1: reads 01FF", 0x0213},        // RTS's pull
        {{"b 0205", "b 0210", "bd 2", "g"}, "Breakpoint 1 at 0205", 0x0205},
        {{"u 0208"}, "Reached 0208", 0x0208},
        {{"s 3"}, "Step", 0x0211},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        SetUp();
        const std::string out = Run(c.commands);
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        EXPECT_EQ(Cpu.PC, c.pc) << out;
        // Stopped before the instruction: no device has seen its access yet.
        if (c.pc == 0x0205) {
            EXPECT_TRUE(PageThreeLog.empty());
        }
        MonitorReset();
    }
}

TEST_F(MonitorOnBareMachine, MonitorKeysStopTheRunningMachine) {
    for (const int code : {87, 119}) { // F11, Pause/Break
        SCOPED_TRACE(code);
        SetUp();
        Run({"u 020D"});
        MonitorTestDrive(nullptr);
        MonitorReset();
        ASSERT_FALSE(InstructionWatchOn);
        MonitorTestDrive(&output);
        KeyEvent(code, 1);
        KeyEvent(code, 0);
        EXPECT_TRUE(InstructionWatchOn);
        EXPECT_TRUE(PendingRequests & ReqLeaveRun);
        CpuRun(); // leaves at once, to come back with the watch on
        const std::string out = Run({});
        EXPECT_NE(out.find("Stopped by the monitor key"), std::string::npos) << out;
        EXPECT_EQ(Cpu.PC, 0x020D);
    }
}

TEST_F(MonitorOnBareMachine, StepOverAndRunToReturnCountTheRoutine) {
    Run({"s"}); // at the JSR
    ASSERT_EQ(Cpu.PC, 0x0202);
    const uint32_t before = Cycle();
    const std::string out = Run({"n"});
    EXPECT_EQ(Cpu.PC, 0x0205) << out;
    // JSR 6, INX 2, PHA 3, PLA 4, RTS 6.
    EXPECT_EQ(Cycle() - before, 21u);
    EXPECT_NE(out.find("Stepped over (+21 cycles)"), std::string::npos) << out;
    EXPECT_EQ(Cpu.X, 1);

    SetUp();
    Run({"u 0211"});
    const std::string back = Run({"rt"});
    EXPECT_NE(back.find("Returned"), std::string::npos) << back;
    EXPECT_EQ(Cpu.PC, 0x0205);
    EXPECT_EQ(Cpu.S, 0xFF);
}

TEST_F(MonitorOnBareMachine, InterruptBreakStopsAtTheHandlersFirstInstruction) {
    Run({"u 020D", "bi"});
    RaiseRequest(IrqVia);
    const std::string out = Run({"g"});
    ClearRequest(IrqVia);
    EXPECT_NE(out.find("Breakpoint 1: interrupt taken"), std::string::npos) << out;
    EXPECT_EQ(Cpu.PC, 0x0400);
    EXPECT_EQ(Cpu.S, 0xFC);
    EXPECT_TRUE(Cpu.StatusByte & 0x04);
}

TEST_F(MonitorOnBareMachine, RegistersMemoryAndSearch) {
    struct Case {
        const char* command;
        const char* shows;
    };
    const Case cases[] = {
        {"r a=12 x=#10 pc=0208 c=1 d=1", "PC=0208 A=12 X=0A Y=00 S=FF P=09 nv--DizC"},
        {"w 1000 41 42 \"CD\"", "Wrote 4 bytes at 1000"},
        {"m 1000 1007", "1000  41 42 43 44 00 00 00 00                          ABCD...."},
        {"f 1004 1007 EE FF", "Filled 1004-1007"},
        {"m 1004 1007", "1004  EE FF EE FF"},
        {"h 0000 FFFF \"BCD\"", "1001"},
        {"h 0000 FFFF 99 98 97", "Not found"},
        {"d 0202 0202", "  0202  20 10 02  JSR $0210       6"},
        {"w rom:C000 5A", "Wrote 1 byte at C000"},
        {"m rom:C000 C000", "C000  5A"},
        {"m C000 C000", "C000  00"}, // the overlay RAM is mapped in this fixture
        {"m bank9:C000", "? unknown slot \"bank9\""},
        {"m rom:1000", "? the rom slot is seen at C000-FFFF"},
        {"b rom:C000", "? breakpoints are on the processor's addresses"},
        {"zz", "? unknown command \"zz\" (help lists them)"},
        {"r q=1", "? unknown register q"},
        {"bd 7", "? no breakpoint 7"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_FALSE(MonitorCommand(c.command, out));
        EXPECT_NE(out.find(c.shows), std::string::npos) << c.command << "\n" << out;
    }
    EXPECT_EQ(MemoryImage[RomSlot], 0x5A);
    // A write through the mapping in page 3 reaches the device.
    std::string out;
    MonitorCommand("w 0305 77", out);
    EXPECT_EQ(PageThreeLog, (std::vector<PageThreeAccess>{{'w', 0x0305, 0x77}}));
}

TEST_F(MonitorOnBareMachine, SnapshotSavedAndLoadedLeavesTheMachineAsItWas) {
    TempDir dir;
    Run({"u 0211"});
    // The check of a loaded snapshot wants the frame event a real machine always has.
    SchedulerState.FrameCountdown = 20000;
    const CpuRegistersRecord saved = Cpu;
    uint8_t stack[0x100];
    std::memcpy(stack, MemoryImage + 0x100, sizeof stack);
    std::string out;
    MonitorCommand("save " + (dir / "snap"), out);
    EXPECT_NE(out.find("Saved"), std::string::npos) << out;
    EXPECT_GT(ReadFile(dir / "snap").size(), SnapshotFileSize) << "the Dump format with its trailer";
    // Saving changes nothing, not even the stack bytes below S that the file's push uses.
    EXPECT_EQ(std::memcmp(stack, MemoryImage + 0x100, sizeof stack), 0);
    EXPECT_EQ(Cpu.S, saved.S);

    MonitorCommand("r a=99 pc=0200", out);
    MemoryImage[0x1234] = 0x55;
    out.clear();
    MonitorCommand("load " + (dir / "snap"), out);
    EXPECT_NE(out.find("Loaded"), std::string::npos) << out;
    EXPECT_EQ(Cpu.PC, saved.PC);
    EXPECT_EQ(Cpu.A, saved.A);
    EXPECT_EQ(Cpu.S, saved.S);
    EXPECT_EQ(MemoryImage[0x1234], 0);

    // The loaded machine steps on from the loaded program counter: one instruction, PHA.
    EXPECT_NE(Run({"s"}).find("PC=0212"), std::string::npos);

    // A snapshot written by the quit keys keeps their requests; loaded here they are dropped.
    std::string quitting = ReadFile(dir / "snap");
    quitting[SnapshotRamSize + SnapPendingRequests + 1] = static_cast<char>((ReqQuit | ReqSnapshotQuit) >> 8);
    WriteFile(dir / "quitting", quitting);
    MonitorCommand("load " + (dir / "quitting"), out);
    EXPECT_EQ(PendingRequests & (ReqQuit | ReqSnapshotQuit), 0);

    // One saved on another model needs its own ROM: refused, and the machine stays as it is.
    Settings.RomType = RomKind::Oric1;
    MonitorCommand("save " + (dir / "oric1"), out);
    Settings.RomType = RomKind::Atmos;
    MonitorCommand("r a=77", out);
    out.clear();
    MonitorCommand("load " + (dir / "oric1"), out);
    EXPECT_NE(out.find("was saved on another machine"), std::string::npos) << out;
    EXPECT_EQ(Cpu.A, 0x77);

    // A bad label file is refused whole, with its line, and the labels loaded before stay.
    WriteFile(dir / "good", "al C:0200 .start\n");
    WriteFile(dir / "bad", "al C:0300 .via\nal C:zz .x\n");
    out.clear();
    MonitorCommand("ll " + (dir / "good"), out);
    MonitorCommand("ll " + (dir / "bad"), out);
    MonitorCommand("lb", out);
    EXPECT_NE(out.find("1 labels (1 new)"), std::string::npos) << out;
    EXPECT_NE(out.find("? " + (dir / "bad") + ":2: bad address \"zz\""), std::string::npos) << out;
    EXPECT_NE(out.find("0200  start"), std::string::npos) << out;
    EXPECT_EQ(out.find("via"), std::string::npos) << out;

    out.clear();
    WriteFile(dir / "short", "abc");
    MonitorCommand("load " + (dir / "short"), out);
    EXPECT_NE(out.find("short is incomplete"), std::string::npos) << out;
    EXPECT_EQ(Cpu.PC, saved.PC); // as the last good load left it

    // A digit is a slot: the file the save-state keys use, in the current folder.
    media_test::WorkingDir in(dir.path());
    SetStateTitle("game.tap");
    out.clear();
    MonitorCommand("save 3", out);
    EXPECT_NE(out.find("Saved game-3.sav"), std::string::npos) << out;
    EXPECT_GT(ReadFile(dir / "game-3.sav").size(), SnapshotFileSize);
    MonitorCommand("r a=66", out);
    MonitorCommand("load 3", out);
    EXPECT_EQ(Cpu.A, 0x77);
    out.clear();
    MonitorCommand("load 4", out);
    EXPECT_NE(out.find("game-4.sav does not exist"), std::string::npos) << out;
    SetStateTitle(nullptr);
}

// lf, ll and ld read only a regular file, and no more of it than they can use: a device that never
// ends, a FIFO without a writer or a folder is refused at once with its reason, and nothing is
// loaded.
TEST_F(MonitorOnBareMachine, LoadsRefuseWhatIsNoFileOrTooLarge) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    WriteFile(dir / "big", std::string(0x10001, 'x'));
    struct Case {
        std::string command;
        std::string said;
    };
    const Case cases[] = {
        {"lf /dev/zero 0", "? /dev/zero is not a regular file"},
        {"lf " + (dir / "fifo") + " 0", "? " + (dir / "fifo") + " is not a regular file"},
        {"lf " + dir.path() + " 0", "? " + dir.path() + " is not a regular file"},
        {"lf " + (dir / "big") + " 0", "? " + (dir / "big") + " is too large (more than 65536 bytes)"},
        {"lf " + (dir / "absent") + " 0", "? " + (dir / "absent") + " not found"},
        {"ll /dev/zero", "? /dev/zero is not a regular file"},
        {"ll " + (dir / "fifo"), "? " + (dir / "fifo") + " is not a regular file"},
        {"ll " + dir.path(), "? " + dir.path() + " is not a regular file"},
        {"ld /dev/zero", "? /dev/zero is not a regular file"},
        {"ld " + (dir / "fifo"), "? " + (dir / "fifo") + " is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string out;
        MonitorCommand(c.command, out);
        EXPECT_EQ(out.substr(0, out.find('\n')), c.said);
        EXPECT_EQ(MemoryImage[0], 0) << "nothing loaded";
    }
    // A file of all 65536 bytes still fits from 0000.
    WriteFile(dir / "all", std::string(0x10000, '\x01'));
    std::string out;
    MonitorCommand("lf " + (dir / "all") + " 0", out);
    EXPECT_NE(out.find("Loaded 65536 bytes at 0000-FFFF"), std::string::npos) << out;
}

// ---- the whole machine --------------------------------------------------------------------

// Runs quorvane on the Atmos ROM with monitor commands; returns the monitor's output.
std::string RunMonitor(const std::string& atmos, const TempDir& dir, const std::string& commands,
                       const std::string& events = "") {
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + atmos + "\n");
    WriteFile(dir / "commands", commands);
    std::vector<std::string> args = {"--headless", "--warp",           "--monitor-commands",
                                     "commands",   "--monitor-output", "out"};
    if (!events.empty()) {
        WriteFile(dir / "events", events);
        args.insert(args.end(), {"--events", "events"});
    }
    const auto run = quorvane_test::RunQuorvane(dir.path(), args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return ReadFile(dir / "out");
}

struct Stop {
    std::string reason;
    std::map<std::string, uint32_t> registers;
    std::string instruction;
};

// Each stop's three lines: why, the registers, the instruction at PC.
std::vector<Stop> Stops(const std::string& out) {
    std::vector<Stop> stops;
    std::istringstream in(out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i].find(" cycles)") == std::string::npos || lines[i + 1].compare(0, 3, "PC=") != 0)
            continue;
        Stop stop{lines[i], {}, lines[i + 2]};
        std::istringstream words(lines[i + 1]);
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = word.substr(0, eq);
            stop.registers[name] =
                static_cast<uint32_t>(std::stoul(word.substr(eq + 1), nullptr, name == "cycle" ? 10 : 16));
        }
        stops.push_back(stop);
    }
    return stops;
}

TEST(MonitorOnAtmos, BreakpointAtTheKeyboardReadStopsThereWithItsCaller) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir dir;
    // EB78 is the ROM's read of the keyboard buffer, called by BASIC's input loop.
    const std::string out = RunMonitor(atmos, dir, "b EB78\ng\nm 0100+@s+1 0100+@s+2\nq\n");
    const std::vector<Stop> stops = Stops(out);
    ASSERT_EQ(stops.size(), 2u) << out;
    EXPECT_EQ(stops[1].reason.rfind("Breakpoint 1 at EB78", 0), 0u) << out;
    EXPECT_EQ(stops[1].registers.at("PC"), 0xEB78u);
    EXPECT_EQ(stops[1].instruction, "> EB78  AD DF 02  LDA $02DF       4");
    // The return address on the stack is the last byte of BASIC's call through the ROM's
    // vector in page 2, which jumps to EB78.
    const size_t row = out.find("\n01", out.find("mon> m 0100"));
    ASSERT_NE(row, std::string::npos) << out;
    const unsigned back = static_cast<unsigned>(std::stoul(out.substr(row + 7, 2), nullptr, 16) |
                                                (std::stoul(out.substr(row + 10, 2), nullptr, 16) << 8));
    const std::string call = RunMonitor(atmos, dir,
                                        "b EB78\ng\nd #" + std::to_string(back - 2) + " #" +
                                            std::to_string(back) + "\nd 023B 023B\nq\n");
    EXPECT_NE(call.find("20 3B 02  JSR $023B"), std::string::npos) << call;
    EXPECT_NE(call.find("023B  4C 78 EB  JMP $EB78"), std::string::npos) << call;
}

TEST(MonitorOnAtmos, StepOverAJsrCountsWhatTheRoutineTook) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir dir;
    // F8A9 calls the ROM's FA14 (the sound chip's set-up) during the cold start.
    const std::vector<Stop> over = Stops(RunMonitor(atmos, dir, "u F8A9\nn\nq\n"));
    ASSERT_EQ(over.size(), 3u);
    EXPECT_EQ(over[1].instruction, "> F8A9  20 14 FA  JSR $FA14       6");
    EXPECT_EQ(over[2].registers.at("PC"), 0xF8ACu);
    EXPECT_EQ(over[2].registers.at("S"), over[1].registers.at("S"));
    // The same stretch run by running to the address after the call takes the same cycles.
    const std::vector<Stop> until = Stops(RunMonitor(atmos, dir, "u F8A9\nu F8AC\nq\n"));
    ASSERT_EQ(until.size(), 3u);
    EXPECT_EQ(over[2].registers, until[2].registers);
    EXPECT_GT(over[2].registers.at("cycle") - over[1].registers.at("cycle"), 6u);
    EXPECT_NE(over[2].reason.find("Stepped over"), std::string::npos);
}

TEST(MonitorOnAtmos, WriteWatchStopsAtThePrintOfReady) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir dir;
    // "Ready" is printed on row 7 from column 2: its R lands at BB80 + 7 * 40 + 2.
    std::string commands = "bw BC9A\n";
    for (int i = 0; i < 8; ++i) commands += "g\n"; // the cursor's blinking stops later on
    const std::vector<Stop> stops = Stops(RunMonitor(atmos, dir, commands + "q\n"));
    // The first store of an R there is the print; the screen's clearing came before it.
    size_t first = 1;
    while (first < stops.size() && stops[first].registers.at("A") != 'R') ++first;
    ASSERT_LT(first, stops.size());
    EXPECT_GT(first, 1u);
    EXPECT_EQ(stops[first].reason.rfind("Write watch 1: writes BC9A", 0), 0u);
    EXPECT_NE(stops[first].instruction.find("STA ($12),Y"), std::string::npos) << stops[first].instruction;
}

TEST(MonitorOnAtmos, ReadWatchOnPortBStopsTheInterruptHandler) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir dir;
    const std::vector<Stop> stops = Stops(RunMonitor(atmos, dir, "bi\nbr 0300\ng\ng\ng\ng\ng\ng\nq\n"));
    size_t read = 1;
    while (read < stops.size() && stops[read].reason.find("Read watch") == std::string::npos) ++read;
    ASSERT_LT(read, stops.size());
    const Stop& entry = stops[read - 1];
    EXPECT_EQ(stops[read].reason.rfind("Read watch 2: reads 0300", 0), 0u) << stops[read].reason;
    // The stop before is the interrupt's entry, and the read comes deeper in the stack than
    // its frame, before the next interrupt (10000 cycles on): the handler's keyboard scan.
    EXPECT_NE(entry.reason.find("Breakpoint 1: interrupt taken"), std::string::npos) << entry.reason;
    EXPECT_LT(stops[read].registers.at("S"), entry.registers.at("S"));
    EXPECT_LT(stops[read].registers.at("cycle") - entry.registers.at("cycle"), 10000u);
}

TEST(MonitorOnAtmos, LabelsOfACc65ProgramShowInTheDisassembly) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    if (std::system("cl65 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cc65 is not installed";
    TempDir dir;
    WriteFile(dir / "prog.c", "unsigned char counter;\n"
                              "void bump(void) { ++counter; }\n"
                              "int main(void) { bump(); bump(); return counter; }\n");
    const std::string build =
        "cd " + dir.path() + " && cl65 -t none --start-addr 0x0600 -Ln prog.lbl -o prog.bin prog.c";
    ASSERT_EQ(std::system(build.c_str()), 0);
    const std::string out =
        RunMonitor(atmos, dir, "lf prog.bin 0600\nll prog.lbl\nd _main _main+8\nb _bump\nr pc=_main\ng\nq\n");
    EXPECT_NE(out.find("\n_main:\n"), std::string::npos) << out;
    EXPECT_NE(out.find("JSR _bump"), std::string::npos) << out;
    const std::vector<Stop> stops = Stops(out);
    ASSERT_EQ(stops.size(), 2u) << out;
    EXPECT_NE(stops[1].reason.find("Breakpoint 1 at"), std::string::npos);
    EXPECT_NE(out.find("Set 1   exec      "), std::string::npos);
    EXPECT_NE(out.find(" _bump\n"), std::string::npos) << out;
}

TEST(MonitorOnAtmos, DeviceStateShowsTheDiskController) {
    REQUIRE_MEDIA_FILE(disk, "disks/sedoric40_system.dsk");
    const std::string media = media_test::MediaDir();
    TempDir dir;
    WriteFile(dir / "quorvane.ini", "AtmosRom=" + media + "/roms/basic11b.rom\nMicrodiscEprom=" + media +
                                        "/roms/microdis.rom\nDriveA=yes\n");
    WriteFile(dir / "commands", "dev\nq\n");
    const auto run =
        quorvane_test::RunQuorvane(dir.path(), {"-d", disk, "--headless", "--warp", "--monitor-commands",
                                                "commands", "--monitor-output", "out"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string out = ReadFile(dir / "out");
    EXPECT_NE(out.find("Disk  Microdisc command "), std::string::npos) << out;
    EXPECT_NE(out.find("; drive A side 0"), std::string::npos) << out;
    EXPECT_NE(out.find(disk), std::string::npos) << out;
}

// The commands file is read as the events file is; the output is created as the WAV file is:
// never one of the program's inputs, never through a link, only ever a regular file. Each
// refusal stops the start with its line, and every file stays as it was.
TEST(MonitorOnAtmos, UnreadableCommandsOrOutputStopTheStart) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir dir;
    const std::string settings = "AtmosRom=" + atmos + "\n";
    WriteFile(dir / "quorvane.ini", settings);
    WriteFile(dir / "cmds", "q\n");
    WriteFile(dir / "t.tap", "tape");
    WriteFile(dir / "target", "keep");
    ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    WriteFile(dir / "huge", std::string((4 << 20) + 1, ';'));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--monitor-commands", "absent"}, "Monitor commands file absent not found"},
        {{"--monitor-commands", "/dev/zero"}, "Monitor commands file /dev/zero is not a regular file"},
        {{"--monitor-commands", "fifo"}, "Monitor commands file fifo is not a regular file"},
        {{"--monitor-commands", "huge"}, "Monitor commands file huge is too large (more than 4194304 bytes)"},
        {{"--monitor-commands", "cmds", "--monitor-output", "no/such/dir/out"},
         "Can't create monitor output no/such/dir/out"},
        {{"--monitor-commands", "cmds", "--monitor-output", "cmds"},
         "Can't create monitor output cmds: it is the monitor commands file cmds"},
        {{"--monitor-commands", "cmds", "--monitor-output", "quorvane.ini"},
         "Can't create monitor output quorvane.ini: it is quorvane.ini quorvane.ini"},
        {{"--tape", "t.tap", "--monitor-commands", "cmds", "--monitor-output", "t.tap"},
         "Can't create monitor output t.tap: it is the tape t.tap"},
        {{"--monitor-commands", "cmds", "--monitor-output", "link"},
         "Can't create monitor output link: it is a symbolic link"},
        {{"--monitor-commands", "cmds", "--monitor-output", "fifo"},
         "Can't create monitor output fifo: it is not a regular file"},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(message);
        std::vector<std::string> args = {"--headless", "--warp"};
        args.insert(args.end(), options.begin(), options.end());
        const auto run = quorvane_test::RunQuorvane(dir.path(), args, 20);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(message + "\n"), std::string::npos) << run.output;
    }
    EXPECT_EQ(ReadFile(dir / "quorvane.ini"), settings);
    EXPECT_EQ(ReadFile(dir / "cmds"), "q\n");
    EXPECT_EQ(ReadFile(dir / "t.tap"), "tape");
    EXPECT_EQ(ReadFile(dir / "target"), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
}

// Stopping, looking, stepping and going on changes nothing: the machine at frame 200 is the
// one an uninterrupted run has there, byte for byte.
TEST(MonitorOnAtmos, ResumingIsExact) {
    REQUIRE_MEDIA_FILE(atmos, "roms/basic11b.rom");
    TempDir plain, stopped;
    const std::string events = "100 type PRINT 6*7\\n\n200 dump\n";
    RunMonitor(atmos, plain, "g\n", events);
    const std::string out = RunMonitor(atmos, stopped,
                                       "b EB78\ng\nr\nd\ns 5\nn\nrt\nm 0\ndev\nsave snap\nbd all\nbi\ng\ns\n"
                                       "bd all\ng\nr\ns 100\ng\n",
                                       events + "150 tap F11\n");
    EXPECT_NE(out.find("Stopped by the monitor key"), std::string::npos) << out;
    const std::string a = ReadFile(plain / "Dump");
    const std::string b = ReadFile(stopped / "Dump");
    ASSERT_GT(a.size(), SnapshotFileSize);
    EXPECT_TRUE(a == b) << "the stopped run differs";
}

} // namespace
