// The processor where the third-party suites do not reach: the access paths of page 3 and the
// upper area, the undocumented rows of this machine, transfers of control and their
// resolution, interrupts, traps and the decimal algorithm on every operand.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "bare_machine.h"

namespace {

// One byte at one address, used both to seed memory before a step and to name the byte checked
// afterwards.
struct Cell {
    uint16_t address;
    uint8_t value;
};

using CpuTest = BareMachine;

// ---- page 3: which instructions call the device operations, and how often

struct PageThreeCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, x, y;
    uint8_t before; // the byte stored at 0x0300
    // The expected calls in order. An empty list means the step may touch page 3 only behind the
    // back of the device operations.
    std::vector<PageThreeAccess> calls;
    uint8_t after;
};

// The log and the stored byte are checked separately because they can disagree: INC+SBC at 0x0300
// turns 0x41 into 0x42 while the log stays empty, whereas INC gives the same byte with one read
// and one write logged. ROR abs,X reaches the page by indexing, 0x02FF + 1 = 0x0300.
TEST_F(CpuTest, PageThreeOperationsAreCalledByTheDocumentedPathsOnly) {
    // clang-format off
    const PageThreeCase cases[] = {
        {"INC abs reads once, then writes once", {0xEE, 0x00, 0x03}, 0, 0, 0, 0x41, {{'r', 0x0300, 0x41}, {'w', 0x0300, 0x42}}, 0x42},
        {"ROR abs,X", {0x7E, 0xFF, 0x02}, 0, 1, 0, 0x03, {{'r', 0x0300, 0x03}, {'w', 0x0300, 0x01}}, 0x01},
        {"LDA abs", {0xAD, 0x00, 0x03}, 0, 0, 0, 0x41, {{'r', 0x0300, 0x41}}, 0x41},
        {"BIT abs", {0x2C, 0x00, 0x03}, 0, 0, 0, 0x41, {{'r', 0x0300, 0x41}}, 0x41},
        {"STA (zp),Y", {0x91, 0x10}, 0x5A, 0, 2, 0x41, {{'w', 0x0302, 0x5A}}, 0x41},
        {"store A AND X (u) writes through the operation", {0x8F, 0x00, 0x03}, 0xF0, 0x3C, 0, 0x41, {{'w', 0x0300, 0x30}}, 0x30},
        {"load A and X (u) reads through the operation", {0xAF, 0x00, 0x03}, 0, 0, 0, 0x41, {{'r', 0x0300, 0x41}}, 0x41},
        {"INC+SBC abs (u) changes the stored byte without a call", {0xEF, 0x00, 0x03}, 0, 0, 0, 0x41, {}, 0x42},
        {"ASL+ORA abs,Y (u)", {0x1B, 0x00, 0x03}, 0, 0, 0, 0x41, {}, 0x82},
        {"DEC+CMP (zp),Y (u)", {0xD3, 0x10}, 0, 0, 0, 0x41, {}, 0x40},
        {"JMP (abs) reads its pointer from page 3 without a call", {0x6C, 0x00, 0x03}, 0, 0, 0, 0x41, {}, 0x41},
    };
    // clang-format on
    for (const PageThreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left in the page. The JMP (abs) case also depends on it,
        // since the high byte of its pointer comes from 0x0301.
        std::memset(MemoryImage + 0x0300, 0, 256);
        MemoryImage[0x0300] = c.before;
        // A pointer to 0x0300, low byte first, for the (zp),Y cases. With Y = 2 the STA lands on
        // 0x0302, which is why the byte at 0x0300 keeps its 0x41 there.
        Load(0x10, {0x00, 0x03});
        Load(0x1000, c.code);
        CpuSetProgramCounter(0x1000, TargetRule::Jump);
        Cpu.A = c.a;
        Cpu.X = c.x;
        Cpu.Y = c.y;
        // ROR shifts the carry into bit 7, so 0x03 becomes 0x01 only if the carry is clear.
        Cpu.C = 0;
        PageThreeLog.clear();
        CpuStep();
        EXPECT_EQ(PageThreeLog, c.calls);
        EXPECT_EQ(MemoryImage[0x0300], c.after);
    }
}

// ---- the upper area: reads through UpperReadOffset, writes through UpperWriteOffset

struct UpperCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t a, wantA;
    // Address 0xC000 stands for three different bytes, and a case states all of them so that an
    // access to the wrong one shows.
    uint8_t rom, sink, ram; // afterwards, at 0xC000 of each
};

// INC reads 0xA5 from the ROM and leaves 0xA6 in the sink, touching neither the ROM nor the RAM.
// INC+SBC takes neither of those paths: it raises the RAM byte from 0x11 to 0x12 and subtracts
// that, so A becomes 0x20 - 0x12 = 0x0E.
TEST_F(CpuTest, UpperAreaReadsTheRomAndWritesTheSink) {
    // clang-format off
    const UpperCase cases[] = {
        {"STA lands in the write sink", {0x8D, 0x00, 0xC0}, 0x55, 0x55, 0xA5, 0x55, 0x11},
        {"LDA reads the ROM", {0xAD, 0x00, 0xC0}, 0x00, 0xA5, 0xA5, 0x00, 0x11},
        {"INC reads the ROM and writes the sink", {0xEE, 0x00, 0xC0}, 0x00, 0x00, 0xA5, 0xA6, 0x11},
        {"INC+SBC (u) changes the RAM byte in place", {0xEF, 0x00, 0xC0}, 0x20, 0x0E, 0xA5, 0x00, 0x12},
    };
    // clang-format on
    for (const UpperCase& c : cases) {
        SCOPED_TRACE(c.name);
        MapUpperRom();
        // The three starting values differ, so the value that turns up in A tells which byte was
        // read.
        MemoryImage[RomSlot] = 0xA5;
        MemoryImage[WriteSink] = 0x00;
        MemoryImage[0xC000] = 0x11;
        Program(0x1000, c.code);
        Cpu.A = c.a;
        // A set carry means no borrow for the SBC half; with it clear A would end as 0x0D.
        Cpu.C = 1;
        CpuStep();
        EXPECT_EQ(Cpu.A, c.wantA);
        EXPECT_EQ(MemoryImage[RomSlot], c.rom);
        EXPECT_EQ(MemoryImage[WriteSink], c.sink);
        EXPECT_EQ(MemoryImage[0xC000], c.ram);
    }
}

