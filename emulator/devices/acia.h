// The Telestrat's 6551 serial controller (ACIA) at 0x031C-0x031F, bridged to the host serial
// device: transmit and receive data, status, command and control registers, and the
// interrupt line IrqAcia.
#pragma once

#include <cstdint>

// Received bytes wait in a ring of 256 (at most 255 held; empty when the indexes are equal).
struct AciaStateRecord {
    uint8_t Ring[256];
    uint8_t ReadIndex;
    uint8_t WriteIndex;
    uint8_t LastReceived;      // what the data register reads while the ring is empty
    bool ReceiveFull;          // the 6551's receive data register full
    uint8_t InterruptFlag;     // 0x80 when an interrupt was flagged and no status read saw it
    uint8_t ReceiveInterrupt;  // 0x80 when the command register enables receive interrupts
    uint8_t TransmitInterrupt; // 0x80 when it enables transmit interrupts
    uint8_t LineControl;       // the line settings last given to the host device
};
extern AciaStateRecord AciaState;

// The 6551's rates by control register bits 0-3, as divisors of a 115200 Hz clock; 0 is the
// external clock.
inline constexpr uint16_t AciaDivisors[16] = {0,  2304, 1536, 1047, 857, 768, 384, 192,
                                              96, 64,   48,   32,   24,  16,  12,  6};

uint8_t AciaRead(uint16_t address);
void AciaWrite(uint16_t address, uint8_t value);

// The 6551's reset: modem lines down, interrupts off, receive register empty. At every cold
// reset, on a write to 0x031D, and when a snapshot resumes.
void SerialReset();

// A resumed snapshot: the reset, then the command and control registers the snapshot holds
// at 0x031E and 0x031F given to the device again, so the program carries on with its line.
void SerialRestoreState();

// Once per frame: what the host device has received goes into the ring; the transmitter,
// always ready, raises its interrupt when enabled.
void SerialPoll();
