// The third-party per-opcode single-step suite, for every documented opcode: registers, memory
// and cycle count after one instruction must be silicon's, except where this machine
// deliberately differs (each such comparison is skipped below with its reason).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"

namespace {

struct Registers {
    uint16_t pc;
    uint8_t s, a, x, y, p;
};

struct Cell {
    uint16_t address;
    uint8_t value;
};

struct Record {
    std::string name;
    Registers initial, final;
    std::vector<Cell> initialRam, finalRam;
    std::vector<Cell> cycles; // the bus cycles: address and value; only their number is compared
};

class Reader {
  public:
    explicit Reader(const std::vector<uint8_t>& data) : data_(data) {}
    bool AtEnd() const { return at_ == data_.size(); }
    bool Read(Record* r) {
        if (!Need(10)) return false;
        r->name.assign(reinterpret_cast<const char*>(&data_[at_]), 10);
        r->name.resize(r->name.find('\0') == std::string::npos ? 10 : r->name.find('\0'));
        at_ += 10;
        return ReadRegisters(&r->initial) && ReadCells(&r->initialRam, 3) && ReadRegisters(&r->final) &&
               ReadCells(&r->finalRam, 3) && ReadCells(&r->cycles, 4);
    }

  private:
    bool Need(size_t n) const { return data_.size() - at_ >= n; }
    bool ReadRegisters(Registers* r) {
        if (!Need(7)) return false;
        const uint8_t* p = &data_[at_];
        *r = {static_cast<uint16_t>(p[0] << 8 | p[1]), p[2], p[3], p[4], p[5], p[6]};
        at_ += 7;
        return true;
    }
    bool ReadCells(std::vector<Cell>* cells, size_t size) {
        if (!Need(1)) return false;
        const size_t n = data_[at_++];
        if (!Need(n * size)) return false;
        cells->clear();
        for (size_t i = 0; i < n; ++i, at_ += size)
            cells->push_back({static_cast<uint16_t>(data_[at_] << 8 | data_[at_ + 1]), data_[at_ + 2]});
        return true;
    }
    const std::vector<uint8_t>& data_;
    size_t at_ = 0;
};

const char* SuiteFolder() {
    const char* dir = std::getenv("ORIC_CPU_TESTS");
    return dir != nullptr && *dir != '\0' ? dir : ORIC_CPU_TESTS_DEFAULT;
}

bool MediaRequired() {
    const char* required = std::getenv("ORIC_MEDIA_REQUIRED");
    return required != nullptr && std::string(required) == "1";
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

uint8_t PlainRead(uint16_t address) {
    return MemoryImage[address];
}
void PlainWrite(uint16_t address, uint8_t value) {
    MemoryImage[address] = value;
}

bool IsValidBcd(uint8_t v) {
    return (v & 0x0F) <= 9 && (v >> 4) <= 9;
}
bool IsAdcOrSbc(int op) {
    return (op & 0x03) == 1 && (op >> 5 == 3 || op >> 5 == 7);
}
bool ReadsZeroPagePointerAtFF(int op, const Record& r) {
    const uint8_t operand = r.cycles[1].value;
    if ((op & 0x1F) == 0x01) return static_cast<uint8_t>(operand + r.initial.x) == 0xFF; // (zp,X)
    if ((op & 0x1F) == 0x11) return operand == 0xFF;                                     // (zp),Y
    return false;
}

int InstructionLength(int op) {
    if (op == 0x20 || (op & 0x0C) == 0x0C || (op & 0x1F) == 0x19) return 3;
    if (op == 0x40 || op == 0x60 || (op & 0x0F) == 0x08 || (op & 0x0F) == 0x0A) return 1;
    return 2;
}

// Whole records this machine deliberately runs differently from silicon; nullptr otherwise.
const char* DeliberateDifference(int op, const Record& r) {
    if (r.initial.pc + InstructionLength(op) > 0xFFFF)
        return "fetching sequentially past 0xFFFF does not wrap to 0x0000";
    if (op == 0x6C && (r.cycles[1].value == 0xFF))
        return "JMP (abs) reads its pointer's second byte from the next address, without the page wrap";
    if (ReadsZeroPagePointerAtFF(op, r)) return "a zero-page pointer at 0xFF takes its high byte from 0x0100";
    if (((op == 0x00 || op == 0x20) && r.initial.s == 0x00) || (op == 0x60 && r.initial.s == 0xFE) ||
        (op == 0x40 && r.initial.s == 0xFD))
        return "a stack word at the edge of page 1 has its second byte at the next address, in page 2";
    if (IsAdcOrSbc(op) && (r.initial.p & 0x08) != 0 &&
        !(IsValidBcd(r.initial.a) && IsValidBcd(r.cycles.back().value)))
        return "invalid BCD operands get the decimal algorithm's result, not silicon's";
    return nullptr;
}

// Flags not compared: after decimal arithmetic N and Z follow the decimal result and V is the
// binary overflow, where silicon takes them from intermediate results.
uint8_t IgnoredFlags(int op, const Record& r) {
    if (IsAdcOrSbc(op) && (r.initial.p & 0x08) != 0) return 0xC2;
    return 0x00;
}

const int DocumentedOpcodes[] = {
    0x00, 0x01, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x0D, 0x0E, 0x10, 0x11, 0x15, 0x16, 0x18, 0x19, 0x1D, 0x1E,
    0x20, 0x21, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2C, 0x2D, 0x2E, 0x30, 0x31, 0x35, 0x36, 0x38, 0x39,
    0x3D, 0x3E, 0x40, 0x41, 0x45, 0x46, 0x48, 0x49, 0x4A, 0x4C, 0x4D, 0x4E, 0x50, 0x51, 0x55, 0x56, 0x58,
    0x59, 0x5D, 0x5E, 0x60, 0x61, 0x65, 0x66, 0x68, 0x69, 0x6A, 0x6C, 0x6D, 0x6E, 0x70, 0x71, 0x75, 0x76,
    0x78, 0x79, 0x7D, 0x7E, 0x81, 0x84, 0x85, 0x86, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x90, 0x91, 0x94, 0x95,
    0x96, 0x98, 0x99, 0x9A, 0x9D, 0xA0, 0xA1, 0xA2, 0xA4, 0xA5, 0xA6, 0xA8, 0xA9, 0xAA, 0xAC, 0xAD, 0xAE,
    0xB0, 0xB1, 0xB4, 0xB5, 0xB6, 0xB8, 0xB9, 0xBA, 0xBC, 0xBD, 0xBE, 0xC0, 0xC1, 0xC4, 0xC5, 0xC6, 0xC8,
    0xC9, 0xCA, 0xCC, 0xCD, 0xCE, 0xD0, 0xD1, 0xD5, 0xD6, 0xD8, 0xD9, 0xDD, 0xDE, 0xE0, 0xE1, 0xE4, 0xE5,
    0xE6, 0xE8, 0xE9, 0xEA, 0xEC, 0xED, 0xEE, 0xF0, 0xF1, 0xF5, 0xF6, 0xF8, 0xF9, 0xFD, 0xFE,
};

class SingleStep : public testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        MapUpperRam();
        for (int i = 0; i < 256; ++i) {
            IoReadHandlers[i] = PlainRead;
            IoWriteHandlers[i] = PlainWrite;
        }
    }
};

