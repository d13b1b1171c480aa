// The monitor's terminal: where its prompt reads and writes lines when the program has one
// (the desktop's controlling terminal with line editing, panel/tty_terminal), instead of the
// overlay over the picture. The program's entry point hands it to start-up.
#pragma once

#include <string>

struct TerminalOps {
    // Opens the terminal on first use; false when there is none to open.
    bool (*Open)();
    // Reads one line, keeping the window alive (presented, its keys delivered) while it waits.
    // False at end of input (Ctrl-D) or when the terminal is lost.
    bool (*ReadLine)(const char* prompt, std::string& line);
    void (*Write)(const std::string& text);
    // Puts the terminal back as it was (before quitting).
    void (*Close)();
};

// The program's terminal; null (the browser, a test of the monitor) when it has none, and
// the monitor has the overlay alone.
extern const TerminalOps* MonitorTerminal;
