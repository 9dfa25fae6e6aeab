// lix eval: each expression one call, all in one host session.
#include <cstdio>
#include <map>

#include "commands.h"
#include "expression.h"
#include "input_lines.h"
#include "json.h"
#include "module/slot_table.h"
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
    Charset written;  // the character set the call is written in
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
    jsonText(json, o.expression->text, o.written);
    if (!o.expression->site.empty()) {
        json.key("site");
        jsonText(json, o.expression->site, o.written);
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

// The call as typed (in the terminal's character set), or, when that is
// long, its name and arguments with every long text shown by its first
// characters and its length.
std::string echo(const Expression& e, Charset written, const Charsets& cs) {
    std::string out = e.site.empty() ? "" : "@" + forTerminal(e.site, written, cs.terminal) + " ";
    if (!longerThan(e.text, EchoLimit, written)) return out + forTerminal(e.text, written, cs.terminal);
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
    std::string out = echo(*o.expression, o.written, cs);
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

// The function each named call site serves. A host never points two
// functions at one call site: the second would read the first one's
// siteState as its own.
class SiteFunctions {
public:
    // False, with the reason, when the call names a site that already serves another function.
    bool accepts(const Expression& e, std::string& error) {
        if (e.site.empty()) return true;
        auto [it, added] = slots_.try_emplace(e.site, e.slot);
        if (added || it->second == e.slot) return true;
        error = "call site @" + e.site + " already serves " + lix::SlotRowOf(it->second)->name + "; give " +
                e.name + " a site of its own";
        return false;
    }

private:
    std::map<std::string, int> slots_;
};

// One host session and its named call sites, fed one expression at a time.
class Evaluator {
public:
    Evaluator(const Options& options, const Charsets& cs, hostsim::Host& host)
        : options_(options), cs_(cs), host_(host) {
        resultSpec_.maxLength = options.resultLength;
    }

    // Makes the call and writes its answer; false when it did not end with StatusOk.
    bool evaluate(const Expression& e, Charset written) {
        hostsim::CallSite single;
        hostsim::CallSite* site = &single;
        bool fresh = true;
        if (!e.site.empty()) {
            auto [it, added] = sites_.try_emplace(e.site);
            site = &it->second;
            fresh = added;
        }
        if (fresh) {
            site->kind = options_.siteKind;
            site->form = options_.form;
        }
        const std::size_t faultsBefore = host_.guardViolations().size();
        Outcome o{
            &e, written, host_.call(e.name, e.args, site, resultSpec_), {}, options_.form != lix::Form::Function};
        const std::vector<std::string> faults = host_.guardViolations();
        o.faults.assign(faults.begin() + static_cast<std::ptrdiff_t>(faultsBefore), faults.end());
        // The call's messages are in its result; kept in the log they would
        // only grow with the input.
        host_.messages().clear();
        // All calls are made and shown even when the output fails; the
        // failure is reported once at the end.
        writeOut(options_.json ? jsonLine(o, cs_) + "\n" : humanLines(o, cs_));
        flushIfWatched();
        return succeeded(o);
    }

private:
    const Options& options_;
    const Charsets& cs_;
    hostsim::Host& host_;
    hostsim::ResultSpec resultSpec_;
    std::map<std::string, hostsim::CallSite> sites_;
};

}  // namespace

// The command line's expressions are all read before any is evaluated: one
// that does not parse is a usage error. The -f files' lines are read and
// evaluated one at a time, so that the memory used does not grow with the
// input and a pipe is answered line by line; a line that is not a call is
// reported on standard error with its place, the others are evaluated, and
// the exit status is 2 (with --bail nothing after it is read).
int runEval(const Options& options) {
    if (options.expressions.empty() && options.files.empty()) {
        complain("eval needs an expression (or -f FILE)");
        return ExitUsage;
    }
    const Charsets cs{charsetOf(options.encoding), terminalCharset()};
    std::string error;

    const TextConverter fromTerminal = [&cs](std::string_view text, std::string& why) {
        return terminalToSession(text, cs.terminal, cs.session, why);
    };
    SiteFunctions siteFunctions;
    std::vector<Expression> typed;
    for (std::size_t i = 0; i < options.expressions.size(); ++i) {
        std::optional<Expression> e = parseExpression(options.expressions[i], error, fromTerminal);
        if (!e || !siteFunctions.accepts(*e, error)) {
            complain("expression " + formatUnsigned(i + 1) + ": " + error);
            return ExitUsage;
        }
        typed.push_back(std::move(*e));
    }
    InputLines lines;
    if (!lines.open(options.files, error)) {
        complain(error);
        return ExitUsage;
    }

    std::unique_ptr<BoundHost> bound = makeHost(options, error);
    if (bound == nullptr) {
        complain(error);
        return ExitFailure;
    }
    Evaluator evaluator(options, cs, bound->host());
    int exitStatus = ExitOk;
    for (const Expression& e : typed)
        if (!evaluator.evaluate(e, cs.terminal)) exitStatus = ExitFailure;

    // The files' texts, in the character set they are said to be written in.
    const Charset fileCharset = options.inputCharset.value_or(cs.terminal);
    const bool mayBeLatin1 =
        !options.inputCharset && fileCharset == Charset::Utf8 && cs.session == Charset::Latin1;
    const TextConverter fromFile = [&cs, fileCharset, mayBeLatin1](std::string_view text, std::string& why) {
        std::optional<std::string> converted = terminalToSession(text, fileCharset, cs.session, why);
        if (!converted && mayBeLatin1) why += ", or say --input-encoding latin1 if the file is Latin-1";
        return converted;
    };
    bool badLine = false;
    bool anyLine = false;
    std::string readError;
    InputLine line;
    while (lines.next(line, readError)) {
        anyLine = true;
        std::optional<Expression> e = parseExpression(line.text, error, fromFile);
        if (e && siteFunctions.accepts(*e, error)) {
            if (!evaluator.evaluate(*e, fileCharset)) exitStatus = ExitFailure;
            continue;
        }
        flushOut();  // the answers so far go out before the complaint
        complain(line.where + ": " + error);
        badLine = true;
        if (options.bail) break;
    }
    if (!readError.empty()) {
        flushOut();
        complain(readError);
        if (exitStatus == ExitOk) exitStatus = ExitFailure;
    }
    if (typed.empty() && !anyLine && readError.empty()) {
        complain("eval needs an expression (or -f FILE)");
        return ExitUsage;
    }
    return finishOut(badLine ? ExitUsage : exitStatus);
}

}  // namespace lixtool
