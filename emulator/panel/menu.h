// The F1 menu: a full-screen Oric text screen from which the user changes disks and tape,
// switches the tape mode, sets the speed and toggles sound and printer, with the processor
// stopped. Its labels and help lines are the numbered MenuTexts of quorvane.ini.
#pragma once

#include <cstdint>

// The selected item, which is also its screen row: 7 to 10 drives A to D, 12 tape mode, 13
// tape file, 14 tape deck, 16 speed, 18 sound, 20 printer (11, 15, 17 and 19 are empty rows).
// Kept between menu sessions.
extern int MenuItem;

// Called for the menu request: shows the menu until an F-key closes it. Whatever it changed
// of the machine's memory and of the renderer is back as it was when it returns.
void RunMenu();

// Draws the whole menu for the current MenuItem and settings (without the highlight).
void DrawMenu();

// What the menu saved of the machine on opening: 0xB500 to 0xBFFF (the character sets from
// code 32 and the text screen) and the renderer's state. A snapshot written with the menu
// open carries it, so that the resumed machine gets its own memory back.
inline constexpr uint16_t MenuSavedFirst = 0xB500;
inline constexpr int MenuSavedSize = 0xC000 - MenuSavedFirst; // 2816 bytes
inline constexpr int MenuSavedRecordSize = MenuSavedSize + 8;

// Whether RunMenu is running (the file selector included).
bool MenuIsOpen();
// The saved bytes (memory, then HiresMode, the two character set addresses, the renderer's
// line, pending mode and frame counter); false when the menu is not open.
bool MenuSavedRecord(uint8_t* out);
// Puts a saved record back into the machine (a snapshot taken with the menu open).
void MenuRestoreRecord(const uint8_t* in);
