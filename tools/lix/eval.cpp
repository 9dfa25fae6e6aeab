// lix eval: each expression one call, all in one host session.
#include <fstream>
#include <iostream>
#include <map>

#include "commands.h"
#include "expression.h"
#include "json.h"
#include "numbers.h"
#include "output.h"
#include "text_codec.h"

namespace lixtool {
namespace {

using hostsim::isMissing;
using hostsim::statusName;

std::string hexCode(std::int64_t code) { return formatHex32(static_cast<std::uint32_t>(code)); }

// How texts reach the output: the session's character values, the
// terminal's command line.
struct Charsets {
    Charset session;
    Charset terminal;
};

// Catalog messages and diagnostics carry texts in the session's encoding;
// coded messages and lines UTF-8.
Charset messageCharset(const hostsim::IssuedMessage& m, const Charsets& cs) {
    return m.kind == hostsim::IssuedMessage::Kind::Catalog || m.kind == hostsim::IssuedMessage::Kind::Diagnostic
               ? cs.session
               : Charset::Utf8;
}

// A text as a JSON string: Latin-1 bytes are the characters of the same
// codes, UTF-8 text is itself (a byte that begins no well-formed sequence
// shows as U+FFFD; callers keep such a text's bytes in a *_hex field).
void jsonText(JsonWriter& json, std::string_view text, Charset charset) {
    if (charset == Charset::Latin1)
        json.bytes(text);
    else
        json.utf8(text);
}

bool needsHex(std::string_view text, Charset charset) { return charset == Charset::Utf8 && !wellFormedUtf8(text); }

void writeValue(JsonWriter& json, const hostsim::Value& v, Charset session) {
    if (v.kind == hostsim::Value::Kind::Text)
        jsonText(json, v.bytes, session);
    else if (v.kind == hostsim::Value::Kind::Number && !isMissing(v.number))
        json.number(v.number);
    else
        json.null();
}

void writeMessage(JsonWriter& json, const hostsim::IssuedMessage& m, const Charsets& cs) {
    using Kind = hostsim::IssuedMessage::Kind;
    json.beginObject();
    switch (m.kind) {
        case Kind::Catalog: json.key("catalog").integer(m.catalog).key("number").integer(m.number); break;
        case Kind::Coded: json.key("code").utf8(hexCode(m.number)).key("severity").integer(m.severity); break;
        case Kind::Diagnostic: json.key("kind").utf8("diagnostic").key("severity").integer(m.severity); break;
        case Kind::Line: json.key("kind").utf8("line").key("level").integer(m.severity); break;
    }
    const Charset charset = messageCharset(m, cs);
    json.key("inserts").beginArray();
    for (const hostsim::Insert& insert : m.inserts) {
        if (const auto* i = std::get_if<std::int64_t>(&insert))
            json.integer(*i);
        else if (const auto* d = std::get_if<double>(&insert))
            json.number(*d);
        else
            jsonText(json, std::get<std::string>(insert), charset);
    }
    json.endArray();
    json.key("text");
    jsonText(json, m.text, charset);
    json.endObject();
}

struct Outcome {
    const Expression* expression;
    hostsim::CallResult result;
    std::vector<std::string> faults;  // host memory faults the call caused
    bool callForm;
};

bool succeeded(const Outcome& o) {
    const hostsim::CallResult& r = o.result;
    return r.error.empty() && !r.fatal && o.faults.empty() && r.status == lix::StatusOk;
}

std::string jsonLine(const Outcome& o, const Charsets& cs) {
    const hostsim::CallResult& r = o.result;
    JsonWriter json;
    json.beginObject();
    json.key("call");
    jsonText(json, o.expression->text, cs.terminal);
    if (!o.expression->site.empty()) {
        json.key("site");
        jsonText(json, o.expression->site, cs.terminal);
    }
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
            json.key("result");
            jsonText(json, *r.text, cs.session);
            if (needsHex(*r.text, cs.session)) json.key("result_hex").utf8(hexBytes(*r.text));
        }
    }
    json.key("marks").beginArray();
    for (int m : r.marks) json.integer(m);
    json.endArray();
    json.key("messages").beginArray();
    for (const hostsim::IssuedMessage& m : r.messages) writeMessage(json, m, cs);
    json.endArray();
    if (o.callForm && r.error.empty()) {
        json.key("arguments").beginArray();
        bool hex = false;
        for (const hostsim::Value& v : r.arguments) {
            writeValue(json, v, cs.session);
            hex |= v.kind == hostsim::Value::Kind::Text && needsHex(v.bytes, cs.session);
        }
        json.endArray();
        if (hex) {
            // Each text argument's bytes, null for the others.
            json.key("arguments_hex").beginArray();
            for (const hostsim::Value& v : r.arguments) {
                if (v.kind == hostsim::Value::Kind::Text)
                    json.utf8(hexBytes(v.bytes));
                else
                    json.null();
            }
            json.endArray();
        }
    }
    if (!o.faults.empty()) {
        json.key("host_faults").beginArray();
        for (const std::string& f : o.faults) json.utf8(f);
        json.endArray();
    }
    json.endObject();
    return json.str();
}

// Calls longer than this are echoed with their long texts cut short.
constexpr std::size_t EchoLimit = 100;
constexpr std::size_t EchoTextLimit = 24;  // a longer text is shown by its first EchoTextHead characters
constexpr std::size_t EchoTextHead = 20;

std::string showNumber(double x) { return isMissing(x) ? "." : formatDouble(x); }

