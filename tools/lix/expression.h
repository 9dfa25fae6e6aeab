// Expressions of `lix eval`: NAME(argument, ...) in the host language's look.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/substitute_host.h"

namespace lixtool {

struct Expression {
    std::string site;  // "@NAME " prefix, empty when none
    std::string name;  // the function name as written
    int slot = 0;      // its FunctionTable slot
    std::vector<hostsim::Value> args;
    std::string text;  // the call as written, without the site prefix
};

// Turns a quoted text as typed into the bytes the session reads; nullopt
// with the reason in `error` when it cannot.
using TextConverter = std::function<std::optional<std::string>(std::string_view text, std::string& error)>;

// Parses one expression. Arguments: 'text' or "text" with the quote doubled
// inside (passed through `convert` when given), 'hex'x for bytes, numbers,
// and . for a missing value. On failure returns nullopt and says what is
// wrong in `error`.
std::optional<Expression> parseExpression(std::string_view text, std::string& error,
                                          const TextConverter& convert = {});

// The names of the forty entries as lix knows them, each once, in slot order.
const std::vector<std::string>& functionNames();

}  // namespace lixtool
