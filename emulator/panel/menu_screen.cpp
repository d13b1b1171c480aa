#include "panel/menu_screen.h"

#include "core/machine.h"

int MenuCursor;

namespace {

constexpr uint8_t PaperCyan = 0x16;
constexpr uint8_t PaperBlue = 0x14;
constexpr uint8_t InkBlack = 0x00;
constexpr uint8_t InkGreen = 0x02;

uint8_t* Cell(int position) {
    return MemoryImage + MenuScreenAddress + position;
}

} // namespace

void MenuClear() {
    for (int i = 0; i < MenuScreenSize; ++i) *Cell(i) = ' ';
    for (int row = 0; row < MenuRows; ++row) {
        *Cell(row * MenuColumns) = PaperCyan;
        *Cell(row * MenuColumns + 1) = InkBlack;
    }
    MenuCursor = 2;
}

void MenuSetCursor(int position) {
    MenuCursor = position;
}

// The cursor never leaves the screen: a write past the last cell is dropped.
void MenuPutChar(uint8_t byte) {
    if (MenuCursor >= 0 && MenuCursor < MenuScreenSize) *Cell(MenuCursor) = byte;
    ++MenuCursor;
}

void MenuPutString(const char* text) {
    for (; *text; ++text) {
        const auto byte = static_cast<uint8_t>(*text);
        MenuPutChar(byte >= 128 ? '?' : byte);
    }
}

void MenuPutLine(const char* text) {
    const int rowEnd = (MenuCursor / MenuColumns + 1) * MenuColumns;
    for (; *text && MenuCursor < rowEnd; ++text) {
        const auto byte = static_cast<uint8_t>(*text);
        MenuPutChar(byte >= 128 ? '?' : byte);
    }
    while (MenuCursor < rowEnd) MenuPutChar(' ');
    MenuCursor += 2;
}

void MenuHighlightRow(int row) {
    MenuSetCursor(row * MenuColumns);
    *Cell(MenuCursor) = PaperBlue;
    *Cell(MenuCursor + 1) = InkGreen;
}