std::string showValue(const hostsim::Value& v, const Charsets& cs) {
    switch (v.kind) {
        case hostsim::Value::Kind::Text: return displayText(v.bytes, cs.session, cs.terminal);
        case hostsim::Value::Kind::Number: return showNumber(v.number);
        case hostsim::Value::Kind::Absent: break;
    }
    return "(absent)";
}

bool longerThan(std::string_view text, std::size_t characters, Charset charset) {
    return prefixChars(text, characters, charset == Charset::Utf8).size() < text.size();
}

// The call as typed, or, when that is long, its name and arguments with
// every long text shown by its first characters and its length.
std::string echo(const Expression& e, const Charsets& cs) {
    std::string out = e.site.empty() ? "" : "@" + e.site + " ";
    if (!longerThan(e.text, EchoLimit, cs.terminal)) return out + e.text;
    out += e.name + "(";
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        const hostsim::Value& v = e.args[i];
        if (i > 0) out += ", ";
        if (v.kind == hostsim::Value::Kind::Text && longerThan(v.bytes, EchoTextLimit, cs.session)) {
            const std::string_view head = prefixChars(v.bytes, EchoTextHead, cs.session == Charset::Utf8);
            out +=
                displayText(head, cs.session, cs.terminal) + "...[" + formatUnsigned(v.bytes.size()) + " bytes]";
        } else {
            out += showValue(v, cs);
        }
    }
    return out + ")";
}

std::string humanLines(const Outcome& o, const Charsets& cs) {
    const hostsim::CallResult& r = o.result;
    std::string out = echo(*o.expression, cs);
    if (!r.error.empty()) return out + ": error: " + r.error + "\n";
    if (r.fatal) {
        out += ": fatal error " + formatSigned(r.fatalCode);
    } else {
        if (r.number)
            out += " = " + showNumber(*r.number);
        else if (r.text)
            out += " = " + displayText(*r.text, cs.session, cs.terminal);
        if (r.status != lix::StatusOk)
            out += "  [status " + formatUnsigned(r.status) + " " + statusName(r.status) + "]";
    }
    if (!r.marks.empty()) {
        out += "  [marked:";
        for (int m : r.marks) out += " " + formatSigned(m);
        out += "]";
    }
    out += "\n";
    if (o.callForm) {
        out += "  arguments:";
        for (const hostsim::Value& v : r.arguments) out += " " + showValue(v, cs);
        out += "\n";
    }
    using Kind = hostsim::IssuedMessage::Kind;
    for (const hostsim::IssuedMessage& m : r.messages) {
        switch (m.kind) {
            case Kind::Catalog:
                out += "  message " + formatSigned(m.catalog) + "-" + formatSigned(m.number) + ": ";
                break;
            case Kind::Coded:
                out += "  message " + hexCode(m.number) + " (severity " + formatSigned(m.severity) + "): ";
                break;
            case Kind::Diagnostic: out += "  diagnostic (class " + formatSigned(m.severity) + "): "; break;
            case Kind::Line: out += "  line (level " + formatSigned(m.severity) + "): "; break;
        }
        out += forTerminal(m.text, messageCharset(m, cs), cs.terminal) + "\n";
    }
    for (const std::string& f : o.faults) out += "  host memory fault: " + f + "\n";
    return out;
}

// The expressions of the command line and the -f files, as (where, text).
bool collect(const Options& options, std::vector<std::pair<std::string, std::string>>& lines, std::string& error) {
    for (std::size_t i = 0; i < options.expressions.size(); ++i)
        lines.emplace_back("expression " + formatUnsigned(i + 1), options.expressions[i]);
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
            lines.emplace_back((file == "-" ? "stdin" : file) + ":" + formatSigned(number), line);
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
        complain(error);
        return ExitUsage;
    }
    const Charsets cs{charsetOf(options.encoding), terminalCharset()};
    const TextConverter convert = [&cs](std::string_view text, std::string& why) {
        return terminalToSession(text, cs.terminal, cs.session, why);
    };
    // Every expression is read before any is evaluated.
    std::vector<Expression> expressions;
    for (const auto& [where, text] : lines) {
        std::optional<Expression> e = parseExpression(text, error, convert);
        if (!e) {
            complain(where + ": " + error);
            return ExitUsage;
        }
        expressions.push_back(std::move(*e));
    }
    // A host never points two functions at one call site: the second would
    // read the first one's siteState as its own.
    std::map<std::string, int> siteSlots;
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        const Expression& e = expressions[i];
        if (e.site.empty()) continue;
        auto [it, added] = siteSlots.try_emplace(e.site, e.slot);
        if (!added && it->second != e.slot) {
            complain(lines[i].first + ": call site @" + e.site + " already serves " +
                     hostsim::Host::slotName(it->second) + "; give " + e.name + " a site of its own");
            return ExitUsage;
        }
    }

    std::unique_ptr<hostsim::Host> host = makeHost(options, error);
    if (host == nullptr) {
        complain(error);
        return ExitFailure;
    }

    hostsim::ResultSpec resultSpec;
    resultSpec.maxLength = options.resultLength;
    std::map<std::string, hostsim::CallSite> sites;
    int exitStatus = ExitOk;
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
        if (!succeeded(o)) exitStatus = ExitFailure;
        // All calls are made and shown even when the output fails; the
        // failure is reported once at the end.
        writeOut(options.json ? jsonLine(o, cs) + "\n" : humanLines(o, cs));
    }
    return finishOut(exitStatus);
}

}  // namespace lixtool
