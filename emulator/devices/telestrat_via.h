// The Telestrat's second 6522 at 0x0320-0x032F: port A selects the bank shown at
// 0xC000-0xFFFF, port B carries the Telestrat joystick.
#pragma once

#include <cstdint>

uint8_t TelestratViaRead(uint16_t address);
void TelestratViaWrite(uint16_t address, uint8_t value);

// Selects again the bank held in the output register at 0x0321 (a resumed snapshot).
void ReapplyBank();
