// The Oric's parallel printer port (VIA port A data, strobe on port B bit 4), written to the
// host file named by PrinterOutput.
#pragma once

#include <cstdint>
#include <cstdio>

// Toggled from the menu; while it is off the VIA prints nothing and gives no acknowledge.
extern bool PrinterActive;
extern FILE* PrinterOutputFile;

// Opens PrinterOutput for writing (truncating it); failure is fatal.
void OpenPrinterOutput();

// Called by the VIA for every port B write that leaves the strobe low.
void PrintCharacter(uint8_t value);
