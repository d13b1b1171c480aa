#include "world/visible_text.h"

namespace {

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

} // namespace

std::string VisibleText(std::string_view text, std::size_t limit) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t taken = 0;
    for (; taken < text.size() && shown.size() < limit; ++taken) {
        const auto c = static_cast<unsigned char>(text[taken]);
        if (IsControl(c)) {
            shown += "\\x";
            shown += Hex[c >> 4];
            shown += Hex[c & 0xF];
        } else {
            shown += static_cast<char>(c);
        }
    }
    if (taken < text.size()) shown += "...";
    return shown;
}
