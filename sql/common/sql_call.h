// One SQL call of an entry: SQL values in, a value, NULL or an error out,
// through one host (one session) of the front end's own. Shared by the
// SQLite and PostgreSQL front ends; nothing here throws past its functions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/substitute_host.h"
#include "sql/common/slot_catalog.h"

namespace lixsql {

// An SQL argument: NULL, a text (its bytes, in the session's encoding), a
// number, or left out (an optional parameter the engine filled with its
// default).
struct SqlArg {
    enum class Kind { Null, Text, Number, Omitted } kind = Kind::Null;
    std::string_view bytes;
    double number = 0;

    static SqlArg null() { return {}; }
    static SqlArg text(std::string_view b) { return {Kind::Text, b, 0}; }
    static SqlArg num(double x) { return {Kind::Number, {}, x}; }
    static SqlArg omitted() { return {Kind::Omitted, {}, 0}; }
};

// What the engine returns.
struct Outcome {
    enum class Kind { Number, Text, Null, Error } kind = Kind::Null;
    double number = 0;
    std::string text;
    // Messages of a call that still gave its answer (a cut result, an
    // unknown modifier letter), each "name(): text".
    std::vector<std::string> warnings;
    // Kind::Error: the whole message, and its SQLSTATE.
    std::string error;
    const char* sqlstate = "XX000";
};

// The host arguments of an SQL call, with their names for messages. NULL is
// the missing value; an omitted optional argument is left out (so are the
// later ones of a function that reads its optional arguments by position).
struct HostArguments {
    std::vector<hostsim::Value> values;
    std::vector<std::string> names;
    std::string error;  // set when the call cannot be made (then no values)
};
HostArguments hostArguments(const FunctionInfo& f, const std::vector<SqlArg>& args);

// The engine's answer for a call's result.
Outcome outcomeOf(const FunctionInfo& f, const hostsim::CallResult& r, const std::vector<std::string>& names);

// Whether a call ended with its answer cut short (messages 27, 28, 29 only).
bool isCutResult(const hostsim::CallResult& r);

// A host of the front end's own, bound to the module for each call. The
// module is found as lix finds it: $LIXBOTRA_MODULE, else `installed`
// relative to the front end's own file, else, in the build folder, the
// module of this build.
class SqlHost {
public:
    // Null, with `error`, when the module cannot be loaded or bound.
    static std::unique_ptr<SqlHost> open(hostsim::Encoding encoding, const char* installed, const char* buildFolder,
                                         std::string& error) noexcept;
    ~SqlHost();
    SqlHost(const SqlHost&) = delete;
    SqlHost& operator=(const SqlHost&) = delete;

    // Never throws.
    Outcome call(const FunctionInfo& f, const std::vector<SqlArg>& args) noexcept;
    hostsim::Encoding encoding() const { return encoding_; }

private:
    SqlHost(hostsim::Encoding encoding, const hostsim::LoadedModule& module);
    hostsim::Encoding encoding_;
    const hostsim::LoadedModule& module_;
    std::unique_ptr<hostsim::Host> host_;
};

// The module as this front end loads it (once for the process), or null with `error`.
const hostsim::LoadedModule* loadedModule(const char* installed, const char* buildFolder, std::string& error);

}  // namespace lixsql
