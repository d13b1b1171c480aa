// The Oric's parallel printer port (VIA port A data, strobe on port B bit 4), written to the
// host file named by PrinterOutput.
#pragma once

#include <cstdint>
#include <cstdio>

// Toggled from the menu; while it is off the VIA prints nothing and gives no acknowledge.
extern bool PrinterActive;
extern FILE* PrinterOutputFile;

// Opens PrinterOutput for writing, never through a symbolic link, created readable by the
// user alone. With PrinterAppend (the default) the print-out goes after what the file holds;
// without it the file is emptied first. A regular file or a character device (a printer)
// only; failure is fatal.
void OpenPrinterOutput();
// The same without the fatal step: false (errno set) when it cannot be opened.
bool OpenPrinterFile(const char* name, bool append);

// Called by the VIA for every port B write that leaves the strobe low.
void PrintCharacter(uint8_t value);
