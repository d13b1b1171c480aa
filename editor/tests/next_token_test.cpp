/*
 * Runs the line tokenizer and the whole-number parser over fixed inputs. A tokenizer remembers
 * what is left of its line: the first call passes the line and later calls pass empty text to go
 * on in it, so the order of calls decides the result. The table covers runs of delimiters, the
 * later tests the remainder and the parser's limit.
 */
#include "world/next_token.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct TokenCase {
    const char* line;
    const char* delimiters;
    std::vector<std::string> tokens; // the tokens of successive calls, the last one empty
};

class NextTokenTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(NextTokenTest, SplitsAsTheRulesSay) {
    const TokenCase& c = GetParam();
    LineTokenizer tokens;
    std::vector<std::string> got;
    got.emplace_back(tokens.NextToken(c.line, c.delimiters));
    // One call per expected token, so the closing empty string checks that a used-up line yields
    // empty text.
    for (std::size_t i = 1; i < c.tokens.size(); ++i) got.emplace_back(tokens.NextToken({}, c.delimiters));
    EXPECT_EQ(got, c.tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NextTokenTest,
    ::testing::Values(TokenCase{"2,4,0,stone|INVERT", " ,;:|\t", {"2", "4", "0", "stone", "INVERT", ""}},
                      TokenCase{"  ;|2 ;|4", " ,;:|\t", {"2", "4", "", ""}},
                      TokenCase{"a,,b", ",", {"a", "b", ""}}, TokenCase{",,,", ",", {"", ""}},
                      TokenCase{"alone", ",", {"alone", ""}},
                      TokenCase{"stone|INVERT", " ,;:\t", {"stone|INVERT", ""}}, // no bar in tile sets
                      TokenCase{" keep  spaces ", "", {" keep  spaces ", ""}}));

TEST(NextTokenRemainderTest, EmptyDelimitersTakeTheRestAfterTheNumbersDelimiter) {
    LineTokenizer tokens;
    EXPECT_EQ(tokens.NextToken("5  hall", WorldDelimiters), "5");
    // Only one delimiter after the 5 is consumed; the second space stays in the rest.
    EXPECT_EQ(tokens.NextToken({}, {}), " hall");
    EXPECT_EQ(tokens.NextToken({}, {}), "");
}

TEST(NextTokenRemainderTest, EmptyTextContinuesButABlankFirstLineDoesNot) {
    LineTokenizer tokens;
    EXPECT_EQ(tokens.NextToken("a b c", " "), "a");
    EXPECT_EQ(tokens.NextToken("", " "), "b"); // the remainder of the previous line
    // FirstToken drops the pending "c" even for empty text, so the next call finds nothing.
    EXPECT_EQ(tokens.FirstToken("", " "), "");
    EXPECT_EQ(tokens.NextToken("", " "), "");
}

TEST(ParseWholeNumberTest, AcceptsPlainDecimalsWithinTheLimit) {
    EXPECT_EQ(ParseWholeNumber("0", 10), 0u);
    EXPECT_EQ(ParseWholeNumber("010", 10), 10u);
    EXPECT_EQ(ParseWholeNumber("255", 255), 255u);
    for (const char* bad : {"", "11", "-1", "+1", "1.0", " 1", "1a", "99999999999999999999"})
        EXPECT_FALSE(ParseWholeNumber(bad, 10)) << bad;
}

} // namespace
