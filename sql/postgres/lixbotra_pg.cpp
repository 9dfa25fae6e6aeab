// The PostgreSQL side of the extension: reads each call's arguments from
// PostgreSQL, hands them to the bridge (pg_bridge.h, which runs the module
// and never throws), and turns its reply into a value, warnings or an error.
// Everything that may raise a PostgreSQL error (and so jump) happens here,
// with no C++ object alive that needs a destructor.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "funcapi.h"
#include "mb/pg_wchar.h"
#include "utils/builtins.h"
#include "utils/fmgroids.h"
#include "utils/lsyscache.h"
#include "utils/tuplestore.h"
}

#include "sql/postgres/pg_bridge.h"

extern "C" {
// PG_MODULE_MAGIC lets PostgreSQL check on loading that the library was built for its server.
PG_MODULE_MAGIC;
PGDLLEXPORT Datum lixbotra_call(PG_FUNCTION_ARGS);
PGDLLEXPORT Datum lixbotra_random(PG_FUNCTION_ARGS);
// Both entries use PostgreSQL's version-1 calling convention.
PG_FUNCTION_INFO_V1(lixbotra_call);
PG_FUNCTION_INFO_V1(lixbotra_random);
}

namespace {

// The session's encoding: the database's, UTF8 or LATIN1.
bool sessionIsUtf8() {
    // A database in any other encoding gets an ERROR, which does not return, so the return value
    // after ereport is never used.
    const int encoding = GetDatabaseEncoding();
    if (encoding == PG_UTF8) return true;
    if (encoding == PG_LATIN1) return false;
    ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                    errmsg("lixbotra works in databases of encoding UTF8 or LATIN1, not %s",
                           GetDatabaseEncodingName())));
    return false;
}

// The catalog entry of the called function, kept in fn_extra.
const void* entryOf(FunctionCallInfo fcinfo) {
    // fn_extra lasts as long as the FmgrInfo, so the name lookup runs once per call site rather
    // than once per row.
    if (fcinfo->flinfo->fn_extra != nullptr) return fcinfo->flinfo->fn_extra;
    char* name = get_func_name(fcinfo->flinfo->fn_oid);
    // get_func_name gives null when the oid names no function, and that case gets the same error.
    const void* entry = name != nullptr ? lixpg::findEntry(name) : nullptr;
    if (entry == nullptr)
        ereport(ERROR, (errcode(ERRCODE_UNDEFINED_FUNCTION),
                        errmsg("lixbotra has no function %s", name != nullptr ? name : "(unknown)")));
    // fn_extra is a plain void pointer; the entry itself is not written through it here.
    fcinfo->flinfo->fn_extra = const_cast<void*>(entry);
    return entry;
}

