// Placeholder until the tape is built.
#include "media/tape_traps.h"

#include "core/cpu.h"

void InstallTapeTraps() {}

// No trap is known yet: every trap opcode stops the processor.
bool RomTrap(uint16_t) {
    return false;
}
