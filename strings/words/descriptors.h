// The word functions as they read their arguments: the modifier letters
// each knows and the arguments whose roles are fixed.
#pragma once

#include "strings/common/argument_reader.h"

namespace lix::Function {

// COUNTW(text[, list[, modifiers]])
inline constexpr FunctionDescriptor COUNTW{.name = "COUNTW",
                                           .letters = " BIKMOQT",
                                           .classLetters = true,
                                           .fixedRoles = {.text = 0, .list = 1, .modifiers = 2}};

// FINDW(text, word[, optional...]): from the third argument on, one numeric
// start position and up to two character arguments, the list and then the
// modifiers, in any order.
inline constexpr FunctionDescriptor FINDW{.name = "FINDW",
                                          .letters = " BEIKMOQRTV",
                                          .classLetters = true,
                                          .fixedRoles = {.text = 0, .second = 1},
                                          .firstOptional = 2};

}  // namespace lix::Function