// The store of 0x55 must be visible in neither place: the load that follows still gives the ROM's
// 0xA5, and once the RAM is mapped in the same address gives its old 0x11.
TEST_F(CpuTest, StoreIntoTheRomLeavesTheOverlayRamAsItWas) {
    MapUpperRom();
    MemoryImage[RomSlot] = 0xA5;
    MemoryImage[0xC000] = 0x11;
    Program(0x1000, {0xA9, 0x55, 0x8D, 0x00, 0xC0, 0xAD, 0x00, 0xC0});
    CpuStep();
    CpuStep();
    CpuStep();
    EXPECT_EQ(Cpu.A, 0xA5);
    MapUpperRam();
    Program(0x1000, {0xAD, 0x00, 0xC0});
    CpuStep();
    EXPECT_EQ(Cpu.A, 0x11);
}

// ---- the rows of this machine that differ from silicon or that silicon leaves open

struct UndocumentedCase {
    const char* name;
    std::vector<uint8_t> code;
    // The registers before the step; p is a packed status byte that CpuUnpackStatus spreads over
    // the flags.
    uint8_t a, x, y, s, p;
    std::vector<Cell> memory;
    // Each wantP has bit 5 (0x20) set although no p has it: unpacking a status byte sets that bit,
    // and composing with false leaves B clear.
    uint8_t wantA, wantX, wantS, wantP;
    // Rows that write no memory use {0, 0}, which checks that address 0 is still zero after the
    // step.
    Cell wantCell;
    uint32_t cycles;
    uint16_t length;
};

