// Placeholder until the VIA is built: registers are plain page-3 bytes.
#include "devices/via.h"

#include <cstring>

#include "core/machine.h"
#include "core/scheduler.h"

ViaStateRecord ViaState = {CountdownIdle, CountdownIdle, 0, 0, 0, 0, 0, 0, 0, 0};

void ViaTimer1Expired() { ViaState.T1Countdown = CountdownIdle; }
void ViaTimer2Expired() { ViaState.T2Countdown = CountdownIdle; }
void ViaRaiseFlags(uint8_t) {}
void ViaRefreshKeySense() {}
void ViaReset() {}
void ViaSaveState(uint8_t* out16) { std::memcpy(out16, &ViaState, 16); }
void ViaRestoreState(const uint8_t* in16) { std::memcpy(&ViaState, in16, 16); }
uint8_t ViaRead(uint16_t address) { return MemoryImage[0x0300 + (address & 15)]; }
void ViaWrite(uint16_t address, uint8_t value) { MemoryImage[0x0300 + (address & 15)] = value; }
