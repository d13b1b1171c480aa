// The cassette interface: the relay (VIA port B bit 6), the recorded output (port B bit 7,
// toggled by timer 1) and the input edges on CB1.
#pragma once

#include <cstdint>

// Mirrors bit 6 of the VIA's port B as last seen by TapeRelayChanged.
extern bool TapeRelayOn;

// Called with the new port B pins whenever a port B write leaves bit 6 different from TapeRelayOn.
void TapeRelayChanged(uint8_t portB);

// Called on every timer-1 expiry that toggles PB7, before the toggle.
void TapeOutputSample();