// Some rows traced. CB: 0x10 - 0x20 gives X = 0xF0 and clears C for the borrow, while Z stays set
// from before. 67: 0x03 rotates to 0x01 with a carry out of 1, so A = 0x10 + 0x01 + 1 = 0x12. 9F:
// 0x0F AND 0xFF AND 0x12, the high byte of the operand, gives 0x02. F7 with D set: 0x0F becomes
// 0x10 and 0x25 - 0x10 is 0x15 in decimal.
TEST_F(CpuTest, UndocumentedRowsBehaveAsThisMachineDefinesThem) {
    // clang-format off
    const UndocumentedCase cases[] = {
        {"87 stores A AND X", {0x87, 0x20}, 0xF0, 0x3C, 0, 0xFF, 0x00, {}, 0xF0, 0x3C, 0xFF, 0x20, {0x20, 0x30}, 3, 2},
        {"97 stores A AND X at zp,Y", {0x97, 0x1F}, 0xF0, 0x3C, 1, 0xFF, 0x00, {}, 0xF0, 0x3C, 0xFF, 0x20, {0x20, 0x30}, 4, 2},
        {"83 stores A AND X at (zp,X)", {0x83, 0x0E}, 0xF0, 0x3C, 0, 0xFF, 0x00, {{0x4A, 0x20}, {0x4B, 0x00}}, 0xF0, 0x3C, 0xFF, 0x20, {0x20, 0x30}, 6, 2},
        {"8F stores A AND X at abs", {0x8F, 0x34, 0x12}, 0xF0, 0x3C, 0, 0xFF, 0x00, {}, 0xF0, 0x3C, 0xFF, 0x20, {0x1234, 0x30}, 4, 3},
        {"9E stores X AND H, Y not added", {0x9E, 0x34, 0x12}, 0x00, 0xFF, 5, 0xFF, 0x00, {}, 0x00, 0xFF, 0xFF, 0x20, {0x1234, 0x12}, 4, 3},
        {"9F stores A AND X AND H", {0x9F, 0x34, 0x12}, 0x0F, 0xFF, 5, 0xFF, 0x00, {}, 0x0F, 0xFF, 0xFF, 0x20, {0x1234, 0x02}, 4, 3},
        {"9B sets S to A AND X and skips two bytes", {0x9B, 0x34, 0x12}, 0xF0, 0x3C, 0, 0xFF, 0x00, {}, 0xF0, 0x3C, 0x30, 0x20, {0x1234, 0x00}, 5, 3},
        {"9C stores Y AND 0x0F at abs,X", {0x9C, 0x30, 0x12}, 0x00, 4, 0xAB, 0xFF, 0x00, {}, 0x00, 4, 0xFF, 0x20, {0x1234, 0x0B}, 5, 3},
        {"93 stores A AND X AND 0x0F at (zp),Y", {0x93, 0x40}, 0xFF, 0x3C, 4, 0xFF, 0x00, {{0x40, 0x30}, {0x41, 0x12}}, 0xFF, 0x3C, 0xFF, 0x20, {0x1234, 0x0C}, 6, 2},
        {"CB sets X to A minus operand, C as a compare, N and Z kept", {0xCB, 0x20}, 0x10, 0x00, 0, 0xFF, 0x02, {}, 0x10, 0xF0, 0xFF, 0x22, {0, 0}, 2, 2},
        {"0B is AND and keeps C", {0x0B, 0xFF}, 0x80, 0, 0, 0xFF, 0x01, {}, 0x80, 0, 0xFF, 0xA1, {0, 0}, 2, 2},
        {"2B is AND and keeps C", {0x2B, 0x0F}, 0x80, 0, 0, 0xFF, 0x01, {}, 0x00, 0, 0xFF, 0x23, {0, 0}, 2, 2},
        {"4B is AND then LSR", {0x4B, 0x0F}, 0x13, 0, 0, 0xFF, 0x00, {}, 0x01, 0, 0xFF, 0x21, {0, 0}, 2, 2},
        {"6B is AND then ROR, V kept", {0x6B, 0xFF}, 0x01, 0, 0, 0xFF, 0x41, {}, 0x80, 0, 0xFF, 0xE1, {0, 0}, 2, 2},
        {"8B sets A to X AND operand", {0x8B, 0x0F}, 0x00, 0x3C, 0, 0xFF, 0x00, {}, 0x0C, 0x3C, 0xFF, 0x20, {0, 0}, 2, 2},
        {"AB loads A and X", {0xAB, 0x00}, 0x05, 0x06, 0, 0xFF, 0x00, {}, 0x00, 0x00, 0xFF, 0x22, {0, 0}, 2, 2},
        {"BB loads A, X and S with M AND S, flags kept", {0xBB, 0x34, 0x12}, 0, 0, 0, 0xF0, 0x80, {{0x1234, 0x0F}}, 0x00, 0x00, 0x00, 0xA0, {0x1234, 0x0F}, 4, 3},
        {"EB is SBC #", {0xEB, 0x01}, 0x10, 0, 0, 0xFF, 0x01, {}, 0x0F, 0, 0xFF, 0x21, {0, 0}, 2, 2},
        {"07 ASL+ORA", {0x07, 0x20}, 0x10, 0, 0, 0xFF, 0x00, {{0x20, 0x81}}, 0x12, 0, 0xFF, 0x21, {0x20, 0x02}, 7, 2},
        {"27 ROL+AND", {0x27, 0x20}, 0xFF, 0, 0, 0xFF, 0x01, {{0x20, 0x81}}, 0x03, 0, 0xFF, 0x21, {0x20, 0x03}, 7, 2},
        {"47 LSR+EOR", {0x47, 0x20}, 0xFF, 0, 0, 0xFF, 0x00, {{0x20, 0x03}}, 0xFE, 0, 0xFF, 0xA1, {0x20, 0x01}, 7, 2},
        {"67 ROR+ADC adds the carry rotated out", {0x67, 0x20}, 0x10, 0, 0, 0xFF, 0x00, {{0x20, 0x03}}, 0x12, 0, 0xFF, 0x20, {0x20, 0x01}, 7, 2},
        {"C7 DEC+CMP", {0xC7, 0x20}, 0x10, 0, 0, 0xFF, 0x00, {{0x20, 0x11}}, 0x10, 0, 0xFF, 0x23, {0x20, 0x10}, 7, 2},
        {"E7 INC+SBC", {0xE7, 0x20}, 0x20, 0, 0, 0xFF, 0x01, {{0x20, 0x0F}}, 0x10, 0, 0xFF, 0x21, {0x20, 0x10}, 7, 2},
        {"F7 INC+SBC in decimal", {0xF7, 0x1F}, 0x25, 1, 0, 0xFF, 0x09, {{0x20, 0x0F}}, 0x15, 1, 0xFF, 0x29, {0x20, 0x10}, 8, 2},
        {"1B ASL+ORA abs,Y never charges the page", {0x1B, 0xFF, 0x12}, 0x00, 0, 1, 0xFF, 0x00, {{0x1300, 0x01}}, 0x02, 0, 0xFF, 0x20, {0x1300, 0x02}, 9, 3},
        {"BF load A and X abs,Y charges the page", {0xBF, 0xFF, 0x12}, 0x00, 0, 1, 0xFF, 0x00, {{0x1300, 0x80}}, 0x80, 0x80, 0xFF, 0xA0, {0x1300, 0x80}, 5, 3},
        {"B3 load A and X (zp),Y charges the page", {0xB3, 0x40}, 0x00, 0, 1, 0xFF, 0x00, {{0x40, 0xFF}, {0x41, 0x12}, {0x1300, 0x01}}, 0x01, 0x01, 0xFF, 0x20, {0x1300, 0x01}, 6, 2},
        {"DC NOP abs,X reads nothing", {0xDC, 0xFF, 0x02}, 0, 1, 0, 0xFF, 0x00, {}, 0, 1, 0xFF, 0x20, {0, 0}, 2, 3},
        {"0C NOP abs skips two bytes", {0x0C, 0x00, 0x03}, 0, 0, 0, 0xFF, 0x00, {}, 0, 0, 0xFF, 0x20, {0, 0}, 2, 3},
    };
    // clang-format on
    for (const UndocumentedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows list only the nonzero bytes they need. The 9B row relies on 0x1234 starting at zero
        // to show that nothing was stored there.
        std::memset(MemoryImage, 0, 0x10000);
        for (const Cell& m : c.memory) MemoryImage[m.address] = m.value;
        Program(0x1000, c.code);
        Cpu.A = c.a;
        Cpu.X = c.x;
        Cpu.Y = c.y;
        Cpu.S = c.s;
        CpuUnpackStatus(c.p);
        PageThreeLog.clear();
        EXPECT_EQ(CpuStep(), c.cycles);
        EXPECT_EQ(Cpu.PC, 0x1000 + c.length);
        EXPECT_EQ(Cpu.A, c.wantA);
        EXPECT_EQ(Cpu.X, c.wantX);
        EXPECT_EQ(Cpu.S, c.wantS);
        EXPECT_EQ(CpuComposeStatus(false), c.wantP);
        EXPECT_EQ(MemoryImage[c.wantCell.address], c.wantCell.value);
        // Matters for the two NOP rows, whose operands address 0x0300 (0x02FF + 1 for DC): a read
        // made through the device operation would appear here.
        EXPECT_TRUE(PageThreeLog.empty());
    }
}

