// The lixbotra string functions and random streams as an SQLite extension.
//
// Loading it (.load liblixbotra_sqlite, sqlite3_load_extension) registers
// every entry of the module under its lower-case name, and the table-valued
// function lixbotra_random. Each connection gets a host of its own, with a
// UTF-8 session (SQLite's texts are UTF-8), made here and ended with the
// connection. SQLite has no warnings: the messages of the last call that
// gave its answer anyway (a cut result, an unknown modifier letter) are kept
// for lixbotra_messages().
#include <sqlite3ext.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sql/common/random_draws.h"
#include "sql/common/slot_catalog.h"
#include "sql/common/sql_call.h"

// Defines the API routine pointer that SQLITE_EXTENSION_INIT2 sets in the init function, and every
// sqlite3_ call in this file goes through it.
SQLITE_EXTENSION_INIT1

namespace {

using lixsql::FunctionInfo;
using lixsql::Outcome;
using lixsql::SqlArg;

// One connection's host and the messages of its last call.
struct Connection {
    // Opened once in registerAll and shared by every function and the random table of this
    // connection.
    std::unique_ptr<lixsql::SqlHost> host;
    // Replaced wholesale by each call, so it holds only the latest call's messages.
    std::vector<std::string> messages;
};

// What each registered function is handed: its connection and its entry.
struct FunctionData {
    // Shared ownership keeps the connection alive until SQLite has destroyed the last function's
    // data and the module's aux pointer.
    std::shared_ptr<Connection> connection;
    const FunctionInfo* function;
};

// Given to sqlite3_create_function_v2 as the destructor, so SQLite deletes each FunctionData when
// the function is dropped or the connection closes.
void freeFunctionData(void* p) { delete static_cast<FunctionData*>(p); }

void setMessages(Connection& c, std::vector<std::string> messages) { c.messages = std::move(messages); }

void callEntry(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* data = static_cast<FunctionData*>(sqlite3_user_data(context));
    const FunctionInfo& f = *data->function;
    Connection& c = *data->connection;
    // Variadic entries are registered with argc -1, so SQLite does not check the count. E.g.
    // requiredCount 2 with one argument reports that the function takes at least 2 arguments, and
    // this error leaves the messages as they were.
    if (argc < f.requiredCount()) {
        const std::string text = f.sqlName + "() takes at least " + std::to_string(f.requiredCount()) + " arguments";
        sqlite3_result_error(context, text.c_str(), -1);
        return;
    }
    std::vector<SqlArg> args;
    args.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) {
            // A function that takes one text has no missing value: NULL in, NULL out.
            if (f.direct) {
                // Clearing here means lixbotra_messages() does not go on showing an earlier call's
                // messages after a NULL short-cut.
                setMessages(c, {});
                sqlite3_result_null(context);
                return;
            }
            args.push_back(SqlArg::null());
        } else if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && !f.direct) {
            // Integers are widened to double; direct functions skip this branch, so their numbers
            // arrive as text.
            args.push_back(SqlArg::num(sqlite3_value_double(v)));
        } else {
            // Texts and blobs are their bytes (a number given to a function
            // that takes one text, the number's text).
            const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
            // The byte count is read after the text or blob pointer, as SQLite requires, so it
            // measures the converted form.
            const int n = sqlite3_value_bytes(v);
            // A null pointer, as SQLite gives for a zero-length blob, is replaced by an empty
            // string so the view never starts at null.
            args.push_back(SqlArg::text(std::string_view(static_cast<const char*>(bytes != nullptr ? bytes : ""),
                                                         static_cast<std::size_t>(n))));
        }
    }
    Outcome o = c.host->call(f, args);
    switch (o.kind) {
        case Outcome::Kind::Error:
            setMessages(c, {o.error});
            // 53200 is the out-of-memory state, reported with SQLite's own no-memory error rather
            // than the message text.
            if (std::strcmp(o.sqlstate, "53200") == 0)
                sqlite3_result_error_nomem(context);
            else
                sqlite3_result_error(context, o.error.c_str(), -1);
            return;
        // E.g. 42.0 becomes the integer 42, while 2.5 or 1e16 stay doubles; the 9e15 bound is
        // below 2^53, where doubles still hold whole numbers exactly, and well inside int64.
        case Outcome::Kind::Number:
            // Whole numbers (positions, counts, distances) as integers.
            if (std::trunc(o.number) == o.number && std::fabs(o.number) < 9.0e15)
                sqlite3_result_int64(context, static_cast<sqlite3_int64>(o.number));
            else
                sqlite3_result_double(context, o.number);
            break;
        case Outcome::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since o is destroyed on return.
            sqlite3_result_text64(context, o.text.data(), o.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        case Outcome::Kind::Null: sqlite3_result_null(context); break;
    }
    // Reached for every outcome but an error: the call's warnings replace the earlier messages,
    // and an empty list clears them.
    setMessages(c, std::move(o.warnings));
}