// An argument of any type ("any"): numbers as numbers, character types and
// bytea as their bytes, anything else as its text.
lixpg::Arg anyArg(FunctionCallInfo fcinfo, int i) {
    lixpg::Arg a{lixpg::Arg::Null, nullptr, 0, 0};
    if (PG_ARGISNULL(i)) return a;
    // The type comes from the call expression; InvalidOid means the expression cannot tell it.
    const Oid type = get_fn_expr_argtype(fcinfo->flinfo, i);
    if (type == InvalidOid)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("lixbotra cannot tell the type of argument %d", i + 1)));
    const Datum d = PG_GETARG_DATUM(i);
    switch (type) {
        case INT2OID: a = {lixpg::Arg::Number, nullptr, 0, static_cast<double>(DatumGetInt16(d))}; return a;
        case INT4OID: a = {lixpg::Arg::Number, nullptr, 0, static_cast<double>(DatumGetInt32(d))}; return a;
        case INT8OID: a = {lixpg::Arg::Number, nullptr, 0, static_cast<double>(DatumGetInt64(d))}; return a;
        case FLOAT4OID: a = {lixpg::Arg::Number, nullptr, 0, static_cast<double>(DatumGetFloat4(d))}; return a;
        case FLOAT8OID: a = {lixpg::Arg::Number, nullptr, 0, DatumGetFloat8(d)}; return a;
        case NUMERICOID: {
            // NUMERIC passes through its text and strtod, so digits beyond double precision are
            // lost: 0.10000000000000000001 arrives as 0.1.
            const char* text = OidOutputFunctionCall(F_NUMERIC_OUT, d);
            a = {lixpg::Arg::Number, nullptr, 0, std::strtod(text, nullptr)};
            return a;
        }
        // Unknown-type literals and cstrings are zero-terminated, so strlen gives their length.
        case UNKNOWNOID:
        case CSTRINGOID: {
            const char* text = DatumGetCString(d);
            a = {lixpg::Arg::Text, text, std::strlen(text), 0};
            return a;
        }
        case TEXTOID:
        case VARCHAROID:
        case BPCHAROID:
        case BYTEAOID: {
            // Detoasting gives a value with either a short or a long header; the VARDATA_ANY and
            // VARSIZE_ANY_EXHDR macros read both, and the bytes carry no terminator.
            auto* v = reinterpret_cast<varlena*>(PG_DETOAST_DATUM_PACKED(d));
            a = {lixpg::Arg::Text, VARDATA_ANY(v), VARSIZE_ANY_EXHDR(v), 0};
            return a;
        }
        // Any other type is passed as the text of its output function.
        default: {
            Oid output = InvalidOid;
            bool varlena = false;
            getTypeOutputInfo(type, &output, &varlena);
            const char* text = OidOutputFunctionCall(output, d);
            a = {lixpg::Arg::Text, text, std::strlen(text), 0};
            return a;
        }
    }
}

// A declared argument: text, double precision or "any"; NULL in an optional
// parameter is "not given" (its default).
lixpg::Arg typedArg(FunctionCallInfo fcinfo, const void* entry, int i) {
    lixpg::Arg a{lixpg::Arg::Null, nullptr, 0, 0};
    // NULL in an optional parameter becomes Omitted; in a required one it stays Null, which
    // hostArguments turns into the missing value.
    if (PG_ARGISNULL(i)) {
        if (lixpg::isOptional(entry, i)) a.kind = lixpg::Arg::Omitted;
        return a;
    }
    const lixpg::Declared type = lixpg::declared(entry, i);
    if (type == lixpg::Declared::Number) {
        a = {lixpg::Arg::Number, nullptr, 0, PG_GETARG_FLOAT8(i)};
        return a;
    }
    if (type == lixpg::Declared::Text) {
        text* v = PG_GETARG_TEXT_PP(i);
        a = {lixpg::Arg::Text, VARDATA_ANY(v), VARSIZE_ANY_EXHDR(v), 0};
        return a;
    }
    // Parameters declared "any" take their kind from the actual argument type.
    return anyArg(fcinfo, i);
}

// A copy in PostgreSQL's memory, or null when there is none (no jump).
char* copyNoJump(const char* text) {
    const std::size_t n = std::strlen(text);
    // With MCXT_ALLOC_NO_OOM, palloc_extended returns null instead of raising an error.
    auto* out = static_cast<char*>(palloc_extended(n + 1, MCXT_ALLOC_NO_OOM));
    if (out != nullptr) std::memcpy(out, text, n + 1);
    return out;
}

// A whole number from 0 to 2^64 - 1 given as numeric.
std::uint64_t unsignedArg(FunctionCallInfo fcinfo, int i, const char* name, std::uint64_t absent) {
    if (PG_ARGISNULL(i)) return absent;
    const char* text = OidOutputFunctionCall(F_NUMERIC_OUT, PG_GETARG_DATUM(i));
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    // The first-character test refuses text that strtoull would still accept, such as "-1" (which
    // it would wrap) or "NaN". errno catches values above 2^64 - 1, and *end catches "1.5".
    if (text[0] < '0' || text[0] > '9' || errno != 0 || *end != '\0')
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("lixbotra_random(): %s must be a whole number from 0 to 18446744073709551615, not %s",
                               name, text)));
    return n;
}

}  // namespace