// Cycles and length of every undocumented opcode, with no page crossed. The twelve traps stop
// on themselves (length 0).
TEST_F(CpuTest, UndocumentedOpcodesChargeTheirTableCycles) {
    struct Row {
        // The length is the distance PC moves, so a trap that stays on its own address has 0.
        uint8_t op, cycles, length;
    };
    // clang-format off
    const Row rows[] = {
        {0x02, 3, 0}, {0x03, 10, 2}, {0x04, 2, 2}, {0x07, 7, 2}, {0x0B, 2, 2}, {0x0C, 2, 3}, {0x0F, 8, 3},
        {0x12, 3, 0}, {0x13, 10, 2}, {0x14, 2, 2}, {0x17, 8, 2}, {0x1A, 2, 1}, {0x1B, 9, 3}, {0x1C, 2, 3},
        {0x1F, 9, 3}, {0x22, 3, 0}, {0x23, 10, 2}, {0x27, 7, 2}, {0x2B, 2, 2}, {0x2F, 8, 3}, {0x32, 3, 0},
        {0x33, 10, 2}, {0x34, 2, 2}, {0x37, 8, 2}, {0x3A, 2, 1}, {0x3B, 9, 3}, {0x3C, 2, 3}, {0x3F, 9, 3},
        {0x42, 3, 0}, {0x43, 10, 2}, {0x44, 2, 2}, {0x47, 7, 2}, {0x4B, 2, 2}, {0x4F, 8, 3}, {0x52, 3, 0},
        {0x53, 10, 2}, {0x54, 2, 2}, {0x57, 8, 2}, {0x5A, 2, 1}, {0x5B, 9, 3}, {0x5C, 2, 3}, {0x5F, 9, 3},
        {0x62, 3, 0}, {0x63, 10, 2}, {0x64, 2, 2}, {0x67, 7, 2}, {0x6B, 2, 2}, {0x6F, 8, 3}, {0x72, 3, 0},
        {0x73, 10, 2}, {0x74, 2, 2}, {0x77, 8, 2}, {0x7A, 2, 1}, {0x7B, 9, 3}, {0x7C, 2, 3}, {0x7F, 9, 3},
        {0x80, 2, 2}, {0x82, 2, 2}, {0x83, 6, 2}, {0x87, 3, 2}, {0x89, 2, 2}, {0x8B, 2, 2}, {0x8F, 4, 3},
        {0x92, 3, 0}, {0x93, 6, 2}, {0x97, 4, 2}, {0x9B, 5, 3}, {0x9C, 5, 3}, {0x9E, 4, 3}, {0x9F, 4, 3},
        {0xA3, 6, 2}, {0xA7, 3, 2}, {0xAB, 2, 2}, {0xAF, 4, 3}, {0xB2, 3, 0}, {0xB3, 5, 2}, {0xB7, 4, 2},
        {0xBB, 4, 3}, {0xBF, 4, 3}, {0xC2, 2, 2}, {0xC3, 10, 2}, {0xC7, 7, 2}, {0xCB, 2, 2}, {0xCF, 8, 3},
        {0xD2, 3, 0}, {0xD3, 10, 2}, {0xD4, 2, 2}, {0xD7, 8, 2}, {0xDA, 2, 1}, {0xDB, 9, 3}, {0xDC, 2, 3},
        {0xDF, 9, 3}, {0xE2, 2, 2}, {0xE3, 10, 2}, {0xE7, 7, 2}, {0xEB, 2, 2}, {0xEF, 8, 3}, {0xF2, 3, 0},
        {0xF3, 10, 2}, {0xF4, 2, 2}, {0xF7, 8, 2}, {0xFA, 2, 1}, {0xFB, 9, 3}, {0xFC, 2, 3}, {0xFF, 9, 3},
    };
    // clang-format on
    ASSERT_EQ(std::size(rows), 105u);
    // At 0x3FF8 a trap's address is 0xFFF8, which no ROM routine starts at.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int(row.op));
        std::memset(MemoryImage, 0, 0x10000);
        // The two operand bytes serve every length: 0x10 alone is an immediate value or a zero
        // page address, and both together are 0x2010. Zero page pointers read from the cleared
        // memory give address 0.
        Program(0x3FF8, {row.op, 0x10, 0x20});
        // With both indexes at zero no indexed address leaves its page, so the rows hold the base
        // cycles. That is why BF counts 4 here and 5 in the test above, where it crosses.
        Cpu.X = Cpu.Y = 0;
        // A trap leaves the interrupt mask set, and this clears it again for the next opcode. It
        // also keeps D clear, so the ADC and SBC combinations run in binary.
        Cpu.StatusByte = 0;
        EXPECT_EQ(CpuStep(), row.cycles);
        EXPECT_EQ(Cpu.PC, 0x3FF8 + row.length);
    }
}

// ---- cycles of the documented modes at the edges the suites rarely meet

