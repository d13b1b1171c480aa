#include "media/printer.h"

#include <cstdlib>

#include "media/file_guards.h"
#include "media/outside_file.h"
#include "media/settings.h"
#include "media/visible_text.h"

bool PrinterActive = false;
FILE* PrinterOutputFile;

void OpenPrinterOutput() {
    // Opening empties the file: never one of the program's inputs, never a FIFO or a device.
    const char* input = nullptr;
    const char* named = InputNamedBy(Settings.PrinterOutput, &input);
    OutsideRefusal refusal = OutsideRefusal::None;
    PrinterOutputFile =
        named ? nullptr : OpenOutsideStream(Settings.PrinterOutput, OutsideAccess::Write, 0, &refusal);
    if (!PrinterOutputFile) {
        std::printf("Can't open printer output %s\n", Visible(Settings.PrinterOutput).Text);
        if (named)
            std::printf("(it is %s %s)\n", named, Visible(input).Text);
        else if (refusal != OutsideRefusal::NotFound && refusal != OutsideRefusal::Failed)
            std::printf("(it %s)\n", OutsideRefusalText(refusal));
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
