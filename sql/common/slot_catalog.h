// What the SQL front ends need to know about each entry of the FunctionTable:
// its SQL name, parameters (names, kinds, which are optional), result and
// whether its answers depend on its arguments alone, read from the module's
// slot table, so that both engines (and the SQL script made for one of them)
// read the same thing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lixsql {

// What an argument holds: a text, a number, or either (as given).
enum class ArgKind { Text, Number, Any };

// What a call gives back.
enum class ResultKind { Number, Text, None };

struct Param {
    const char* name;
    ArgKind kind;
    bool optional;
};

struct FunctionInfo {
    std::string entry;      // the entry's name, as the slot table and lix know it
    std::string sqlName;    // its lower-case name
    int slot = 0;           // the slot of the function form
    ResultKind result = ResultKind::None;
    std::vector<Param> params;
    // The name and kind of the repeated arguments after params, or null.
    const char* variadic = nullptr;
    // The optional arguments are told apart by their kind, in any order: an
    // omitted one is simply left out. Otherwise they are read by position.
    bool byKind = false;
    // Takes exactly one text, handed over directly (no missing value).
    bool direct = false;
    // Same arguments, same answer, in every session at every time.
    bool deterministic = true;
    // Changes the session's state (the cost table).
    bool changesSession = false;

    int requiredCount() const;
    // The most arguments, or -1 when the arguments repeat.
    int maxCount() const;
    // The name of argument i (0-based) for messages: its parameter name, or
    // the repeated arguments' name and number.
    std::string argumentName(std::size_t i) const;
};

// Every distinct entry of the table, in slot order (each named once: the
// slot of a pair that serves the call form is left out).
const std::vector<FunctionInfo>& functions();

// By SQL name (case-blind), or null.
const FunctionInfo* findFunction(std::string_view name);

}  // namespace lixsql