TEST_F(CpuTest, PageCrossingAndBranchCycles) {
    struct Row {
        const char* name;
        uint16_t at;
        std::vector<uint8_t> code;
        // z is loaded into the Z flag: BNE branches when it is 0. The load and store rows ignore
        // it.
        uint8_t x, z;
        // A branch costs 2 cycles, one more if taken and another if the target lies in a different
        // page than the next instruction. From 0x10FD the next instruction is at 0x10FF and the
        // target is 0x1101, so 4. Indexed loads pay for a crossing, while STA abs,X costs 5 either
        // way.
        uint32_t cycles;
        uint16_t pc;
    };
    // clang-format off
    const Row rows[] = {
        {"LDA 0x12FF,X crosses", 0x1000, {0xBD, 0xFF, 0x12}, 1, 0, 5, 0x1003},
        {"LDA 0x12FF,X stays", 0x1000, {0xBD, 0xFF, 0x12}, 0, 0, 4, 0x1003},
        {"STA 0x12FF,X crosses", 0x1000, {0x9D, 0xFF, 0x12}, 1, 0, 5, 0x1003},
        {"STA 0x12FF,X stays", 0x1000, {0x9D, 0xFF, 0x12}, 0, 0, 5, 0x1003},
        {"INC abs,X never charges the page", 0x1000, {0xFE, 0xFF, 0x12}, 1, 0, 7, 0x1003},
        {"BNE taken into the next page", 0x10FD, {0xD0, 0x02}, 0, 0, 4, 0x1101},
        {"BNE not taken", 0x10FD, {0xD0, 0x02}, 0, 1, 2, 0x10FF},
        {"BNE taken within the page", 0x1000, {0xD0, 0x02}, 0, 0, 3, 0x1004},
        {"BNE taken back into the previous page", 0x1000, {0xD0, 0xFC}, 0, 0, 4, 0x0FFE},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Program(row.at, row.code);
        Cpu.X = row.x;
        Cpu.Z = row.z;
        EXPECT_EQ(CpuStep(), row.cycles);
        EXPECT_EQ(Cpu.PC, row.pc);
    }
}

// The pointer does not wrap within page 0: its low byte 0x34 comes from 0xFF and its high byte
// 0x12 from 0x0100, giving 0x1234.
TEST_F(CpuTest, ZeroPagePointerAtFFTakesItsHighByteFromPageOne) {
    Load(0xFF, {0x34});
    Load(0x0100, {0x12});
    // A decoy: a pointer that wrapped would take this as its high byte and read 0x5634 instead.
    Load(0x0000, {0x56});
    MemoryImage[0x1234] = 0x77;
    Program(0x1000, {0xA1, 0xFF});
    CpuStep();
    EXPECT_EQ(Cpu.A, 0x77);
}

// ---- transfers of control and how their targets become fetch positions

TEST_F(CpuTest, TransfersResolveTheirTargetsByTheirOwnRule) {
    // An EPROM ending at 0xFFFF whose first byte is not on a page boundary: 0xE000-0xE07F is
    // below RomThreshold but in its page.
    EpromBase = 0xE080;
    // With the threshold at 0xE080 the rules give different answers for 0xE000. JMP and BRK
    // compare pages and go to the EPROM; RTS and RTI compare the whole address and stay in RAM. A
    // threshold on a page boundary could not tell them apart.
    MapUpperEprom();
    struct Row {
        const char* name;
        std::vector<uint8_t> code;
        std::vector<Cell> stack; // from 0x01FD up
        uint16_t vector;         // at 0xFFFE
        // The plain address when the target resolves to RAM, the address plus EpromOffset when it
        // resolves to the EPROM.
        uint32_t position;
    };
    // clang-format off
    const Row rows[] = {
        {"JMP to the threshold's page goes to the EPROM", {0x4C, 0x00, 0xE0}, {}, 0, 0xE000 + EpromOffset},
        {"JMP below that page stays in RAM", {0x4C, 0xFF, 0xDF}, {}, 0, 0xDFFF},
        {"RTS to the threshold's page but below it stays in RAM", {0x60}, {{0x01FE, 0xFF}, {0x01FF, 0xDF}}, 0, 0xE000},
        {"RTS at the threshold goes to the EPROM", {0x60}, {{0x01FE, 0x80}, {0x01FF, 0xE0}}, 0, 0xE081 + EpromOffset},
        {"RTI below the threshold stays in RAM", {0x40}, {{0x01FD, 0x00}, {0x01FE, 0x00}, {0x01FF, 0xE0}}, 0, 0xE000},
        {"BRK into the threshold's page goes to the EPROM", {0x00, 0x00}, {}, 0xE000, 0xE000 + EpromOffset},
        {"BRK below it stays in RAM", {0x00, 0x00}, {}, 0xD000, 0xD000},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Program(0x1000, row.code);
        // Puts S just below the listed cells, so that the first pull takes the first of them: two
        // cells give S = 0xFD and a pull from 0x01FE, three give 0xFC and 0x01FD.
        Cpu.S = static_cast<uint8_t>(0xFF - row.stack.size());
        for (const Cell& c : row.stack) MemoryImage[c.address] = c.value;
        SetVector(0xFFFE, row.vector);
        CpuStep();
        EXPECT_EQ(Cpu.FetchPosition, row.position);
    }
}

// Interrupt entry compares its vector with the fixed boundary 0xC000 and not with the EPROM's
// base. The vector 0xD000 lies below the base of 0xE000 and is still fetched through EpromOffset.
TEST_F(CpuTest, InterruptEntryTakesTheUpperAreaFromC000) {
    EpromBase = 0xE000;
    MapUpperEprom();
    SetVector(0xFFFE, 0xD000);
    Program(0x1000, {0xEA});
    RaiseRequest(IrqVia);
    EXPECT_EQ(CpuStep(), 7u);
    EXPECT_EQ(Cpu.FetchPosition, 0xD000 + EpromOffset); // BRK would have stayed in RAM
}

// UpperArea adds the offset whatever the address is, even for 0x1234. FromC000 adds it only from
// 0xC000 up, so 0xBFFF and 0xC000 test both sides of the limit.
TEST_F(CpuTest, ResetRulesResolveTheirVectors) {
    MapUpperRom();
    CpuSetProgramCounter(0x1234, TargetRule::UpperArea);
    EXPECT_EQ(Cpu.FetchPosition, 0x1234 + RomOffset);
    CpuSetProgramCounter(0xBFFF, TargetRule::FromC000);
    EXPECT_EQ(Cpu.FetchPosition, 0xBFFFu);
    CpuSetProgramCounter(0xC000, TargetRule::FromC000);
    EXPECT_EQ(Cpu.FetchPosition, 0xC000 + RomOffset);
    // PC reads back as the 16-bit address, without the offset held in FetchPosition.
    EXPECT_EQ(Cpu.PC, 0xC000);
}

