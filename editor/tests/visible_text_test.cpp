#include "world/visible_text.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleTextTest, ControlCharactersAreShownAndLongTextsCut) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const Case cases[] = {
        {"castle.txt", 200, "castle.txt"},
        {"dir/caf\xE9 hall.txt", 200, "dir/caf\xE9 hall.txt"}, // Latin-1 letters stay
        {"x\x1B[2Jy", 200, "x\\x1B[2Jy"},                      // an escape sequence cannot act
        {"a\r\nb\tc", 200, "a\\x0D\\x0Ab\\x09c"},
        {std::string("nul\0!", 5), 200, "nul\\x00!"},
        {"\x7F\x9B\x85", 200, "\\x7F\\x9B\\x85"}, // DEL and the C1 controls (CSI, NEL)
        {"abcdefghij", 4, "abcd..."},
        {"abcd", 4, "abcd"},
        {"\x1B\x1B\x1B", 4, "\\x1B..."}, // the limit counts what is shown
    };
    for (const Case& c : cases) EXPECT_EQ(VisibleText(c.text, c.limit), c.shown) << c.shown;
}

} // namespace
