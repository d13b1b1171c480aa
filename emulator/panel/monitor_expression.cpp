#include "panel/monitor_expression.h"

#include <cctype>

#include "panel/labels.h"

namespace {

class Parser {
  public:
    Parser(const std::string& text, const ExpressionContext& context) : text_(text), context_(context) {}

    bool Parse(uint32_t& value, std::string& error) {
        const bool ok = Or(value) && AtEnd();
        if (!ok) error = error_.empty() ? "bad expression \"" + text_ + "\"" : error_;
        return ok;
    }

  private:
    // Deep enough for any sensible expression, shallow enough for any stack.
    static constexpr int MaxDepth = 64;

    bool AtEnd() {
        if (at_ == text_.size()) return true;
        return Fail("unexpected \"" + text_.substr(at_) + "\"");
    }
    bool Fail(const std::string& reason) {
        if (error_.empty()) error_ = reason;
        return false;
    }
    bool Take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    template <class Next, class Apply>
    bool Binary(const char* operators, Next next, Apply apply, uint32_t& value) {
        if (!(this->*next)(value)) return false;
        while (at_ < text_.size()) {
            const char op = text_[at_];
            bool listed = false;
            for (const char* p = operators; *p; ++p) listed |= *p == op;
            if (!listed) break;
            ++at_;
            uint32_t right = 0;
            if (!(this->*next)(right)) return false;
            if (!apply(op, value, right)) return Fail("division by zero");
        }
        return true;
    }

    bool Or(uint32_t& v) {
        return Binary(
            "|", &Parser::Xor, [](char, uint32_t& l, uint32_t r) { return l |= r, true; }, v);
    }
    bool Xor(uint32_t& v) {
        return Binary(
            "^", &Parser::And, [](char, uint32_t& l, uint32_t r) { return l ^= r, true; }, v);
    }
    bool And(uint32_t& v) {
        return Binary(
            "&", &Parser::Sum, [](char, uint32_t& l, uint32_t r) { return l &= r, true; }, v);
    }
    bool Sum(uint32_t& v) {
        return Binary(
            "+-", &Parser::Term,
            [](char op, uint32_t& l, uint32_t r) { return l = op == '+' ? l + r : l - r, true; }, v);
    }
    bool Term(uint32_t& v) {
        return Binary(
            "*/", &Parser::Unary,
            [](char op, uint32_t& l, uint32_t r) {
                if (op == '*') {
                    l *= r;
                    return true;
                }
                if (r == 0) return false;
                l /= r;
                return true;
            },
            v);
    }

    bool Unary(uint32_t& v) {
        if (++depth_ > MaxDepth) return Fail("expression nested too deeply");
        bool ok;
        if (Take('-')) {
            ok = Unary(v);
            v = 0u - v;
        } else if (Take('~')) {
            ok = Unary(v);
            v = ~v;
        } else if (Take('<')) {
            ok = Unary(v);
            v &= 0xFF;
        } else if (Take('>')) {
            ok = Unary(v);
            v = (v >> 8) & 0xFF;
        } else {
            ok = Primary(v);
        }
        --depth_;
        return ok;
    }

    static bool IsWordChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' || c == '?';
    }

    bool Digits(int base, uint32_t& v) {
        const size_t start = at_;
        uint64_t value = 0;
        while (at_ < text_.size()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_])));
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else
                break;
            if (digit >= base) break;
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFu) return Fail("number too large");
            ++at_;
        }
        if (at_ == start) return Fail("expected digits");
        v = static_cast<uint32_t>(value);
        return true;
    }

    bool Primary(uint32_t& v) {
        if (at_ >= text_.size()) return Fail("expression ends too early");
        if (Take('(')) {
            if (!Or(v)) return false;
            return Take(')') || Fail("missing \")\"");
        }
        if (Take('$')) return Digits(16, v);
        if (Take('%')) return Digits(2, v);
        if (Take('#')) return Digits(10, v);
        if (Take('\'')) {
            if (at_ + 1 >= text_.size() || text_[at_ + 1] != '\'') return Fail("bad character constant");
            v = static_cast<unsigned char>(text_[at_]);
            at_ += 2;
            return true;
        }
        if (text_.compare(at_, 2, "0x") == 0 || text_.compare(at_, 2, "0X") == 0) {
            at_ += 2;
            return Digits(16, v);
        }
        const size_t start = at_;
        while (at_ < text_.size() && IsWordChar(text_[at_])) ++at_;
        const std::string word = text_.substr(start, at_ - start);
        if (word.empty()) return Fail("unexpected \"" + text_.substr(start) + "\"");
        if (word[0] == '@') {
            if (context_.Register && context_.Register(Lower(word.substr(1)), v)) return true;
            return Fail("unknown register " + word);
        }
        bool allHex = true;
        for (const char c : word) allHex = allHex && std::isxdigit(static_cast<unsigned char>(c));
        if (allHex) {
            at_ = start;
            return Digits(16, v);
        }
        uint16_t address = 0;
        if (context_.Labels && context_.Labels->Find(word, address)) {
            v = address;
            return true;
        }
        return Fail("unknown label " + word);
    }

    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    const std::string& text_;
    const ExpressionContext& context_;
    size_t at_ = 0;
    int depth_ = 0;
    std::string error_;
};

} // namespace

bool EvaluateExpression(const std::string& text, const ExpressionContext& context, uint32_t& value,
                        std::string& error) {
    if (text.empty()) {
        error = "empty expression";
        return false;
    }
    Parser parser(text, context);
    return parser.Parse(value, error);
}