// RTS pulls 0xBFFF, resolves that address to RAM, and only then adds one. Execution therefore goes
// on at 0xC000 in the RAM although the ROM is mapped. Adding one first would resolve 0xC000 to the
// ROM and load 0x22.
TEST_F(CpuTest, ReturnToBFFFResolvesBeforeStepping) {
    MapUpperRom();
    Load(0xBFFD, {0x20, 0x00, 0x20}); // JSR 0x2000, its last byte at 0xBFFF
    Load(0x2000, {0x60});
    Load(0xC000, {0xA9, 0x11});  // RAM
    Load(RomSlot, {0xA9, 0x22}); // ROM
    CpuSetProgramCounter(0xBFFD, TargetRule::Jump);
    CpuStep();
    EXPECT_EQ(MemoryImage[0x01FE], 0xFF); // pushed 0xBFFF
    EXPECT_EQ(MemoryImage[0x01FF], 0xBF);
    CpuStep();
    EXPECT_EQ(Cpu.FetchPosition, 0xC000u);
    CpuStep();
    EXPECT_EQ(Cpu.A, 0x11);
}

// A write handler that ignores its address and value: the write itself maps the RAM in. The tests
// install it at index 0x80, which a store to 0x0380 reaches.
void MapRamOnWrite(uint16_t, uint8_t) {
    MapUpperRam();
}

// The fetch position is not recomputed when the mapping changes. After the STA the ROM's LDA #0x22
// and JMP still run, with the operand of the JMP read from the ROM too, and only the jump's target
// is looked up in the RAM.
TEST_F(CpuTest, SwitchingTheUpperAreaTakesEffectAtTheNextTransfer) {
    MapUpperRom();
    IoWriteHandlers[0x80] = MapRamOnWrite;
    Load(RomSlot, {0x8D, 0x80, 0x03, 0xA9, 0x22, 0x4C, 0x10, 0xC0}); // STA 0x0380; LDA #0x22; JMP 0xC010
    // The ROM and RAM hold different values at 0xC003 and at 0xC010, so each of the four possible
    // fetches would leave its own number in A.
    Load(RomSlot + 0x10, {0xA9, 0x44});
    Load(0xC003, {0xA9, 0x11});
    Load(0xC010, {0xA9, 0x33});
    CpuSetProgramCounter(0xC000, TargetRule::UpperArea);
    CpuStep();
    CpuStep();
    EXPECT_EQ(Cpu.A, 0x22) << "still fetching from the ROM";
    CpuStep();
    CpuStep();
    EXPECT_EQ(Cpu.A, 0x33) << "the jump resolved through the new mapping";
}

// At the moment of the interrupt the code is still fetched from the ROM while the RAM is already
// mapped. The return address must be worked out with the mapping the code was entered under, which
// gives 0xC003, the address after the STA.
TEST_F(CpuTest, InterruptRightAfterASwitchPushesTheAddressOfTheCodeRunning) {
    MapUpperRom();
    IoWriteHandlers[0x80] = MapRamOnWrite;
    Load(RomSlot, {0x8D, 0x80, 0x03, 0xEA});
    CpuSetProgramCounter(0xC000, TargetRule::UpperArea);
    CpuStep();
    SetVector(0xFFFE, 0x2000); // now read from the overlay RAM
    RaiseRequest(IrqVia);
    EXPECT_EQ(CpuStep(), 7u);
    EXPECT_EQ(Cpu.PC, 0x2000);
    EXPECT_EQ(MemoryImage[0x01FE], 0x03);
    EXPECT_EQ(MemoryImage[0x01FF], 0xC0);
}

// The target is cut to 16 bits and then taken as a plain position: 0x0002 - 0x80 gives 0xFF82, and
// 0xFFF2 + 0x20 gives 0x0012. In the second case the ROM offset must be dropped, or the fetch
// would run past the end of the ROM.
TEST_F(CpuTest, BranchOutOfItsRegionWrapsAsAnAddress) {
    Program(0x0000, {0xD0, 0x80}); // BNE -128 from 0x0002
    EXPECT_EQ(CpuStep(), 4u);
    EXPECT_EQ(Cpu.FetchPosition, 0xFF82u);
    MapUpperRom();
    Load(RomSlot + 0x3FF0, {0xD0, 0x20}); // at 0xFFF0, to 0x0012
    CpuSetProgramCounter(0xFFF0, TargetRule::UpperArea);
    CpuStep();
    EXPECT_EQ(Cpu.FetchPosition, 0x0012u);
}

// A branch whose operand is the last byte of its region has its next instruction already past
// the region: even a branch that stays in that page wraps as a 16-bit address.
TEST_F(CpuTest, BranchFromTheLastBytesOfARegionWraps) {
    struct Case {
        const char* name;
        bool eprom;
        uint8_t offset;
        // A backward branch from the EPROM stays in the EPROM: 0x33FF0 is its position for address
        // 0xFFF0. A forward one ends in page 0 of the RAM, at the plain address.
        uint32_t expected;
        uint32_t cycles; // the page after 0xFFFF is page 0: a backward branch changes page
    };
    for (const Case c :
         {Case{"RAM forward", false, 0x10, 0x0010, 3}, Case{"RAM backward", false, 0xF0, 0xFFF0, 4},
          Case{"EPROM forward", true, 0x12, 0x0012, 3}, Case{"EPROM backward", true, 0xF0, 0x33FF0, 4}}) {
        SCOPED_TRACE(c.name);
        // gtest calls SetUp once for the whole test, so the loop calls it again to start every
        // case from the fixture's initial state.
        SetUp();
        if (c.eprom) {
            EpromBase = 0xE000;
            MapUpperEprom();
            Load(EpromSlot + 0x3FFE, {0xD0, c.offset}); // BNE at 0xFFFE
            CpuSetProgramCounter(0xFFFE, TargetRule::UpperArea);
        } else {
            Program(0xFFFE, {0xD0, c.offset});
        }
        EXPECT_EQ(CpuStep(), c.cycles);
        EXPECT_EQ(Cpu.FetchPosition, c.expected);
    }
}

