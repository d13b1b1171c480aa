// The 6522 VIA at 0x0300-0x030F (mirrored through page 3): its registers, its two timers and
// its pins. What the pins are connected to (on the Oric the keyboard, the sound chip's bus, the
// printer and the tape) is the board's: the VIA reports its outputs through ViaWiring, and the
// board drives its inputs with ViaDrivePortA/B, ViaCb1Edge and ViaCa1Pulse.
#pragma once

#include <cstdint>

// Sixteen bytes; a snapshot stores the record exactly so (little-endian countdowns).
struct ViaStateRecord {
    uint32_t T1Countdown; // cycles to timer 1's next time-out (the cycle it shows 0xFFFF)
    uint32_t T2Countdown; // the same for timer 2; idle while it counts PB6 pulses
    uint8_t PortAPins;
    uint8_t PortBPins;
    uint8_t ControlLines; // the PCR's CA2 and CB2 fields (PCR AND 0xEE)
    uint8_t OutputA;
    uint8_t OutputB;
    uint8_t T2LatchLow;
    uint8_t T1Armed; // 1 while the next time-out sets the T1 flag
    uint8_t T2Armed; // 1 while the next time-out (or the count reaching 0) sets the T2 flag
};
static_assert(sizeof(ViaStateRecord) == 16);
extern ViaStateRecord ViaState;

// What the VIA's pins are connected to, filled by the board when it wires the machine. Until
// then nothing is: the outputs reach nothing and port A reads its own pins.
struct ViaWiringRecord {
    // After every write to ORA (at either address), DDRA or the PCR: port A's pins and the PCR's
    // CA2 and CB2 control fields (PCR AND 0xEE), which on the Oric are the sound chip's data bus
    // and its BC1 and BDIR lines.
    void (*PortA)(uint8_t pins, uint8_t controlLines);
    // After every write to ORB or DDRB: port B's pins.
    void (*PortB)(uint8_t pins);
    // Before each toggle of PB7 by timer 1 (ACR bit 7): the level PB7 has held since the last.
    void (*Timer1Pb7)(uint8_t level);
    // A read of port A (at either address): what the port reads, given its pins.
    uint8_t (*PortAInput)(uint8_t pins);
};
using ViaPortAReader = uint8_t (*)(uint8_t pins);
extern ViaWiringRecord ViaWiring;

// The inputs: pins of a port driven from outside take the bits of value where mask is 1.
// Inline, as the keyboard's sense line is driven at every port B write of a keyboard scan.
inline void ViaDrivePortA(uint8_t mask, uint8_t value) {
    ViaState.PortAPins = static_cast<uint8_t>((ViaState.PortAPins & ~mask) | (value & mask));
}
inline void ViaDrivePortB(uint8_t mask, uint8_t value) {
    ViaState.PortBPins = static_cast<uint8_t>((ViaState.PortBPins & ~mask) | (value & mask));
}
// An edge on CB1, rising or falling; the PCR's bit 4 says which one sets the CB1 flag.
void ViaCb1Edge(bool rising);
// A pulse on CA1 (low then high, as a printer's acknowledge): whichever edge the PCR waits
// for comes, so the CA1 flag is set.
void ViaCa1Pulse();

void ViaTimer1Expired();
void ViaTimer2Expired();
// What the counters read at the current cycle, without a read's effect on the flags.
uint16_t ViaTimer1Counter();
uint16_t ViaTimer2Counter();
void ViaRaiseFlags(uint8_t mask);
void ViaReset();
void ViaSaveState(uint8_t* out16);
void ViaRestoreState(const uint8_t* in16);

// The sixteen register operations each way, installed at every 16-byte block of page 3.
uint8_t ViaRead(uint16_t address);
void ViaWrite(uint16_t address, uint8_t value);
