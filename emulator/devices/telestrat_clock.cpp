// Placeholder until the real-time clock is built.
#include "devices/telestrat_clock.h"

void ClockTick() {}
