// lix eval: each expression one call, all in one host session.
#include <bit>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>

#include "commands.h"
#include "expression.h"
#include "json.h"

namespace lixtool {
namespace {

const char* statusName(std::uint32_t status) {
    switch (status) {
    case lix::StatusOk: return "ok";
    case lix::StatusInvalidArgument: return "invalid_argument";
    case lix::StatusMissingResult: return "missing_result";
    case lix::StatusNoMemory: return "no_memory";
    case lix::StatusNoSessionContext: return "no_session_context";
    default: return "unknown";
    }
}

bool isMissing(double x) {
    return (std::bit_cast<std::uint64_t>(x) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

std::string hexCode(std::int64_t code) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%08llx", static_cast<unsigned long long>(code) & 0xFFFFFFFFull);
    return buffer;
}

// Catalog messages and diagnostics carry 8-bit texts; coded messages and lines UTF-8.
bool eightBit(const hostsim::IssuedMessage& m) {
    return m.kind == hostsim::IssuedMessage::Kind::Catalog ||
           m.kind == hostsim::IssuedMessage::Kind::Diagnostic;
}

void writeValue(JsonWriter& json, const hostsim::Value& v) {
    if (v.kind == hostsim::Value::Kind::Text)
        json.bytes(v.bytes);
    else if (v.kind == hostsim::Value::Kind::Number && !isMissing(v.number))
        json.number(v.number);
    else
        json.null();
}

void writeMessage(JsonWriter& json, const hostsim::IssuedMessage& m) {
    using Kind = hostsim::IssuedMessage::Kind;
    json.beginObject();
    switch (m.kind) {
    case Kind::Catalog:
        json.key("catalog").integer(m.catalog).key("number").integer(m.number);
        break;
    case Kind::Coded:
        json.key("code").utf8(hexCode(m.number)).key("severity").integer(m.severity);
        break;
    case Kind::Diagnostic:
        json.key("kind").utf8("diagnostic").key("severity").integer(m.severity);
        break;
    case Kind::Line:
        json.key("kind").utf8("line").key("level").integer(m.severity);
        break;
    }
    json.key("inserts").beginArray();
    for (const hostsim::Insert& insert : m.inserts) {
        if (const auto* i = std::get_if<std::int64_t>(&insert))
            json.integer(*i);
        else if (const auto* d = std::get_if<double>(&insert))
            json.number(*d);
        else if (eightBit(m))
            json.bytes(std::get<std::string>(insert));
        else
            json.utf8(std::get<std::string>(insert));
    }
    json.endArray();
    json.key("text");
    if (eightBit(m))
        json.bytes(m.text);
    else
        json.utf8(m.text);
    json.endObject();
}

struct Outcome {
    const Expression* expression;
    hostsim::CallResult result;
    std::vector<std::string> faults;  // host memory faults the call caused
    bool callForm;
};

std::string jsonLine(const Outcome& o) {
    const hostsim::CallResult& r = o.result;
    JsonWriter json;
    json.beginObject();
    json.key("call").utf8(o.expression->text);
    if (!o.expression->site.empty()) json.key("site").bytes(o.expression->site);
    if (!r.error.empty()) {
        json.key("error").utf8(r.error);
    } else if (r.fatal) {
        json.key("status").null().key("status_name").utf8("fatal").key("fatal").integer(r.fatalCode);
    } else {
        json.key("status").unsignedInteger(r.status).key("status_name").utf8(statusName(r.status));
        if (r.number) {
            json.key("result");
            if (isMissing(*r.number))
                json.null();
            else
                json.number(*r.number);
        } else if (r.text) {
            json.key("result").bytes(*r.text);
        }
    }
    json.key("marks").beginArray();
    for (int m : r.marks) json.integer(m);
    json.endArray();
    json.key("messages").beginArray();
    for (const hostsim::IssuedMessage& m : r.messages) writeMessage(json, m);
    json.endArray();
    if (o.callForm && r.error.empty()) {
        json.key("arguments").beginArray();
        for (const hostsim::Value& v : r.arguments) writeValue(json, v);
        json.endArray();
    }
    if (!o.faults.empty()) {
        json.key("host_faults").beginArray();
        for (const std::string& f : o.faults) json.utf8(f);
        json.endArray();
    }
    json.endObject();
    return json.str();
}

std::string humanLines(const Outcome& o) {
    const hostsim::CallResult& r = o.result;
    std::string out = (o.expression->site.empty() ? "" : "@" + o.expression->site + " ") + o.expression->text;
    if (!r.error.empty()) return out + ": error: " + r.error + "\n";
    if (r.fatal) {
        out += ": fatal error " + std::to_string(r.fatalCode);
    } else {
        if (r.number)
            out += " = " + showNumber(*r.number);
        else if (r.text)
            out += " = " + showText(*r.text);
        if (r.status != lix::StatusOk)
            out += "  [status " + std::to_string(r.status) + " " + statusName(r.status) + "]";
    }
    if (!r.marks.empty()) {
        out += "  [marked:";
        for (int m : r.marks) out += " " + std::to_string(m);
        out += "]";
    }
    out += "\n";
    if (o.callForm) {
        out += "  arguments:";
        for (const hostsim::Value& v : r.arguments) out += " " + showValue(v);
        out += "\n";
    }
    using Kind = hostsim::IssuedMessage::Kind;
    for (const hostsim::IssuedMessage& m : r.messages) {
        switch (m.kind) {
        case Kind::Catalog:
            out += "  message " + std::to_string(m.catalog) + "-" + std::to_string(m.number) + ": ";
            break;
        case Kind::Coded:
            out += "  message " + hexCode(m.number) + " (severity " + std::to_string(m.severity) + "): ";
            break;
        case Kind::Diagnostic:
            out += "  diagnostic (class " + std::to_string(m.severity) + "): ";
            break;
        case Kind::Line:
            out += "  line (level " + std::to_string(m.severity) + "): ";
            break;
        }
        out += m.text + "\n";
    }
    for (const std::string& f : o.faults) out += "  host memory fault: " + f + "\n";
    return out;
}

// The expressions of the command line and the -f files, as (where, text).
bool collect(const Options& options, std::vector<std::pair<std::string, std::string>>& lines,
             std::string& error) {
    for (std::size_t i = 0; i < options.positional.size(); ++i)
        lines.emplace_back("expression " + std::to_string(i + 1), options.positional[i]);
    for (const std::string& file : options.files) {
        std::ifstream stream;
        std::istream* in = &std::cin;
        if (file != "-") {
            stream.open(file, std::ios::binary);
            if (!stream) {
                error = "cannot read " + file;
                return false;
            }
            in = &stream;
        }
        std::string line;
        for (int number = 1; std::getline(*in, line); ++number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#') continue;
            lines.emplace_back((file == "-" ? "stdin" : file) + ":" + std::to_string(number), line);
        }
    }
    if (lines.empty()) {
        error = "eval needs an expression (or -f FILE)";
        return false;
    }
    return true;
}

}  // namespace

int runEval(const Options& options) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::string error;
    if (!collect(options, lines, error)) {
        std::fprintf(stderr, "lix: %s\n", error.c_str());
        return ExitBadInput;
    }
    // Every expression is read before any is evaluated.
    std::vector<Expression> expressions;
    for (const auto& [where, text] : lines) {
        std::optional<Expression> e = parseExpression(text, error);
        if (!e) {
            std::fprintf(stderr, "lix: %s: %s\n", where.c_str(), error.c_str());
            return ExitBadInput;
        }
        expressions.push_back(std::move(*e));
    }
    // A host never points two functions at one call site: the second would
    // read the first one's siteState as its own.
    std::map<std::string, int> siteSlots;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        const Expression& e = expressions[i];
        if (e.site.empty()) continue;
        const int slot = hostsim::Host::slotOf(e.name);
        if (slot < 0) continue;  // an unknown name fails on its own when called
        auto [it, added] = siteSlots.try_emplace(e.site, slot);
        if (!added && it->second != slot) {
            std::fprintf(stderr, "lix: %s: call site @%s already serves %s; give %s a site of its own\n",
                         lines[i].first.c_str(), e.site.c_str(), hostsim::Host::slotName(it->second),
                         e.name.c_str());
            return ExitBadInput;
        }
    }

