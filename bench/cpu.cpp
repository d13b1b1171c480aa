// bench/cpu: runs the decimal-free build of the 6502 functional test from its start to its
// success loop N times on the bare processor and prints the emulated speed.
// usage: cpu [N [IMAGE]]   (N defaults to 20; IMAGE to the suite under ORIC_CPU_TESTS)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/scheduler.h"

namespace {

constexpr uint16_t SuccessAddress = 0x336D;
constexpr int32_t Slice = 20000; // the machine's frame length

uint8_t Image[0x10000];
uint64_t Cycles;

uint8_t PlainRead(uint16_t address) {
    return MemoryImage[address];
}
void PlainWrite(uint16_t address, uint8_t value) {
    MemoryImage[address] = value;
}

// Counts the slice with its overdraft, starts the next one and hands the registers out, so
// the run can look at the program counter between slices.
void SliceEnd() {
    Cycles += static_cast<uint64_t>(static_cast<int64_t>(Slice) - CycleBudget);
    CycleBudget = Slice;
    RaiseRequest(ReqLeaveRun);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    std::string path;
    if (argc > 2) {
        path = argv[2];
    } else {
        const char* dir = std::getenv("ORIC_CPU_TESTS");
        path = std::string(dir != nullptr && *dir != '\0' ? dir : ORIC_CPU_TESTS_DEFAULT) +
               "/6502_functional_test_v2017_nodecimal.bin";
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || std::fread(Image, 1, sizeof Image, file) != sizeof Image) {
        std::fprintf(stderr, "cpu: cannot read the 64 KiB image %s\n", path.c_str());
        return 1;
    }
    std::fclose(file);
    if (runs < 1) {
        std::fprintf(stderr, "cpu: the number of runs must be at least 1\n");
        return 1;
    }

    MapUpperRam();
    for (int i = 0; i < 256; ++i) {
        IoReadHandlers[i] = PlainRead;
        IoWriteHandlers[i] = PlainWrite;
    }
    SliceEndHandler = SliceEnd;

    double best = 0;
    uint64_t total = 0;
    double totalSeconds = 0;
    for (int run = 0; run < runs; ++run) {
        std::memcpy(MemoryImage, Image, sizeof Image);
        Cpu = CpuRegistersRecord{};
        Cpu.S = 0xFF;
        CpuSetProgramCounter(0x0400, TargetRule::Jump);
        Cycles = 0;
        CycleBudget = Slice;
        const auto begin = std::chrono::steady_clock::now();
        do CpuRun();
        while (Cpu.PC != SuccessAddress && Cycles < 1000000000);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (Cpu.PC != SuccessAddress) {
            std::fprintf(stderr, "cpu: run %d failed at pc=%04X\n", run + 1, Cpu.PC);
            return 1;
        }
        const double mhz = static_cast<double>(Cycles) / seconds / 1e6;
        if (mhz > best) best = mhz;
        total += Cycles;
        totalSeconds += seconds;
    }
    std::printf("runs=%d cycles/run=%llu mean=%.0f MHz best=%.0f MHz\n", runs,
                static_cast<unsigned long long>(total / static_cast<uint64_t>(runs)),
                static_cast<double>(total) / totalSeconds / 1e6, best);
    return 0;
}
