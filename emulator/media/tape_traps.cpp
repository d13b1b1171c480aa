// Placeholder until the tape is built.
#include "core/cpu.h"

// No trap is known yet: every trap opcode stops the processor.
bool RomTrap(uint16_t) {
    return false;
}
