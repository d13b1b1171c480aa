// Outside text (a file name, a line of a file, a library's error) made safe to print in a
// message: control characters and bytes that are not UTF-8 are shown as \xNN escapes, so a
// name cannot send escape sequences to the terminal, and a long text is cut with "...".
#pragma once

#include <cstddef>

inline constexpr size_t VisibleTextLimit = 200; // characters of the text kept before the cut

struct VisibleText {
    // Every kept byte may become four ("\xNN"), plus the cut mark and the terminator.
    char Text[4 * VisibleTextLimit + 4];
};

// Used as std::printf("Rom %s not found\n", Visible(name).Text); a null text gives "".
VisibleText Visible(const char* text);
