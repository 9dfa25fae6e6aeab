// The search functions as they read their arguments: the modifier letters
// each knows and the arguments whose roles are fixed.
#pragma once

#include "strings/common/argument_reader.h"

namespace lix::Function {

// FIND(string, substring[, modifiers | start[, start | modifiers]])
inline constexpr FunctionDescriptor FIND{
    .name = "FIND", .letters = " IT", .fixedRoles = {.text = 0, .second = 1}, .firstOptional = 2};

// FINDC(string, list[, modifiers | start[, start | modifiers]])
inline constexpr FunctionDescriptor FINDC{.name = "FINDC",
                                          .letters = " BIKOTV",
                                          .classLetters = true,
                                          .fixedRoles = {.text = 0, .list = 1},
                                          .firstOptional = 2};

// COUNTC(string, list[, modifiers])
inline constexpr FunctionDescriptor COUNTC{.name = "COUNTC",
                                           .letters = " IOTV",
                                           .classLetters = true,
                                           .fixedRoles = {.text = 0, .list = 1, .modifiers = 2}};

// FINDLEV(string, word, any[, modifiers | start[, start | modifiers]]). A
// blank is no letter of FINDLEV's.
inline constexpr FunctionDescriptor FINDLEV{
    .name = "FINDLEV", .letters = "IPSTW", .fixedRoles = {.text = 0, .second = 1}, .firstOptional = 3};

}  // namespace lix::Function