// The NOP at 0xFFFF moves the fetch past the last byte of the EPROM. The next step must find a BRK
// there, seen by its 7 cycles and by PC taking the vector.
TEST_F(CpuTest, RunningOffTheEndOfTheEpromMeetsABreak) {
    EpromBase = 0xC000;
    MapUpperEprom();
    SetVector(0xFFFE, 0xEA00); // its high byte, at 0xFFFF, is the NOP that runs off the end
    CpuSetProgramCounter(0xFFFF, TargetRule::UpperArea);
    CpuStep();
    EXPECT_EQ(CpuStep(), 7u);
    EXPECT_EQ(Cpu.PC, 0xEA00);
}

// ---- status byte, interrupts and traps

TEST_F(CpuTest, PushedStatusHasBit5OnlyAfterAPull) {
    // PHP pushes 0x11, which is C and B. PLP pulls that byte and sets bit 5 in the stored status,
    // so the second PHP writes 0x31 to the same stack address.
    Cpu.C = 1;
    Program(0x1000, {0x08, 0x28, 0x08});
    CpuStep();
    EXPECT_EQ(MemoryImage[0x01FF], 0x11) << "B set, bit 5 clear after a cold reset";
    CpuStep();
    CpuStep();
    EXPECT_EQ(MemoryImage[0x01FF], 0x31);
}

struct InterruptCase {
    const char* name;
    std::vector<uint8_t> code;
    uint8_t s;
    std::vector<Cell> stack;
    uint32_t firstCycles;
    uint16_t pushedPc;
    // CLI leaves bit 5 as it was, clear, so 0x00 is pushed; PLP and RTI pull a status byte and so
    // set it, which gives 0x20.
    uint8_t pushedStatus;
};

// The request waits from before the first step, and the second step must already be the interrupt
// entry, with no instruction run in between. For RTI the pushed address is the one just returned
// to, 0x1234.
TEST_F(CpuTest, InterruptIsTakenRightAfterTheInstructionThatClearsI) {
    // clang-format off
    const InterruptCase cases[] = {
        {"CLI", {0x58, 0xEA}, 0xFF, {}, 2, 0x1001, 0x00},
        {"PLP", {0x28, 0xEA}, 0xFE, {{0x01FF, 0x00}}, 4, 0x1001, 0x20},
        {"RTI", {0x40}, 0xFC, {{0x01FD, 0x00}, {0x01FE, 0x34}, {0x01FF, 0x12}}, 6, 0x1234, 0x20},
    };
    // clang-format on
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        Program(0x1000, c.code);
        SetVector(0xFFFE, 0x2000);
        Cpu.StatusByte = 0x04;
        Cpu.S = c.s;
        for (const Cell& m : c.stack) MemoryImage[m.address] = m.value;
        PendingRequests = IrqVia;
        EXPECT_EQ(CpuStep(), c.firstCycles);
        EXPECT_EQ(CpuStep(), 7u);
        EXPECT_EQ(Cpu.PC, 0x2000);
        EXPECT_TRUE(Cpu.StatusByte & 0x04);
        // The pulls undo the pushes in reverse order, the status first and then the address. They
        // also move S, so their order cannot be changed.
        EXPECT_EQ(CpuPullByte(), c.pushedStatus) << "B clear, bit 5 from StatusByte";
        EXPECT_EQ(CpuPullWord(), c.pushedPc);
    }
}

TEST_F(CpuTest, ActiveLineWaitsWhileIIsSet) {
    Program(0x1000, {0x78, 0xEA, 0x58, 0xEA});
    SetVector(0xFFFE, 0x2000);
    CpuStep(); // SEI
    PendingRequests = IrqDisk;
    CpuStep();
    EXPECT_EQ(Cpu.PC, 0x1002);
    CpuStep(); // CLI
    EXPECT_EQ(CpuStep(), 7u);
    EXPECT_EQ(Cpu.PC, 0x2000);
}

TEST_F(CpuTest, BreakPushesTheAddressAfterItsSkippedByteWithBSet) {
    Program(0x1000, {0x00, 0xFF});
    SetVector(0xFFFE, 0x2000);
    Cpu.StatusByte = 0x08;
    EXPECT_EQ(CpuStep(), 7u);
    EXPECT_EQ(Cpu.PC, 0x2000);
    EXPECT_EQ(Cpu.StatusByte, 0x0C) << "I set, D kept";
    EXPECT_EQ(CpuPullByte(), 0x18);
    EXPECT_EQ(CpuPullWord(), 0x1002);
}

TEST_F(CpuTest, UnknownTrapHaltsWithInterruptsMasked) {
    Program(0x3FFF, {0x02}); // trap address 0xFFFF
    SetVector(0xFFFE, 0x2000);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CpuStep(), 3u);
        EXPECT_EQ(Cpu.PC, 0x3FFF);
        EXPECT_TRUE(Cpu.StatusByte & 0x04);
        // Raised after the first pass, so the second and third steps show that the halted
        // processor does not take it.
        PendingRequests = IrqVia; // masked by the halt
    }
}

