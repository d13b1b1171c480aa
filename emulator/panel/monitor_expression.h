// The monitor's expressions: numbers (hex by default, $ or 0x hex, % binary, # decimal, 'c' a
// character), labels (a name, or .name when the name could be read as hex), registers (@a @x
// @y @s @p @pc), + - * / & | ^, unary - ~ < (low byte) > (high byte), and parentheses.
// Values are 32-bit; commands take what they need of them. No spaces inside an expression.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class LabelTable;

struct ExpressionContext {
    const LabelTable* Labels = nullptr;
    // The value of a register named after the @ ("pc", "a", ...); false when there is none.
    std::function<bool(const std::string& name, uint32_t& value)> Register;
};

// On failure, error says what was wrong ("unknown label _mian", "division by zero", ...).
bool EvaluateExpression(const std::string& text, const ExpressionContext& context, uint32_t& value,
                        std::string& error);
