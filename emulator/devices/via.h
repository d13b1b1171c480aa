// The 6522 VIA at 0x0300-0x030F (mirrored through page 3): keyboard, sound chip bus,
// printer, tape relay and the two timers.
#pragma once

#include <cstdint>

// Sixteen bytes; a snapshot stores the record exactly so (little-endian countdowns).
struct ViaStateRecord {
    uint32_t T1Countdown;
    uint32_t T2Countdown;
    uint8_t PortAPins;
    uint8_t PortBPins;
    uint8_t AyBusControl;
    uint8_t OutputA;
    uint8_t OutputB;
    uint8_t T2LatchLow;
    uint8_t T1Armed;
    uint8_t T2Armed;
};
static_assert(sizeof(ViaStateRecord) == 16);
extern ViaStateRecord ViaState;

void ViaTimer1Expired();
void ViaTimer2Expired();
void ViaRaiseFlags(uint8_t mask);
void ViaRefreshKeySense();
void ViaReset();
void ViaSaveState(uint8_t* out16);
void ViaRestoreState(const uint8_t* in16);

// The sixteen register operations each way, installed at every 16-byte block of page 3.
uint8_t ViaRead(uint16_t address);
void ViaWrite(uint16_t address, uint8_t value);
