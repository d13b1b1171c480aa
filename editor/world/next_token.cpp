#include "world/next_token.h"

std::string_view LineTokenizer::NextToken(std::string_view text, std::string_view delimiters) {
    if (!text.empty()) remainder_ = text;
    if (delimiters.empty()) {
        const std::string_view all = remainder_;
        remainder_ = {};
        return all;
    }
    const std::size_t start = remainder_.find_first_not_of(delimiters);
    if (start == std::string_view::npos) {
        remainder_ = {};
        return {};
    }
    remainder_.remove_prefix(start);
    const std::size_t end = remainder_.find_first_of(delimiters);
    if (end == std::string_view::npos) {
        const std::string_view token = remainder_;
        remainder_ = {};
        return token;
    }
    const std::string_view token = remainder_.substr(0, end);
    remainder_.remove_prefix(end + 1);
    return token;
}

std::string_view LineTokenizer::FirstToken(std::string_view line, std::string_view delimiters) {
    if (line.empty()) {
        remainder_ = {};
        return {};
    }
    return NextToken(line, delimiters);
}

std::optional<unsigned> ParseWholeNumber(std::string_view token, unsigned limit) {
    if (token.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > limit) return std::nullopt; // stops before the value can overflow
    }
    return value;
}
