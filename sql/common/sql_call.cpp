/*
 * Turns SQL arguments into host values, runs one slot call on a substitute host bound to the
 * module, and turns the host's result into an Outcome. SqlHost::open gets the process-wide module
 * from loadedModule, builds a host with thread-chunk scratch and checks once that the module binds
 * to it. SqlHost::call converts the arguments with hostArguments, then binds, calls and clears the
 * host's message log while holding callLock, and maps the result with outcomeOf outside the lock.
 * Failures become error Outcomes whose SQLSTATE is 22023 for refused arguments, 53200 for lack of
 * memory and XX000 otherwise.
 */
#include "sql/common/sql_call.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <mutex>

#include "hostsim/binding.h"
#include "module/entries.h"

namespace lixsql {
namespace {

// Every message of a call starts with this, e.g. "catq(): ".
std::string prefix(const FunctionInfo& f) { return f.sqlName + "(): "; }

// The messages are joined with "; "; with none the result is empty.
std::string joinedMessages(const hostsim::CallResult& r) {
    std::string out;
    for (const hostsim::IssuedMessage& m : r.messages) {
        if (!out.empty()) out += "; ";
        out += m.text;
    }
    return out;
}

// The message text and SQLSTATE are the caller's; Outcome's other fields keep their defaults.
Outcome failure(std::string text, const char* sqlstate) {
    Outcome o;
    o.kind = Outcome::Kind::Error;
    o.error = std::move(text);
    o.sqlstate = sqlstate;
    return o;
}

// Calls through one host at a time: the module answers one host at a time
// (its binding), and hosts of several connections may call from several
// threads.
std::mutex& callLock() {
    // The mutex is never deleted, so calls made while static objects are destroyed can still lock
    // it.
    static auto* lock = new std::mutex;
    return *lock;
}

// This front end's own file.
std::filesystem::path ownPath() {
    // dladdr on a function of this file finds the shared object that contains it. A dladdr
    // failure, or a failure of canonical (whose error code is ignored), gives an empty path.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&callLock), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ignored;
    return std::filesystem::canonical(info.dli_fname, ignored);
}

}  // namespace

HostArguments hostArguments(const FunctionInfo& f, const std::vector<SqlArg>& args) {
    HostArguments out;
    // A function that reads its optional arguments by position cannot skip
    // one: an omitted one before a given one is the missing value.
    std::size_t lastGiven = 0;
    // lastGiven is one past the last argument not omitted: for (text, omitted, number, omitted) it
    // is 3.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i].kind != SqlArg::Kind::Omitted) lastGiven = i + 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const SqlArg& a = args[i];
        SqlArg::Kind kind = a.kind;
        if (kind == SqlArg::Kind::Omitted) {
            // Functions that read by kind drop every omitted argument. Positional ones drop only
            // trailing omitted ones and pass inner ones as missing: in the example, argument 1
            // becomes missing and argument 3 is dropped.
            if (f.byKind || i >= lastGiven) continue;
            kind = SqlArg::Kind::Null;
        }
        switch (kind) {
            case SqlArg::Kind::Text: out.values.push_back(hostsim::Value::text(a.bytes)); break;
            case SqlArg::Kind::Number: out.values.push_back(hostsim::Value::num(a.number)); break;
            default: out.values.push_back(hostsim::Value::missing()); break;
        }
        // Names stay parallel to values and use the SQL position, so a dropped argument shifts no
        // later name.
        out.names.push_back(f.argumentName(i));
    }
    // The check runs on the converted values, so a direct function with an omitted or NULL
    // argument is refused here too.
    if (f.direct && (out.values.size() != 1 || out.values[0].kind != hostsim::Value::Kind::Text))
        out.error = prefix(f) + "takes one text";
    return out;
}

bool isCutResult(const hostsim::CallResult& r) {
    // A cut result needs an invalid-argument status together with a text answer and at least one
    // message, and every message must be catalog message 27, 28 or 29.
    if (r.fatal || !r.error.empty() || r.status != lix::StatusInvalidArgument || !r.text || r.messages.empty())
        return false;
    for (const hostsim::IssuedMessage& m : r.messages)
        if (m.kind != hostsim::IssuedMessage::Kind::Catalog || (m.number != 27 && m.number != 28 && m.number != 29))
            return false;
    return true;
}

