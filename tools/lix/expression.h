// Expressions of `lix eval`: NAME(argument, ...) in the host language's look.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/host.h"

namespace lixtool {

struct Expression {
    std::string site;                    // "@NAME " prefix, empty when none
    std::string name;                    // the function name as written
    int slot = 0;                        // its FunctionTable slot
    std::vector<hostsim::Value> args;
    std::string text;                    // the call as written, without the site prefix
};

// Parses one expression. Arguments: 'text' or "text" with the quote doubled
// inside, 'hex'x for bytes, numbers, and . for a missing value. On failure
// returns nullopt and says what is wrong in `error`.
std::optional<Expression> parseExpression(std::string_view text, std::string& error);

// A value written back in the same look ('it''s', '0A0D'x, 3, .).
std::string showValue(const hostsim::Value& value);
std::string showText(std::string_view bytes);
std::string showNumber(double x);  // shortest exact form; . for a missing value

}  // namespace lixtool
