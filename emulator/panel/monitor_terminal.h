// The monitor's terminal: the controlling terminal of quorvane (/dev/tty), since standard
// output is the listing file by the time the machine runs. Line editing and history come from
// libedit through its readline interface.
#pragma once

#include <string>

// Opens /dev/tty on first use; false when the process has no controlling terminal.
bool TerminalOpen();

// Reads one line with editing and history, keeping the window alive (presented, its keys
// delivered) while it waits. False at end of input (Ctrl-D) or when the terminal is lost.
bool TerminalReadLine(const char* prompt, std::string& line);

void TerminalWrite(const std::string& text);

// Puts the terminal back as it was (before quitting).
void TerminalClose();