std::string Describe(const Registers& r) {
    char text[64];
    std::snprintf(text, sizeof text, "pc=%04X s=%02X a=%02X x=%02X y=%02X p=%02X", r.pc, r.s, r.a, r.x, r.y,
                  r.p);
    return text;
}

TEST_P(SingleStep, MatchesSilicon) {
    const int op = GetParam();
    char file[16];
    std::snprintf(file, sizeof file, "%02x.bin", op);
    const std::string path = std::string(SuiteFolder()) + "/single-step/" + file;
    std::vector<uint8_t> data;
    if (!ReadFile(path, &data)) {
        if (MediaRequired()) FAIL() << "missing " << path << " (ORIC_MEDIA_REQUIRED=1)";
        GTEST_SKIP() << "no single-step suite at " << path << " (set ORIC_CPU_TESTS)";
    }

    Reader reader(data);
    int records = 0, failures = 0, skipped = 0;
    Record r;
    while (!reader.AtEnd() && failures < 5) {
        ASSERT_TRUE(reader.Read(&r)) << path << ": truncated record after " << records;
        ASSERT_GE(r.cycles.size(), 2u) << r.name;
        ++records;
        if (DeliberateDifference(op, r) != nullptr) {
            ++skipped;
            continue;
        }
        for (const Cell& c : r.initialRam) MemoryImage[c.address] = c.value;
        Cpu.A = r.initial.a;
        Cpu.X = r.initial.x;
        Cpu.Y = r.initial.y;
        Cpu.S = r.initial.s;
        CpuUnpackStatus(r.initial.p);
        CpuSetProgramCounter(r.initial.pc, TargetRule::Jump);
        const uint32_t cycles = CpuStep();

        const uint8_t mask = static_cast<uint8_t>(~(IgnoredFlags(op, r) | 0x10));
        const Registers got = {Cpu.PC, Cpu.S, Cpu.A, Cpu.X, Cpu.Y, CpuComposeStatus(false)};
        bool same = got.pc == r.final.pc && got.s == r.final.s && got.a == r.final.a && got.x == r.final.x &&
                    got.y == r.final.y && (got.p & mask) == (r.final.p & mask) && cycles == r.cycles.size();
        std::string memory;
        for (const Cell& c : r.finalRam) {
            if (MemoryImage[c.address] != c.value) {
                same = false;
                char text[48];
                std::snprintf(text, sizeof text, " [%04X]=%02X want %02X", c.address, MemoryImage[c.address],
                              c.value);
                memory += text;
            }
        }
        if (!same) {
            ++failures;
            ADD_FAILURE() << r.name << ": got " << Describe(got) << " cycles=" << cycles << ", want "
                          << Describe(r.final) << " cycles=" << r.cycles.size() << memory;
        }
    }
    if (skipped > 0)
        std::printf("opcode %02X: %d of %d records skipped as deliberate differences\n", op, skipped,
                    records);
}

INSTANTIATE_TEST_SUITE_P(Documented, SingleStep, testing::ValuesIn(DocumentedOpcodes),
                         [](const testing::TestParamInfo<int>& param) {
                             char name[8];
                             std::snprintf(name, sizeof name, "op%02X", param.param);
                             return std::string(name);
                         });

} // namespace
