// Placeholder until the tape is built.
#include "media/tape.h"

bool TapeRelayOn = false;

// Outside signal mode only the relay state is kept.
void TapeRelayChanged(uint8_t portB) {
    TapeRelayOn = (portB & 0x40) != 0;
}

void TapeOutputSample() {}
