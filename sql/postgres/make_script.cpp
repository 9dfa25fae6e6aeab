// Writes the extension's SQL script (lixbotra--VERSION.sql) from the slot
// catalog: one function per entry, with its parameters, defaults, result
// type, volatility, strictness and parallel safety.
//   lixbotra_pg_script OUTPUT
#include <cstdio>
#include <fstream>
#include <string>

#include "sql/common/slot_catalog.h"

namespace {

using lixsql::ArgKind;
using lixsql::FunctionInfo;
using lixsql::ResultKind;

const char* sqlType(ArgKind kind) { return kind == ArgKind::Number ? "double precision" : "text"; }

const char* resultType(ResultKind kind) {
    switch (kind) {
        case ResultKind::Number: return "double precision";
        case ResultKind::Text: return "text";
        case ResultKind::None: break;
    }
    return "void";
}

// Volatility and parallel safety. Each backend has a host of its own, so
// an answer that depends on the arguments alone is the same in any
// process; COMPGED reads the backend's cost table, which COMPCOST (in the
// same statement, even) changes.
std::string attributes(const FunctionInfo& f) {
    std::string out = "LANGUAGE C";
    if (f.changesSession)
        out += " VOLATILE PARALLEL UNSAFE";
    else if (!f.deterministic)
        out += " VOLATILE PARALLEL RESTRICTED";
    else
        out += " IMMUTABLE PARALLEL SAFE";
    // A function of one text has no missing value: NULL gives NULL.
    if (f.direct) out += " STRICT";
    return out;
}

std::string declaration(const FunctionInfo& f, bool withVariadic) {
    std::string params;
    for (const lixsql::Param& p : f.params) {
        if (!params.empty()) params += ", ";
        params += "\"" + std::string(p.name) + "\" " + sqlType(p.kind);
        if (p.optional) params += " DEFAULT NULL";
    }
    if (withVariadic) {
        if (!params.empty()) params += ", ";
        params += "VARIADIC \"" + std::string(f.variadic) + "s\" \"any\"";
    }
    return "CREATE FUNCTION " + f.sqlName + "(" + params + ")\n    RETURNS " + resultType(f.result) +
           " AS 'MODULE_PATHNAME', 'lixbotra_call' " + attributes(f) + ";\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: lixbotra_pg_script OUTPUT\n", stderr);
        return 2;
    }
    std::string out;
    out += "-- The lixbotra string functions and random streams (made from the module's slot catalog).\n"
           "\\echo Use \"CREATE EXTENSION lixbotra\" to load this file. \\quit\n\n"
           "-- The session's encoding is the database's: UTF8 or LATIN1.\n"
           "DO $$\nBEGIN\n"
           "  IF pg_encoding_to_char((SELECT encoding FROM pg_database WHERE datname = current_database()))\n"
           "     NOT IN ('UTF8', 'LATIN1') THEN\n"
           "    RAISE EXCEPTION 'lixbotra works in databases of encoding UTF8 or LATIN1, not %',\n"
           "      pg_encoding_to_char((SELECT encoding FROM pg_database WHERE datname = current_database()))\n"
           "      USING ERRCODE = 'feature_not_supported';\n"
           "  END IF;\nEND\n$$;\n\n";
    for (const FunctionInfo& f : lixsql::functions()) {
        if (f.variadic == nullptr) {
            out += declaration(f, false);
            continue;
        }
        // VARIADIC "any" needs one argument at least: a function of
        // repeated arguments alone also gets a form without any.
        if (f.params.empty()) out += declaration(f, false);
        out += declaration(f, true);
    }
    out += "\nCREATE FUNCTION lixbotra_random(method text, seed numeric DEFAULT 0, n bigint DEFAULT 1,\n"
           "    key numeric DEFAULT 0, stream numeric DEFAULT 0, op text DEFAULT 'generator', skip numeric DEFAULT 0)\n"
           "    RETURNS TABLE(draw bigint, value double precision, word numeric, text text)\n"
           "    AS 'MODULE_PATHNAME', 'lixbotra_random' LANGUAGE C VOLATILE PARALLEL SAFE;\n";
    std::ofstream file(argv[1], std::ios::binary);
    file << out;
    return file.good() ? 0 : 1;
}