// The handler raises the request in the middle of the STA. That instruction finishes, and the loop
// returns before the JMP to itself, having charged 2 + 4 = 6 cycles. The request is used up on the
// way out, leaving PendingRequests at 0.
TEST_F(CpuTest, LeaveRequestReturnsFromTheLoopAtTheNextBoundary) {
    Program(0x1000, {0xA9, 0x42, 0x8D, 0x00, 0x03, 0x4C, 0x05, 0x10}); // LDA #; STA 0x0300; JMP *
    IoWriteHandlers[0] = [](uint16_t, uint8_t) { RaiseRequest(ReqLeaveRun); };
    CycleBudget = 1000;
    SchedulerState.SliceLength = 1000;
    CpuRun();
    EXPECT_EQ(Cpu.PC, 0x1005);
    EXPECT_EQ(Cpu.A, 0x42);
    EXPECT_EQ(CycleBudget, 1000 - 6);
    EXPECT_EQ(PendingRequests, 0);
}

// ---- decimal arithmetic

TEST_F(CpuTest, DecimalExamples) {
    // Carry in and carry out have separate columns; for SBC a carry of 1 means no borrow. 0x58 +
    // 0x46 is 0x9E in binary, corrected to 0xA4 and then to 0x04 with a carry. In the third row Z
    // is taken from the corrected result, as the binary sum 0x9A is not zero.
    struct Row {
        uint8_t op, a, m, c;
        uint8_t wantA, wantC, wantZ;
    };
    // clang-format off
    const Row rows[] = {
        {0x69, 0x58, 0x46, 0, 0x04, 1, 0},
        {0x69, 0x09, 0x01, 0, 0x10, 0, 0},
        {0x69, 0x99, 0x01, 0, 0x00, 1, 1},
        {0xE9, 0x10, 0x01, 1, 0x09, 1, 0},
        {0xE9, 0x00, 0x01, 1, 0x99, 0, 0},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << int(r.op) << " " << int(r.a) << " " << int(r.m));
        Program(0x1000, {r.op, r.m});
        Cpu.StatusByte = 0x08;
        Cpu.A = r.a;
        // The carry is kept in its own field, apart from StatusByte, and has to be set separately.
        Cpu.C = r.c;
        CpuStep();
        EXPECT_EQ(Cpu.A, r.wantA);
        EXPECT_EQ(Cpu.C, r.wantC);
        EXPECT_EQ(Cpu.Z, r.wantZ);
    }
}

// The algorithm step by step, as this machine defines it, for every operand pair and carry:
// the conformance suites check valid BCD only.
uint8_t ReferenceDecimalAdd(int a, int m, int& c) {
    const int s = a + m + c;
    int r = s & 0xFF;
    // The half carry is worked out from the operands because the sum alone can hide it: 0x09 +
    // 0x08 = 0x11 has a low digit of 1, yet needs the correction to 0x17.
    const bool carry = s > 255, half = (a & 15) + (m & 15) + c > 15;
    // Kept because the test for the upper digit uses the uncorrected sum. Digits that are not BCD
    // go through the same steps: 0x0F + 0x0F = 0x1E becomes 0x24 with no carry.
    const int before = r;
    if ((r & 15) > 9 || half) r = (r + 6) & 0xFF;
    c = before > 0x99 || carry;
    if (c) r = (r + 0x60) & 0xFF;
    return static_cast<uint8_t>(r);
}

uint8_t ReferenceDecimalSubtract(int a, int m, int& c) {
    // c is both input and output. A carry of 0 on entry means a borrow, so b is its inverse; d may
    // be negative and is cut to 8 bits in r.
    const int b = 1 - c, d = a - m - b;
    int r = d & 0xFF, k = 0;
    const bool borrow = d < 0, half = (a & 15) - (m & 15) - b < 0;
    const int before = r;
    if ((r & 15) > 9 || half) {
        // Taking off 6 can itself go below zero and then counts as a borrow. With a = 0x10, m =
        // 0x0F and c = 0 the difference is 0 without a borrow, but the low digit borrowed, so r
        // becomes 0xFA and the carry comes out clear.
        if (borrow || r < 6) k = 1;
        r = (r - 6) & 0xFF;
    }
    // Reached without a borrow only for values that are not BCD: 0xA0 - 0x00 with the carry set
    // gives 0x40 and clears the carry.
    if (before > 0x99 || borrow) {
        r = (r - 0x60) & 0xFF;
        k = 1;
    }
    c = 1 - k;
    return static_cast<uint8_t>(r);
}

TEST_F(CpuTest, DecimalArithmeticFollowsTheAlgorithmForEveryOperand) {
    int mismatches = 0;
    for (int op : {0x69, 0xE9}) {
        for (int a = 0; a < 256; ++a) {
            for (int m = 0; m < 256; ++m) {
                for (int c = 0; c < 2; ++c) {
                    // Goes into the reference function as the carry in and comes back as the
                    // expected carry out.
                    int wantC = c;
                    const uint8_t want =
                        op == 0x69 ? ReferenceDecimalAdd(a, m, wantC) : ReferenceDecimalSubtract(a, m, wantC);
                    Load(0x1000, {static_cast<uint8_t>(op), static_cast<uint8_t>(m)});
                    // Needed on every pass, since the step before moved the program counter past
                    // the two bytes.
                    CpuSetProgramCounter(0x1000, TargetRule::Jump);
                    Cpu.StatusByte = 0x08;
                    Cpu.A = static_cast<uint8_t>(a);
                    Cpu.C = static_cast<uint8_t>(c);
                    CpuStep();
                    const bool same =
                        Cpu.A == want && Cpu.C == wantC && Cpu.Z == (want == 0) && Cpu.N == (want >> 7);
                    // Only the first five mismatches are printed, but all are counted, so a broken
                    // rule does not flood the output with up to 262144 failures and the last check
                    // still shows how many there were.
                    if (!same && ++mismatches <= 5)
                        ADD_FAILURE()
                            << std::hex << "op " << op << " a " << a << " m " << m << " c " << c << ": got "
                            << int(Cpu.A) << " C " << int(Cpu.C) << ", want " << int(want) << " C " << wantC;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
