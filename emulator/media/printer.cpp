#include "media/printer.h"

#include <cstdlib>

#include "media/settings.h"

FILE* PrinterOutputFile;

void OpenPrinterOutput() {
    PrinterOutputFile = std::fopen(Settings.PrinterOutput, "wb");
    if (!PrinterOutputFile) {
        std::printf("Can't open printer output %s\n", Settings.PrinterOutput);
        std::printf("(Please check it or modify quorvane.ini)\n");
        std::exit(1);
    }
}
