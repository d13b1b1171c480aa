// The Oric's parallel printer port, written to the host file named by PrinterOutput.
#pragma once

#include <cstdio>

extern FILE* PrinterOutputFile;

// Opens PrinterOutput for writing (truncating it); failure is fatal.
void OpenPrinterOutput();
