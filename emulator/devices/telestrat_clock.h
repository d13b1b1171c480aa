// The real-time clock at 0x0360-0x037F, kept by software from the host's date and time.
#pragma once

// Advances the running clock by one 20 ms host tick, whether or not the clock is fitted.
void ClockTick();