// lixbotra_messages(): the messages of the connection's last call, one a
// line, or NULL when it issued none.
void lastMessages(sqlite3_context* context, int, sqlite3_value**) {
    // Registered with a null FunctionInfo; only the connection in the user data is used.
    auto* data = static_cast<FunctionData*>(sqlite3_user_data(context));
    const std::vector<std::string>& m = data->connection->messages;
    if (m.empty()) {
        sqlite3_result_null(context);
        return;
    }
    std::string text;
    // E.g. messages a and b give the text a, a line break, then b.
    for (const std::string& line : m) text += (text.empty() ? "" : "\n") + line;
    sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// ---------------------------------------------------------------- lixbotra_random
// SELECT draw, value, text FROM lixbotra_random(method, seed, n [, key, stream, op, skip])
// The hidden columns are the arguments, in that order; only method is needed.

enum Column { Draw, Value, Text, Method, Seed, Count, Key, Stream, Op, Skip, Columns };
// The hidden columns from Method on are the arguments. Bit col - FirstArgument of idxNum marks
// each one given, e.g. method and n give bits 0 and 2, mask 5.
constexpr int FirstArgument = Method;
constexpr const char* Schema =
    "CREATE TABLE x(draw INTEGER, value, text TEXT, method HIDDEN, seed HIDDEN, n HIDDEN, key HIDDEN, "
    "stream HIDDEN, op HIDDEN, skip HIDDEN)";
// More rows than this in one call are refused: they are all drawn at once.
constexpr std::uint64_t MostDraws = 10'000'000;

struct RandomTable {
    // base must stay first: SQLite hands back the sqlite3_vtab pointer, and the code casts it
    // straight to RandomTable.
    sqlite3_vtab base{};
    std::shared_ptr<Connection> connection;
};

struct RandomCursor {
    // base must stay first for the same cast. draws is filled in one go by randomFilter, and row
    // indexes its lines, reals and words.
    sqlite3_vtab_cursor base{};
    lixsql::RandomDraws draws;
    std::size_t row = 0;
};

int randomConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db, Schema);
    if (rc != SQLITE_OK) return rc;
    auto* t = new RandomTable;
    // aux is the heap shared_ptr that registerAll gave to sqlite3_create_module_v2; copying it
    // gives the table its own share of the connection.
    t->connection = *static_cast<std::shared_ptr<Connection>*>(aux);
    *out = &t->base;
    return SQLITE_OK;
}

int randomDisconnect(sqlite3_vtab* vtab) {
    delete reinterpret_cast<RandomTable*>(vtab);
    return SQLITE_OK;
}

// Each argument given as "column = value" is passed to xFilter, in column
// order; idxNum says which were given.
int randomBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    // Maps each column to the index of its equality constraint, -1 when absent; a repeated
    // constraint on one column keeps the last.
    int slots[Columns];
    for (int& s : slots) s = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // Output columns and other operators are left for SQLite to check itself.
        if (c.iColumn < FirstArgument || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        // An unusable equality on an argument makes SQLite reject this plan and try another, as
        // when the value comes from a later join table.
        if (!c.usable) return SQLITE_CONSTRAINT;
        slots[c.iColumn] = i;
    }
    if (slots[Method] < 0) {
        sqlite3_free(vtab->zErrMsg);
        vtab->zErrMsg = sqlite3_mprintf("lixbotra_random() needs a method");
        return SQLITE_ERROR;
    }
    int mask = 0;
    int argument = 0;
    for (int col = FirstArgument; col < Columns; ++col) {
        if (slots[col] < 0) continue;
        // argvIndex numbers the given arguments from 1 in column order, the order randomFilter
        // reads them back; omit tells SQLite not to check them again.
        info->aConstraintUsage[slots[col]].argvIndex = ++argument;
        info->aConstraintUsage[slots[col]].omit = 1;
        mask |= 1 << (col - FirstArgument);
    }
    info->idxNum = mask;
    info->estimatedCost = 1000;
    return SQLITE_OK;
}

int randomOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = &(new RandomCursor)->base;
    return SQLITE_OK;
}

int randomClose(sqlite3_vtab_cursor* cursor) {
    delete reinterpret_cast<RandomCursor*>(cursor);
    return SQLITE_OK;
}