    std::unique_ptr<hostsim::Host> host = makeHost(options, error);
    if (host == nullptr) {
        std::fprintf(stderr, "lix: %s\n", error.c_str());
        return ExitFailure;
    }

    hostsim::ResultSpec resultSpec;
    resultSpec.maxLength = options.resultLength;
    std::map<std::string, hostsim::CallSite> sites;
    int exitStatus = 0;
    for (const Expression& e : expressions) {
        hostsim::CallSite single;
        hostsim::CallSite* site = &single;
        bool fresh = true;
        if (!e.site.empty()) {
            auto [it, added] = sites.try_emplace(e.site);
            site = &it->second;
            fresh = added;
        }
        if (fresh) {
            site->kind = options.siteKind;
            site->form = options.form;
        }
        const std::size_t faultsBefore = host->guardViolations().size();
        Outcome o{&e, host->call(e.name, e.args, site, resultSpec), {}, options.form != lix::Form::Function};
        const std::vector<std::string> faults = host->guardViolations();
        o.faults.assign(faults.begin() + static_cast<std::ptrdiff_t>(faultsBefore), faults.end());
        if (!o.result.error.empty() || o.result.fatal || !o.faults.empty()) exitStatus = ExitFailure;
        const std::string text = options.json ? jsonLine(o) + "\n" : humanLines(o);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    return exitStatus;
}

}  // namespace lixtool
