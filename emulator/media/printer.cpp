// Placeholder until the printer is built.
#include "media/printer.h"

bool PrinterActive = false;

void PrintCharacter(uint8_t) {}