Outcome outcomeOf(const FunctionInfo& f, const hostsim::CallResult& r, const std::vector<std::string>& names) {
    // The checks run in order: host failure, fatal error, no memory, refused arguments, any other
    // status, then the answer.
    if (!r.error.empty()) return failure(prefix(f) + "the host could not make the call: " + r.error, "XX000");
    if (r.fatal) return failure(prefix(f) + "fatal error " + std::to_string(r.fatalCode), "XX000");
    if (r.status == lix::StatusNoMemory) return failure(prefix(f) + "the host gave no memory for the call", "53200");
    const bool cut = isCutResult(r);
    // A cut result gets past this test despite its invalid-argument status and keeps its text.
    if (r.status == lix::StatusInvalidArgument && !cut) {
        std::string text = prefix(f);
        // Marks index the host arguments; names maps them back to SQL names, with argumentName for
        // any mark past the list. Marks {0, 2} give "arguments 'a', 'c' refused: " followed by the
        // messages.
        if (!r.marks.empty()) {
            text += r.marks.size() == 1 ? "argument " : "arguments ";
            for (std::size_t k = 0; k < r.marks.size(); ++k) {
                const auto m = static_cast<std::size_t>(r.marks[k]);
                text += (k > 0 ? ", '" : "'") + (m < names.size() ? names[m] : f.argumentName(m)) + "'";
            }
            text += " refused";
            if (!r.messages.empty()) text += ": ";
        } else if (r.messages.empty()) {
            text += "invalid argument";
        }
        return failure(text + joinedMessages(r), "22023");
    }
    // MissingResult is not an error: it falls through and returns SQL NULL with its messages as
    // warnings.
    if (r.status != lix::StatusOk && r.status != lix::StatusMissingResult && !cut)
        return failure(prefix(f) + "status " + std::to_string(r.status) + " " + hostsim::statusName(r.status) +
                           (r.messages.empty() ? "" : ": " + joinedMessages(r)),
                       "XX000");
    Outcome o;
    for (const hostsim::IssuedMessage& m : r.messages) o.warnings.push_back(prefix(f) + m.text);
    if (r.status == lix::StatusMissingResult) return o;
    if (r.number) {
        // A numeric answer that is the missing value leaves the kind at Null.
        if (!hostsim::isMissing(*r.number)) {
            o.kind = Outcome::Kind::Number;
            o.number = *r.number;
        }
    } else if (r.text) {
        o.kind = Outcome::Kind::Text;
        o.text = *r.text;
    }
    return o;
}

const hostsim::LoadedModule* loadedModule(const char* installed, const char* buildFolder, std::string& error) {
    struct Loaded {
        hostsim::LoadedModule module;
        std::string error;
    };
    // The lambda runs only on the first call, so later paths passed in are ignored. A failure is
    // kept as well, and every later call reports the same error.
    static Loaded* loaded = [installed, buildFolder] {
        auto* l = new Loaded;
        try {
            const std::string path = hostsim::findModule(ownPath(), installed, buildFolder, l->error);
            if (!path.empty()) {
                l->module = hostsim::loadModule(path);
                // When findModule returns an empty path, the error it wrote into l->error is the
                // one kept.
                if (!l->module.ok()) l->error = "cannot load the lixbotra module " + path + ": " + l->module.error;
            }
        } catch (const std::exception& e) {
            l->error = std::string("cannot load the lixbotra module: ") + e.what();
        }
        return l;
    }();
    if (!loaded->module.ok()) {
        error = loaded->error;
        return nullptr;
    }
    return &loaded->module;
}

SqlHost::SqlHost(hostsim::Encoding encoding, const hostsim::LoadedModule& module)
    : encoding_(encoding), module_(module) {
    hostsim::HostConfig config;
    config.encoding = encoding;
    // ThreadChunks is the scratch setting this host is built with.
    config.scratch = hostsim::ScratchServing::ThreadChunks;
    host_ = std::make_unique<hostsim::Host>(config);
}

SqlHost::~SqlHost() = default;

std::unique_ptr<SqlHost> SqlHost::open(hostsim::Encoding encoding, const char* installed, const char* buildFolder,
                                       std::string& error) noexcept {
    try {
        const hostsim::LoadedModule* module = loadedModule(installed, buildFolder, error);
        if (module == nullptr) return nullptr;
        std::unique_ptr<SqlHost> h(new SqlHost(encoding, *module));
        std::lock_guard<std::mutex> hold(callLock());
        // The trial binding runs under callLock, like every call, so open fails at once when the
        // module cannot bind to this host.
        const hostsim::Binding binding(*h->host_, *module);
        if (!binding.ok()) {
            error = "cannot bind the lixbotra module: " + binding.error();
            return nullptr;
        }
        return h;
    } catch (const std::exception& e) {
        error = std::string("cannot make the lixbotra host: ") + e.what();
    } catch (...) {
        error = "cannot make the lixbotra host";
    }
    return nullptr;
}

Outcome SqlHost::call(const FunctionInfo& f, const std::vector<SqlArg>& args) noexcept {
    try {
        const HostArguments a = hostArguments(f, args);
        if (!a.error.empty()) return failure(a.error, "22023");
        hostsim::CallResult r;
        {
            std::lock_guard<std::mutex> hold(callLock());
            const hostsim::Binding binding(*host_, module_);
            if (!binding.ok()) return failure(prefix(f) + "cannot bind the module: " + binding.error(), "XX000");
            // The module runs the call against the host bound in this scope.
            r = host_->call(f.slot, a.values);
            // The call's messages are in its result; kept in the log they would only grow.
            host_->messages().clear();
        }
        // The outcome is built after the lock is released, from the result and names, which this
        // call alone owns.
        return outcomeOf(f, r, a.names);
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught before std::exception so that lack of memory gets 53200 rather than
        // XX000.
        return failure(prefix(f) + "out of memory", "53200");
    } catch (const std::exception& e) {
        return failure(prefix(f) + e.what(), "XX000");
    } catch (...) {
        return failure(prefix(f) + "unexpected failure", "XX000");
    }
}

}  // namespace lixsql