// An unsigned 64-bit argument: a whole number from 0, or its decimal text.
bool readUnsigned(sqlite3_value* v, std::uint64_t& out) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 n = sqlite3_value_int64(v);
            if (n < 0) return false;
            out = static_cast<std::uint64_t>(n);
            return true;
        }
        case SQLITE_TEXT: {
            const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
            // The leading-digit check refuses signs and spaces that strtoull would accept, e.g. -1
            // or a leading blank.
            if (s == nullptr || *s < '0' || *s > '9') return false;
            char* end = nullptr;
            errno = 0;
            // Base 0 also takes 0x hexadecimal and leading-0 octal, e.g. 0x10 gives 16 and 010
            // gives 8; errno catches values above 2^64 - 1, and trailing text such as 12a fails.
            out = std::strtoull(s, &end, 0);
            return errno == 0 && *end == '\0';
        }
        // Reals, blobs and NULL are refused, so 1.0 does not count as a whole number.
        default: return false;
    }
}

// Frees any earlier message before setting the new one, with the function name as prefix.
int fail(sqlite3_vtab* vtab, const std::string& text) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("lixbotra_random(): %s", text.c_str());
    return SQLITE_ERROR;
}

int randomFilter(sqlite3_vtab_cursor* cursor, int mask, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<RandomCursor*>(cursor);
    auto* table = reinterpret_cast<RandomTable*>(cursor->pVtab);
    lixsql::RandomRequest request;
    int next = 0;
    static constexpr const char* Names[] = {"method", "seed", "n", "key", "stream", "op", "skip"};
    // Walks the argument columns in the order randomBestIndex numbered them, so argv[next] belongs
    // to col; columns not given keep RandomRequest's defaults.
    for (int col = FirstArgument; col < Columns && next < argc; ++col) {
        if ((mask & (1 << (col - FirstArgument))) == 0) continue;
        sqlite3_value* v = argv[next++];
        const char* name = Names[col - FirstArgument];
        if (col == Method || col == Op) {
            const unsigned char* text = sqlite3_value_text(v);
            if (sqlite3_value_type(v) == SQLITE_NULL || text == nullptr)
                return fail(cursor->pVtab, std::string(name) + " must be a text");
            (col == Method ? request.method : request.op) = reinterpret_cast<const char*>(text);
            continue;
        }
        std::uint64_t n = 0;
        if (!readUnsigned(v, n))
            return fail(cursor->pVtab, std::string(name) + " must be a whole number from 0 to 18446744073709551615");
        switch (col) {
            case Seed: request.seed = n; break;
            case Count: request.count = n; break;
            case Key: request.key = n; break;
            case Stream: request.stream = n; break;
            default: request.skip = n; break;
        }
    }
    // Checked before drawing because all rows are made at once; e.g. n = 10000001 is refused.
    if (request.count > MostDraws)
        return fail(cursor->pVtab, "n is above " + std::to_string(MostDraws) + ", the most draws of one call");
    c->draws = lixsql::drawRandom(request);
    c->row = 0;
    // On error the connection's messages are left as they were.
    if (!c->draws.error.empty()) return fail(cursor->pVtab, c->draws.error);
    // The stream's own messages, and a status other than 0, as the messages of the call.
    std::vector<std::string> messages;
    for (const std::string& m : c->draws.messages) messages.push_back("lixbotra_random(): " + m);
    if (c->draws.status != 0) {
        char status[16];
        std::snprintf(status, sizeof status, "0x%08x", c->draws.status);
        messages.push_back("lixbotra_random(): drawing from " + c->draws.method + " (stream status " + status + ")");
    }
    // The table shares the connection that callEntry uses, so lixbotra_messages() shows these
    // after the query.
    setMessages(*table->connection, std::move(messages));
    return SQLITE_OK;
}

int randomNext(sqlite3_vtab_cursor* cursor) {
    ++reinterpret_cast<RandomCursor*>(cursor)->row;
    return SQLITE_OK;
}

int randomEof(sqlite3_vtab_cursor* cursor) {
    auto* c = reinterpret_cast<RandomCursor*>(cursor);
    // The row count is lines.size(), so lines holds one entry per draw.
    return c->row >= c->draws.lines.size() ? 1 : 0;
}

int randomColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
    auto* c = reinterpret_cast<RandomCursor*>(cursor);
    const lixsql::RandomDraws& d = c->draws;
    switch (column) {
        // Draws are numbered from 1, matching randomRowid.
        case Draw: sqlite3_result_int64(context, static_cast<sqlite3_int64>(c->row + 1)); break;
        case Value:
            if (!d.integers) {
                sqlite3_result_double(context, d.reals[c->row]);
            } else if (d.words[c->row] <= static_cast<std::uint64_t>(INT64_MAX)) {
                sqlite3_result_int64(context, static_cast<sqlite3_int64>(d.words[c->row]));
            } else {
                // Above SQLite's integers: the decimal text.
                const std::string& s = d.lines[c->row];
                sqlite3_result_text(context, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
            break;
        case Text: {
            const std::string& s = d.lines[c->row];
            sqlite3_result_text(context, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
        // Hidden argument columns read back as NULL; the given values are not echoed.
        default: sqlite3_result_null(context); break;
    }
    return SQLITE_OK;
}

int randomRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<RandomCursor*>(cursor)->row + 1);
    return SQLITE_OK;
}

// Copied once into a static in registerAll, because SQLite keeps the module pointer for as long as
// the module is registered.
sqlite3_module randomModule() {
    sqlite3_module m{};
    m.xConnect = randomConnect;  // eponymous only: no xCreate
    m.xBestIndex = randomBestIndex;
    m.xDisconnect = randomDisconnect;
    m.xOpen = randomOpen;
    m.xClose = randomClose;
    m.xFilter = randomFilter;
    m.xNext = randomNext;
    m.xEof = randomEof;
    m.xColumn = randomColumn;
    m.xRowid = randomRowid;
    return m;
}

// Destructor for the aux pointer; it drops the module's share of the connection.
void freeConnection(void* p) { delete static_cast<std::shared_ptr<Connection>*>(p); }

int registerAll(sqlite3* db, char** error) {
    std::string why;
    auto c = std::make_shared<Connection>();
    // LIX_WITH_ICU chooses the session encoding at build time.
    c->host = lixsql::SqlHost::open(LIX_WITH_ICU ? hostsim::Encoding::Utf8 : hostsim::Encoding::Latin1,
                                    LIX_SQLITE_MODULE_FROM_EXTENSION, LIX_SQLITE_BUILD_DIR, why);
    if (!c->host) {
        *error = sqlite3_mprintf("lixbotra: %s", why.c_str());
        return SQLITE_ERROR;
    }
    auto add = [&](const char* name, int argc, int flags, void (*fn)(sqlite3_context*, int, sqlite3_value**),
                   const FunctionInfo* f) {
        // Each registration gets its own FunctionData holding a share of c; SQLite calls
        // freeFunctionData on it even when the registration fails.
        auto* data = new FunctionData{c, f};
        const int rc = sqlite3_create_function_v2(db, name, argc, SQLITE_UTF8 | flags, data, fn, nullptr, nullptr,
                                                  freeFunctionData);
        if (rc != SQLITE_OK) *error = sqlite3_mprintf("lixbotra: cannot register %s: %s", name, sqlite3_errmsg(db));
        return rc;
    };
    for (const FunctionInfo& f : lixsql::functions()) {
        // Only deterministic entries get DETERMINISTIC and INNOCUOUS; the rest are registered with
        // no flags.
        const int flags = f.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0;
        // A negative maxCount registers one variadic form with argc -1; otherwise there is one
        // form per count, e.g. required 1 and max 3 register 1, 2 and 3.
        if (f.maxCount() < 0) {
            if (const int rc = add(f.sqlName.c_str(), -1, flags, callEntry, &f); rc != SQLITE_OK) return rc;
            continue;
        }
        for (int n = f.requiredCount(); n <= f.maxCount(); ++n)
            if (const int rc = add(f.sqlName.c_str(), n, flags, callEntry, &f); rc != SQLITE_OK) return rc;
    }
    // No flags, since its answer depends on whichever call ran before it.
    if (const int rc = add("lixbotra_messages", 0, 0, lastMessages, nullptr); rc != SQLITE_OK) return rc;
    static const sqlite3_module module = randomModule();
    // A heap copy of the shared_ptr, freed by freeConnection when the module is dropped.
    auto* aux = new std::shared_ptr<Connection>(c);
    const int rc = sqlite3_create_module_v2(db, "lixbotra_random", &module, aux, freeConnection);
    if (rc != SQLITE_OK) *error = sqlite3_mprintf("lixbotra: cannot register lixbotra_random: %s", sqlite3_errmsg(db));
    return rc;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int sqlite3_lixbotra_init(sqlite3* db, char** error,
                                                                   const sqlite3_api_routines* api) {
    // Must run before any sqlite3_ call so the routine pointer is set.
    SQLITE_EXTENSION_INIT2(api);
    // Exceptions, such as bad_alloc from make_shared, must not cross into SQLite's C code.
    try {
        return registerAll(db, error);
    } catch (...) {
        *error = sqlite3_mprintf("lixbotra: cannot register the functions");
        return SQLITE_ERROR;
    }
}

// The entry point SQLite derives from the file name liblixbotra_sqlite.so.
__attribute__((visibility("default"))) int sqlite3_lixbotrasqlite_init(sqlite3* db, char** error,
                                                                         const sqlite3_api_routines* api) {
    // Delegates so that either entry-point name gives the same registrations.
    return sqlite3_lixbotra_init(db, error, api);
}

}  // extern "C"
