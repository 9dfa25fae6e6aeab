/*
 * Turns the plain structs from the PostgreSQL side into catalog calls and random draws. It hands
 * back only malloc'd C strings, or heap objects behind void pointers. findEntry returns catalog
 * entries as opaque pointers, which declared, isOptional, isDirect and call then read. call opens
 * one host per backend on first use, converts each Arg to an SqlArg and fills a Reply that
 * freeReply releases. draw builds a Draws object that the accessors read until freeDraws deletes
 * it; each entry point catches exceptions so none reaches the C side.
 */
#include "sql/postgres/pg_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "sql/common/random_draws.h"
#include "sql/common/sql_call.h"

namespace lixpg {
namespace {

using lixsql::FunctionInfo;

// Returns null when malloc fails. fail then stores a length of 0, and the Text case of call turns
// it into an out-of-memory error; the bytes are released with std::free in freeReply.
char* copy(const std::string& s) noexcept {
    auto* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (out != nullptr) {
        std::memcpy(out, s.data(), s.size());
        out[s.size()] = '\0';
    }
    return out;
}

// Overwrites kind, text and sqlstate without freeing an earlier text, so callers free first when a
// text may be set, as the catch in call does; snprintf keeps at most five state characters plus
// the NUL.
void fail(Reply* reply, const char* text, const char* sqlstate) noexcept {
    reply->kind = Reply::Error;
    reply->text = copy(text);
    reply->textLength = reply->text != nullptr ? std::strlen(reply->text) : 0;
    std::snprintf(reply->sqlstate, sizeof reply->sqlstate, "%s", sqlstate);
}

// One host for this backend process, in the session encoding of its first call.
std::unique_ptr<lixsql::SqlHost>& backendHost() {
    // Lives for the whole backend process, so the encoding passed by the call that opens it holds
    // for every later call, whatever utf8 those callers pass.
    static std::unique_ptr<lixsql::SqlHost> host;
    return host;
}

// Owns the draw results plus the messages rewritten with the function prefix, so drawMessage can
// return pointers that stay valid until freeDraws.
struct Draws {
    lixsql::RandomDraws draws;
    std::vector<std::string> messages;
};

}  // namespace

// Any exception from the lookup becomes null, the same answer as an unknown name.
const void* findEntry(const char* name) noexcept {
    try {
        return lixsql::findFunction(name);
    } catch (...) {
        return nullptr;
    }
}

// Indices outside the declared parameters count as Any; e.g. with two params, i = 2 (a repeated
// argument) or -1 gives Any.
Declared declared(const void* entry, int i) noexcept {
    const auto& f = *static_cast<const FunctionInfo*>(entry);
    if (i < 0 || static_cast<std::size_t>(i) >= f.params.size()) return Declared::Any;
    switch (f.params[static_cast<std::size_t>(i)].kind) {
        case lixsql::ArgKind::Text: return Declared::Text;
        case lixsql::ArgKind::Number: return Declared::Number;
        case lixsql::ArgKind::Any: break;
    }
    return Declared::Any;
}

// An out-of-range i gives false, so repeated arguments are never optional.
bool isOptional(const void* entry, int i) noexcept {
    const auto& f = *static_cast<const FunctionInfo*>(entry);
    return i >= 0 && static_cast<std::size_t>(i) < f.params.size() && f.params[static_cast<std::size_t>(i)].optional;
}

bool isDirect(const void* entry) noexcept { return static_cast<const FunctionInfo*>(entry)->direct; }

void call(const void* entry, const Arg* args, int count, bool utf8, Reply* reply) noexcept {
    *reply = Reply{Reply::Null, 0, nullptr, 0, {}, nullptr, 0};
    try {
        const auto& f = *static_cast<const FunctionInfo*>(entry);
        std::unique_ptr<lixsql::SqlHost>& host = backendHost();
        // If opening fails, host stays empty and the next call tries again.
        if (!host) {
            std::string error;
            host = lixsql::SqlHost::open(utf8 ? hostsim::Encoding::Utf8 : hostsim::Encoding::Latin1,
                                         LIX_PG_MODULE_FROM_EXTENSION, LIX_PG_BUILD_DIR, error);
            // 58000 is PostgreSQL's system_error state.
            if (!host) return fail(reply, ("lixbotra: " + error).c_str(), "58000");
        }
        std::vector<lixsql::SqlArg> sqlArgs;
        // Text arguments are viewed in place, not copied, so the caller's buffers must stay valid
        // until call returns; Null and unknown kinds both become SqlArg::null, while Omitted stays
        // distinct.
        for (int i = 0; i < count; ++i) {
            const Arg& a = args[i];
            switch (a.kind) {
                case Arg::Text: sqlArgs.push_back(lixsql::SqlArg::text(std::string_view(a.data, a.length))); break;
                case Arg::Number: sqlArgs.push_back(lixsql::SqlArg::num(a.number)); break;
                case Arg::Omitted: sqlArgs.push_back(lixsql::SqlArg::omitted()); break;
                default: sqlArgs.push_back(lixsql::SqlArg::null()); break;
            }
        }
        const lixsql::Outcome o = host->call(f, sqlArgs);
        // Warnings are copied before the result is read, so they reach the caller for every kind,
        // errors included; if calloc fails they are dropped and warningCount stays 0.
        if (!o.warnings.empty()) {
            reply->warnings = static_cast<char**>(std::calloc(o.warnings.size(), sizeof(char*)));
            if (reply->warnings != nullptr) {
                for (const std::string& w : o.warnings) reply->warnings[reply->warningCount++] = copy(w);
            }
        }
        switch (o.kind) {
            case lixsql::Outcome::Kind::Error: return fail(reply, o.error.c_str(), o.sqlstate);
            case lixsql::Outcome::Kind::Number:
                reply->kind = Reply::Number;
                reply->number = o.number;
                return;
            case lixsql::Outcome::Kind::Text:
                reply->kind = Reply::Text;
                reply->text = copy(o.text);
                reply->textLength = o.text.size();
                if (reply->text == nullptr) fail(reply, "lixbotra: out of memory", "53200");
                return;
            case lixsql::Outcome::Kind::Null: return;
        }
    } catch (...) {
        // Frees first so any partial text or warnings already stored are released before the error
        // is written.
        freeReply(reply);
        fail(reply, "lixbotra: out of memory", "53200");
    }
}

void freeReply(Reply* reply) noexcept {
    std::free(reply->text);
    for (int i = 0; i < reply->warningCount; ++i) std::free(reply->warnings[i]);
    std::free(reply->warnings);
    *reply = Reply{Reply::Null, 0, nullptr, 0, {}, nullptr, 0};
}

void* draw(const RandomArgs& args) noexcept {
    try {
        auto d = std::make_unique<Draws>();
        lixsql::RandomRequest r;
        r.method = args.method;
        r.seed = args.seed;
        r.key = args.key;
        r.stream = args.stream;
        r.skip = args.skip;
        r.count = args.count;
        r.op = args.op;
        d->draws = lixsql::drawRandom(r);
        for (const std::string& m : d->draws.messages) d->messages.push_back("lixbotra_random(): " + m);
        // The status line is added only when there is no error; with an error, drawError reports
        // it instead. E.g. status 0x1f prints as 0x0000001f.
        if (d->draws.error.empty() && d->draws.status != 0) {
            char status[16];
            std::snprintf(status, sizeof status, "0x%08x", d->draws.status);
            d->messages.push_back("lixbotra_random(): drawing from " + d->draws.method + " (stream status " +
                                  status + ")");
        }
        return d.release();
    } catch (...) {
        return nullptr;
    }
}

const char* drawError(const void* d) noexcept {
    const auto& draws = static_cast<const Draws*>(d)->draws;
    return draws.error.empty() ? nullptr : draws.error.c_str();
}
std::size_t drawCount(const void* d) noexcept { return static_cast<const Draws*>(d)->draws.lines.size(); }
bool drawIntegers(const void* d) noexcept { return static_cast<const Draws*>(d)->draws.integers; }
// i must be below drawCount; nothing here checks it.
double drawReal(const void* d, std::size_t i) noexcept { return static_cast<const Draws*>(d)->draws.reals[i]; }
const char* drawLine(const void* d, std::size_t i) noexcept {
    return static_cast<const Draws*>(d)->draws.lines[i].c_str();
}
std::size_t drawMessageCount(const void* d) noexcept { return static_cast<const Draws*>(d)->messages.size(); }
const char* drawMessage(const void* d, std::size_t i) noexcept {
    return static_cast<const Draws*>(d)->messages[i].c_str();
}
// Takes the pointer that draw returned; deleting null does nothing.
void freeDraws(void* d) noexcept { delete static_cast<Draws*>(d); }

}  // namespace lixpg
