// Placeholder until the tape is built.
#include "media/tape_traps.h"

void InstallTapeTraps() {}
