// The Oric's parallel printer port (VIA port A data, strobe on port B bit 4), written to a
// host file.
#pragma once

#include <cstdint>

// Toggled from the menu; while it is off the VIA prints nothing and gives no acknowledge.
extern bool PrinterActive;

// Called by the VIA for every port B write that leaves the strobe low.
void PrintCharacter(uint8_t value);
