#pragma once
// Outside text (file names, tile names, arguments) as messages show it: control characters written as
// \xHH so that a file cannot send terminal escape sequences through a message, and long texts cut.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t VisibleTextLimit = 200;

// Bytes 0x00-0x1F, 0x7F and the C1 controls 0x80-0x9F (as Latin-1 reads them) become \xHH; text beyond
// limit characters is cut and ends in "...".
std::string VisibleText(std::string_view text, std::size_t limit = VisibleTextLimit);
