#include "media/printer.h"

#include <cstdlib>

#include "media/settings.h"

bool PrinterActive = false;
FILE* PrinterOutputFile;

void OpenPrinterOutput() {
    PrinterOutputFile = std::fopen(Settings.PrinterOutput, "wb");
    if (!PrinterOutputFile) {
        std::printf("Can't open printer output %s\n", Settings.PrinterOutput);
        std::printf("(Please check it or modify quorvane.ini)\n");
        std::exit(1);
    }
}

// Each byte is flushed at once, so the output file is complete whenever the program stops.
void PrintCharacter(uint8_t value) {
    if (!PrinterActive || !PrinterOutputFile) return;
    std::fputc(value, PrinterOutputFile);
    std::fflush(PrinterOutputFile);
}