// Every string function: which one is told by the function's name.
extern "C" Datum lixbotra_call(PG_FUNCTION_ARGS) {
    const bool utf8 = sessionIsUtf8();
    const void* entry = entryOf(fcinfo);
    const int n = PG_NARGS();
    // A VARIADIC array would arrive as one argument, so it is refused.
    if (get_fn_expr_variadic(fcinfo->flinfo))
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("give the arguments one by one, not as a VARIADIC array")));
    // At least one element is allocated so that a call with no arguments still gets a nonzero
    // palloc size.
    auto* args = static_cast<lixpg::Arg*>(palloc(sizeof(lixpg::Arg) * static_cast<std::size_t>(n > 0 ? n : 1)));
    for (int i = 0; i < n; ++i) {
        args[i] = typedArg(fcinfo, entry, i);
        // For a direct entry, any NULL argument returns SQL NULL at once, before the module is
        // called.
        if (args[i].kind == lixpg::Arg::Null && lixpg::isDirect(entry)) PG_RETURN_NULL();
    }
    lixpg::Reply reply;
    // The reply's memory belongs to the bridge and must be freed by freeReply, not by PostgreSQL.
    lixpg::call(entry, args, n, utf8, &reply);
    // From here the reply is copied into PostgreSQL's memory and freed
    // before anything can jump.
    const lixpg::Reply::Kind kind = reply.kind;
    const double number = reply.number;
    char sqlstate[6];
    // The SQLSTATE is copied because the reply is freed before it is used.
    std::memcpy(sqlstate, reply.sqlstate, sizeof sqlstate);
    char* textCopy = nullptr;
    std::size_t textLength = reply.textLength;
    char** warnings = nullptr;
    const int warningCount = reply.warningCount;
    {
        // palloc_extended does not jump when it has no memory.
        textCopy = static_cast<char*>(palloc_extended(textLength + 1, MCXT_ALLOC_NO_OOM));
        // When the reply has no text, textCopy still holds an empty string, and it is null only
        // when memory ran out.
        if (textCopy != nullptr && reply.text != nullptr) std::memcpy(textCopy, reply.text, textLength);
        if (textCopy != nullptr) textCopy[reply.text != nullptr ? textLength : 0] = '\0';
        if (warningCount > 0)
            warnings = static_cast<char**>(
                palloc_extended(sizeof(char*) * static_cast<std::size_t>(warningCount), MCXT_ALLOC_NO_OOM));
        // When the warning array could not be allocated, no warnings are copied; a single warning
        // whose copy failed stays null and is skipped.
        for (int i = 0; warnings != nullptr && i < warningCount; ++i)
            warnings[i] = reply.warnings[i] != nullptr ? copyNoJump(reply.warnings[i]) : nullptr;
    }
    // The reply is freed before any ereport below, because an ERROR jumps past everything after
    // it.
    lixpg::freeReply(&reply);
    if (textCopy == nullptr) ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
    for (int i = 0; warnings != nullptr && i < warningCount; ++i)
        if (warnings[i] != nullptr) ereport(WARNING, (errcode(ERRCODE_WARNING), errmsg("%s", warnings[i])));
    switch (kind) {
        case lixpg::Reply::Error:
            // The five copied characters form the code, e.g. "22023" for refused arguments.
            ereport(ERROR, (errcode(MAKE_SQLSTATE(sqlstate[0], sqlstate[1], sqlstate[2], sqlstate[3], sqlstate[4])),
                            errmsg("%s", textCopy)));
            break;
        // A Number reply returns as double precision.
        case lixpg::Reply::Number: PG_RETURN_FLOAT8(number);
        case lixpg::Reply::Text: PG_RETURN_TEXT_P(cstring_to_text_with_len(textCopy, static_cast<int>(textLength)));
        case lixpg::Reply::Null: break;
    }
    // A function declared to return void gets void instead of NULL.
    if (get_func_rettype(fcinfo->flinfo->fn_oid) == VOIDOID) PG_RETURN_VOID();
    PG_RETURN_NULL();
}

