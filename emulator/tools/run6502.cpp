// run6502: runs a raw 6502 program on the bare processor of quorvane, with all 64 KiB as RAM,
// and prints where it stopped. Usage and exit status in Usage below.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/machine.h"

namespace {

// Runs a raw binary on the emulated 6502 without the rest of the machine and reports the registers
// at the stop. main reads the options, loads the image straight into MemoryImage, turns the whole
// address space into plain memory, sets the registers and then steps the processor one instruction
// at a time. The memory mapping and the handlers must be in place before the program counter is
// set and the first step is taken. Fail covers bad arguments and images with status 2; after a run
// the status only says whether the program counter ended at --until.
const char Usage[] =
    "usage: run6502 IMAGE --load ADDR --start ADDR --until ADDR [--max-cycles N]\n"
    "  Loads the raw binary IMAGE into RAM at ADDR and runs it from --start on a flat 64 KiB\n"
    "  machine (the upper area is RAM, page 3 is plain memory), until the program counter\n"
    "  reaches --until, stays on one address (a JMP * loop, or a trap opcode, which halts),\n"
    "  or N cycles (default 1000000000) have been charged. Addresses are hexadecimal.\n"
    "  The registers start as at a cold reset: A, X, Y 0, S FF, all flags clear.\n"
    "  Prints: pc=XXXX a=XX x=XX y=XX s=XX p=XX cycles=N  (p as PHP would push it).\n"
    "  Exit status: 0 stopped at --until, 1 stopped elsewhere, 2 bad arguments or image.\n";

uint8_t PlainRead(uint16_t address) {
    return MemoryImage[address];
}
void PlainWrite(uint16_t address, uint8_t value) {
    MemoryImage[address] = value;
}

// Reads the entire text as one number no greater than limit, and writes *out only on success. In
// base 10 a first letter such as "a" passes the digit test, but strtoull then stops on it and the
// *end test refuses it.
bool ParseNumber(const char* text, int base, uint64_t limit, uint64_t* out) {
    if (base == 16 && (std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0)) text += 2;
    // Digits only: strtoull would also take leading blanks and a sign.
    if (!std::isxdigit(static_cast<unsigned char>(*text))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, base);
    if (errno != 0 || *end != '\0' || value > limit) return false;
    *out = value;
    return true;
}

int Fail(const char* message, const char* detail) {
    std::fprintf(stderr,
                 "run6502: %s%s\nusage: run6502 IMAGE --load ADDR --start ADDR --until ADDR [--max-cycles N]"
                 " (--help for more)\n",
                 message, detail);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* image = nullptr;
    uint64_t load = 0, start = 0, until = 0, maxCycles = 1000000000;
    bool haveLoad = false, haveStart = false, haveUntil = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Every branch that reaches the code after the chain has set target; the others return or
        // continue. A repeated option simply overwrites the earlier value.
        uint64_t* target = nullptr;
        int base = 16;
        uint64_t limit = 0xFFFF;
        if (std::strcmp(arg, "--load") == 0) {
            target = &load;
            haveLoad = true;
        } else if (std::strcmp(arg, "--start") == 0) {
            target = &start;
            haveStart = true;
        } else if (std::strcmp(arg, "--until") == 0) {
            target = &until;
            haveUntil = true;
        } else if (std::strcmp(arg, "--max-cycles") == 0) {
            target = &maxCycles;
            base = 10;
            limit = UINT64_MAX;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(Usage, stdout);
            // A lone "-" is not an option here but is taken as the name of the image.
            return 0;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return Fail("unknown option ", arg);
        } else if (image == nullptr) {
            image = arg;
            continue;
        } else {
            return Fail("more than one image: ", arg);
        }
        if (i + 1 >= argc) return Fail("missing value after ", arg);
        if (!ParseNumber(argv[++i], base, limit, target)) return Fail("bad value: ", argv[i]);
    }
    if (image == nullptr) return Fail("no image given", "");
    if (!haveLoad || !haveStart || !haveUntil) return Fail("--load, --start and --until are required", "");

    std::FILE* file = std::fopen(image, "rb");
    if (file == nullptr) return Fail("cannot open ", image);
    // ParseNumber has limited load to 0xFFFF, so room is at least 1. Loading at C000 leaves 0x4000
    // bytes, and fread cannot write past the end of the 64 KiB.
    const size_t room = 0x10000 - load;
    const size_t size = std::fread(MemoryImage + load, 1, room, file);
    // An image that fills the room exactly is valid, so only one more readable byte proves it too
    // long.
    const bool tooLong = size == room && std::fgetc(file) != EOF;
    // Has to come after the extra fgetc, whose failure it also covers, and before fclose, which
    // ends the use of the stream.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return Fail("cannot read ", image);
    if (tooLong) return Fail("image does not fit in memory above the load address: ", image);

    MapUpperRam();
    // Replaces all 256 handlers, so that no address of the I/O page reaches a device and a program
    // can use it as memory.
    for (int i = 0; i < 256; ++i) {
        IoReadHandlers[i] = PlainRead;
        IoWriteHandlers[i] = PlainWrite;
    }
    Cpu.A = Cpu.X = Cpu.Y = 0;
    Cpu.S = 0xFF;
    Cpu.StatusByte = 0;
    // These four flags are held apart from StatusByte, so clearing that byte alone would not clear
    // them.
    Cpu.C = Cpu.V = Cpu.N = Cpu.Z = 0;
    CpuSetProgramCounter(static_cast<uint16_t>(start), TargetRule::Jump);

    // One instruction at a time, so the stop is exact and every charged cycle is counted; a
    // bare processor has no events, so the scheduler does not run here.
    uint64_t cycles = 0;
    // The test comes before the first step: with --start equal to --until nothing runs and
    // cycles=0 is printed. An instruction is never split, so the count may pass the limit: with a
    // limit of 1, a first instruction of 2 cycles ends the run at 2.
    while (Cpu.PC != until && cycles < maxCycles) {
        const uint16_t before = Cpu.PC;
        cycles += CpuStep();
        // Catches an instruction that leaves the program counter where it was, after its cycles
        // have been added. Without it, such a loop would run on to the cycle limit.
        if (Cpu.PC == before) break;
    }
    std::printf("pc=%04X a=%02X x=%02X y=%02X s=%02X p=%02X cycles=%llu\n", Cpu.PC, Cpu.A, Cpu.X, Cpu.Y,
                Cpu.S, CpuComposeStatus(true), static_cast<unsigned long long>(cycles));
    // Looks only at the final address, so reaching --until on the very step that uses up the
    // cycles still counts as success.
    return Cpu.PC == until ? 0 : 1;
}
