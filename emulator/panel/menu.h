// The F1 menu: a full-screen Oric text screen from which the user changes disks and tape,
// switches the tape mode, sets the speed, toggles sound and printer and, in a window, changes
// the picture's look and pastes the clipboard, with the processor stopped. Its labels and help
// lines are the numbered texts of quorvane.ini, and its own English texts for the numbers the
// file does not give.
#pragma once

#include <cstdint>

// The menu's items, in the order they stand on the screen. Each belongs to a group (the
// drives, the tape, the speed, the sound, the printer); a blank row parts two groups when
// there is room. An item that does not apply to the machine is not shown, and the selection
// bar moves between the items shown.
enum class MenuItemId : uint8_t {
    DriveA,
    DriveB,
    DriveC,
    DriveD,
    TapeMode,
    TapeFile,
    TapeDeck,
    Speed,
    Sound,
    StateSlot,
    Printer,
    // With a window: its look, and the paste of the clipboard.
    Aspect,
    Scaling,
    Scanlines,
    Crt,
    Paste
};

// The selected item: the first one when the program starts, then kept between menu sessions
// (the nearest one shown when it is not shown any more).
extern MenuItemId MenuItem;

// The screen row an item stands on as the menu is now, or -1 when it is not shown.
int MenuItemRow(MenuItemId item);

// The text of a numbered slot: quorvane.ini's when it gives one, else the menu's own (empty
// for the slots the menu does not show).
const char* MenuText(int slot);
const char* DefaultMenuText(int slot);

// Called for the menu request: shows the menu until an F-key closes it. Whatever it changed
// of the machine's memory and of the renderer is back as it was when it returns (it covers the
// screen as board/screen_cover.h says).
void RunMenu();

// Draws the whole menu for the current MenuItem and settings (without the highlight).
void DrawMenu();

// Whether RunMenu is running (the file selector included).
bool MenuIsOpen();