// lixbotra_random(method, seed, n, key, stream, op, skip): the rows lix rng prints.
extern "C" Datum lixbotra_random(PG_FUNCTION_ARGS) {
    // The method is the only argument that may not be NULL.
    if (PG_ARGISNULL(0)) ereport(ERROR, (errcode(ERRCODE_NULL_VALUE_NOT_ALLOWED), errmsg("lixbotra_random(): method is NULL")));
    lixpg::RandomArgs r{};
    r.method = text_to_cstring(PG_GETARG_TEXT_PP(0));
    r.seed = unsignedArg(fcinfo, 1, "seed", 0);
    // n defaults to 1 when NULL; negative values are refused next.
    const std::int64_t count = PG_ARGISNULL(2) ? 1 : PG_GETARG_INT64(2);
    if (count < 0)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("lixbotra_random(): n is negative")));
    r.count = static_cast<std::uint64_t>(count);
    r.key = unsignedArg(fcinfo, 3, "key", 0);
    r.stream = unsignedArg(fcinfo, 4, "stream", 0);
    r.op = PG_ARGISNULL(5) ? "generator" : text_to_cstring(PG_GETARG_TEXT_PP(5));
    r.skip = unsignedArg(fcinfo, 6, "skip", 0);
    // Draw counts above this limit are refused.
    constexpr std::uint64_t MostDraws = 100'000'000;
    if (r.count > MostDraws)
        ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                        errmsg("lixbotra_random(): n is above %llu, the most draws of one call",
                               static_cast<unsigned long long>(MostDraws))));
    // Rows go into the tuplestore this sets up in resultinfo, so it must be done before any row is
    // added.
    InitMaterializedSRF(fcinfo, 0);
    auto* rsinfo = reinterpret_cast<ReturnSetInfo*>(fcinfo->resultinfo);
    // The bridge gives a handle to the draws, or null when it has no memory.
    void* draws = lixpg::draw(r);
    if (draws == nullptr) ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
    // The draws are freed however this ends.
    PG_TRY();
    {
        // Errors inside PG_TRY still reach PG_FINALLY, so the draws are freed before the error
        // propagates.
        if (const char* error = lixpg::drawError(draws))
            ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("lixbotra_random(): %s", error)));
        for (std::size_t i = 0; i < lixpg::drawMessageCount(draws); ++i)
            ereport(WARNING, (errcode(ERRCODE_WARNING), errmsg("%s", lixpg::drawMessage(draws, i))));
        const bool integers = lixpg::drawIntegers(draws);
        for (std::size_t i = 0; i < lixpg::drawCount(draws); ++i) {
            // The columns are the 1-based row number, the real draw, the integer draw and the
            // printed line; a row fills only one of the two value columns.
            Datum values[4];
            bool nulls[4] = {false, false, false, false};
            const char* line = lixpg::drawLine(draws, i);
            values[0] = Int64GetDatum(static_cast<std::int64_t>(i + 1));
            if (integers) {
                nulls[1] = true;
                // Integer draws go in as numeric, parsed from the printed line, since a 64-bit
                // unsigned word can exceed bigint.
                values[2] = DirectFunctionCall3(numeric_in, CStringGetDatum(line), ObjectIdGetDatum(InvalidOid),
                                                Int32GetDatum(-1));
            } else {
                values[1] = Float8GetDatum(lixpg::drawReal(draws, i));
                nulls[2] = true;
            }
            // The line column holds each draw exactly as lix rng prints it.
            values[3] = CStringGetTextDatum(line);
            tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
        }
    }
    PG_FINALLY();
    {
        // PG_FINALLY runs on normal exit and on error, and an error is raised again after it.
        lixpg::freeDraws(draws);
    }
    PG_END_TRY();
    // A materialised set-returning function returns 0; its rows are already in the tuplestore.
    return static_cast<Datum>(0);
}
