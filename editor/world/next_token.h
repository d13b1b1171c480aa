#pragma once
// The tokenizer of the editor's text files (world, label and tile-set description).

#include <optional>
#include <string_view>

inline constexpr std::string_view WorldDelimiters = " ,;:|\t";
inline constexpr std::string_view TileSetDelimiters = " ,;:\t";

class LineTokenizer {
  public:
    // A non-empty text becomes the remainder; an empty text asks for the next token of the remainder.
    // Runs of delimiters before a token are skipped; the one delimiter that ends a token is consumed.
    // With no delimiters the whole remainder is returned unchanged. Tokens are views into the last
    // non-empty text given, which must outlive them.
    std::string_view NextToken(std::string_view text, std::string_view delimiters);

    // The first token of a new line. A blank line has no tokens: it does not continue the previous one.
    std::string_view FirstToken(std::string_view line, std::string_view delimiters);

  private:
    std::string_view remainder_;
};

// A whole number in plain decimal digits, or nothing; values beyond the limit are nothing too.
std::optional<unsigned> ParseWholeNumber(std::string_view token, unsigned limit);
