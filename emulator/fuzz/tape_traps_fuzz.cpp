// Any bytes as a tape file: read through the fast-mode traps (sync, bytes, the move to the
// next file), saved again through the save traps, and played as a signal and as sound.
//
// The first byte chooses the ROM (bit 0: Oric-1) and whether a name follows (bit 1: up to
// eight bytes up to a zero, the name the program asks for); the rest is the tape "t.tap".
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "media/tape.h"
#include "media/tape_traps.h"

namespace {

bool Trap(uint16_t address) {
    Cpu.FetchPosition = RomSlot + (address - 0xC000u) + 1;
    return RomTrap(address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool inFolder = false;
    if (!inFolder) {
        char folder[] = "/tmp/qv_tape_fuzz.XXXXXX";
        if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
        inFolder = true;
    }
    if (size == 0) return 0;
    const bool oric1 = data[0] & 1;
    char name[9] = {};
    size_t at = 1;
    if (data[0] & 2)
        for (int i = 0; i < 8 && at < size; ++i) {
            const uint8_t c = data[at++];
            if (c == 0) break;
            name[i] = static_cast<char>(c);
        }

    FILE* tape = std::fopen("t.tap", "wb");
    if (!tape) return 0;
    std::fwrite(data + at, 1, size - at, tape);
    std::fclose(tape);

    MemoryImage[RomSlot + 0x3FFC] = oric1 ? 0x2D : 0x8F;
    MemoryImage[RomSlot + 0x3FFD] = oric1 ? 0xF4 : 0xF8;
    InstallTapeTraps();
    const uint16_t sync = oric1 ? 0xE696 : 0xE735, byte = oric1 ? 0xE630 : 0xE6C9;
    const uint16_t leader = oric1 ? 0xE6BE : 0xE75E, write = oric1 ? 0xE5C6 : 0xE65E;
    const uint16_t nameAddress = oric1 ? 0x0035 : 0x027F;

    std::memcpy(&MemoryImage[nameAddress], name, sizeof name);
    for (int round = 0; round < 4; ++round) {
        Trap(sync);
        for (size_t i = 0; i < size + 16 && i < 4096; ++i) Trap(byte);
    }

    std::memcpy(&MemoryImage[nameAddress], "S", 2);
    Trap(leader);
    for (size_t i = at; i < size; ++i) {
        Cpu.A = data[i];
        Trap(write);
    }
    CloseTapeTrapFiles();

    TapeSignalMode = true;
    if (OpenTape("t.tap")) {
        TapeShifter = TapeShifterRecord{};
        for (size_t i = 0; i < 8 * (size + 1) && i < 65536; ++i) TapeBitClock();
        MoveTape(0);
        uint8_t samples[TapeSoundBlockSamples];
        TapeSoundBlock(samples);
        CloseTape();
    }
    TapeSignalMode = false;
    unlink("S");
    unlink("t.tap");
    return 0;
}
