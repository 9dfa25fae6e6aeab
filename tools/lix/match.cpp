// lix match: every line of a file of queries against every line of a file of
// choices, scored as COMPLEV or COMPGED score each pair, through the matching
// library (match/) run in this process. The cost table of --cost comes from
// the module's own COMPCOST, called through the substitute host, so that it
// is the table a COMPGED call of that session would read.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "hostsim/tables.h"
#include "json.h"
#include "match/match.h"
#include "numbers.h"
#include "session/session_record.h"

namespace lixtool {
namespace {

// One text a line: every line counts, blank ones too (an empty text); a
// line end is LF or CR LF; a last line without one counts as well.
bool readLines(const std::string& file, std::vector<std::string>& lines, std::string& error) {
    // "-" reads standard input. It is never closed here, unlike an opened file.
    const bool standardInput = file == "-";
    std::FILE* f = standardInput ? stdin : std::fopen(file.c_str(), "rb");
    if (f == nullptr) {
        error = "cannot open " + file;
        return false;
    }
    std::string all;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) all.append(buffer, n);
    // fread returning 0 means either end of file or an error. ferror tells the two apart after the
    // loop.
    const bool failed = std::ferror(f) != 0;
    if (!standardInput) std::fclose(f);
    if (failed) {
        error = "cannot read " + file;
        return false;
    }
    // Splits at LF and drops one CR before it. For example, "a\r\nb\n\nc" gives "a", "b", "" and
    // "c". A final LF adds no empty line because the loop stops when at reaches the end. An empty
    // file gives no lines.
    std::size_t at = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return true;
}

// The file's lines as the session reads them.
bool sessionLines(const std::string& file, Charset from, Charset session, std::vector<std::string>& lines,
                  std::string& error) {
    // Lines are converted one at a time. The first line that cannot be converted stops the read,
    // reported as FILE:N with N counted from 1 and standard input named stdin.
    std::vector<std::string> raw;
    if (!readLines(file, raw, error)) return false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string why;
        std::optional<std::string> converted = terminalToSession(raw[i], from, session, why);
        if (!converted) {
            error = (file == "-" ? std::string("stdin") : file) + ":" + formatUnsigned(i + 1) + ": " + why;
            return false;
        }
        lines.push_back(std::move(*converted));
    }
    return true;
}

// The cap the host setting "OSENV.KRO_SIMD_LEVEL" of --set puts on the
// vector level, read as the module reads it.
lix::simd::Level levelCap(const Options& options) {
    // With no matching --set entry there is no cap below the top level.
    lix::simd::Level cap = lix::simd::TopLevel;
    for (const Setting& s : options.settings) {
        // Each byte of the name is widened to one char16_t so that it can be compared with the
        // module's UTF-16 setting name.
        std::u16string name(s.name.begin(), s.name.end());
        if (name != lix::simd::SettingLevel) continue;
        // The last one given stands; the module reads it as text, so a number sets no cap.
        const std::u16string value(s.value.begin(), s.value.end());
        const bool number = s.type == Setting::Type::Integer || s.type == Setting::Type::Double;
        // Each matching setting overwrites the cap, so the last one wins. A level name that
        // LevelNamed does not know also leaves the cap at the top level.
        cap = number ? lix::simd::TopLevel : lix::simd::LevelNamed(value).value_or(lix::simd::TopLevel);
    }
    return cap;
}

// COMPCOST with the pairs of --cost, through the module; the session's table.
bool costTable(const Options& options, const std::vector<std::string>& costs, lix::CostTable& table,
               std::string& error) {
    // Each --cost becomes a text and a number argument, in order. For example, "insert=50" gives
    // "insert", 50. The split uses the last '=', so "a=b=3" gives "a=b", 3. A missing '=' or an
    // unparsable cost is a usage-style error.
    std::vector<hostsim::Value> args;
    for (const std::string& c : costs) {
        const std::size_t eq = c.rfind('=');
        std::optional<double> value;
        if (eq != std::string::npos) value = parseDouble(c.substr(eq + 1));
        if (!value) {
            error = "--cost " + c + ": say OPERATION=COST, e.g. --cost insert=50";
            return false;
        }
        args.push_back(hostsim::Value::text(c.substr(0, eq)));
        args.push_back(hostsim::Value::num(*value));
    }
    // A fresh host session is made just for this call. The table is read back from that session
    // after COMPCOST succeeds.
    std::unique_ptr<BoundHost> bound = makeHost(options, error);
    if (bound == nullptr) return false;
    const hostsim::CallResult r = bound->host().call("COMPCOST", args);
    // Either a host-level error or a non-Ok status counts as refusal. Every message the call
    // issued is appended to the error text.
    if (!r.error.empty() || r.status != lix::StatusOk) {
        error = "COMPCOST refused the costs (" + std::string(hostsim::statusName(r.status)) + ")";
        for (const hostsim::IssuedMessage& m : r.messages) error += ": " + m.text;
        return false;
    }
    const auto* session =
        static_cast<const lix::SessionContext*>(bound->host().session().slot(lix::SessionContextSlot));
    // Copies lix::cost::Words words of the session's cost table into the plan options, so the
    // matcher uses the table a COMPGED call in that session would see.
    std::copy(session->costTable, session->costTable + lix::cost::Words, table.word);
    return true;
}

std::string tsvField(const std::string& text, Charset session, Charset terminal) {
    std::string out = forTerminal(text, session, terminal);
    for (char& c : out) {
        // Tabs inside a text become spaces so that each output line keeps exactly five
        // tab-separated fields.
        if (c == '\t') c = ' ';
    }
    return out;
}

}  // namespace

void addMatchOptions(CLI::App& match, MatchRequest& r) {
    match.add_option("QUERIES", r.queries, "the queries, one a line (- for standard input)")->required();
    match.add_option("CHOICES", r.choices, "the choices, one a line")->required();
    match.add_option("--scorer", r.scorer, "complev (the default) or compged")
        ->check(CLI::IsMember({"complev", "compged"}))
        ->type_name("NAME");
    // Without this option, r.cutoff keeps whatever default MatchRequest gives it.
    match.add_option("-c,--cutoff", r.cutoff, "the cutoff argument: pairs scoring it or more are left out")
        ->type_name("N");
    match.add_option("-m,--modifiers", r.modifiers, "a modifier list (I, L, N, :), as the entry's; repeatable")
        ->type_name("LIST")
        ->allow_extra_args(false);
    match.add_option("-k,--best", r.k, "the best K choices a query (ties in choice order); 0: all kept (the default)")
        ->type_name("K");
    match.add_option("-w,--workers", r.workers, "threads to split the queries over (1 by default)")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u));
    match.add_option("--cost", r.costs, "COMPGED's costs as COMPCOST takes them, e.g. insert=50; repeatable")
        ->type_name("OP=COST")
        ->allow_extra_args(false);
    match.add_flag("--json", r.json, "one JSON object a kept pair");
}

int runMatch(const Options& options, const MatchRequest& r) {
    // The session charset comes from --encoding. Input files default to the terminal's charset
    // unless the input-encoding option names one.
    const Charset session = charsetOf(options.encoding);
    const Charset terminal = terminalCharset();
    const Charset files = options.inputCharset.value_or(terminal);
    std::string error;
    // Standard input is read to its end once, so it cannot serve as both files.
    if (r.queries == "-" && r.choices == "-") {
        complain("match reads at most one of its files from standard input");
        return ExitUsage;
    }
    std::vector<std::string> queries, choices;
    // Reading stops at the first file that fails. Both read and conversion failures end with the
    // usage status.
    if (!sessionLines(r.queries, files, session, queries, error) ||
        !sessionLines(r.choices, files, session, choices, error)) {
        complain(error);
        return ExitUsage;
    }

    lix::match::Options o;
    o.scorer = r.scorer == "compged" ? lix::match::Scorer::Compged : lix::match::Scorer::Complev;
    o.cutoff = r.cutoff;
    o.modifiers = r.modifiers;
    o.k = r.k;
    o.workers = r.workers;
    o.levelCap = levelCap(options);
    // The matcher gets hostsim's Latin-1 upper-case map and character-class table for its case and
    // class handling.
    o.tables = {hostsim::latin1::uppercaseMap().data(), hostsim::latin1::charClassTable().data()};
    if (!r.costs.empty()) {
        // --cost is only allowed with compged. A wrong scorer is a usage error, while a COMPCOST
        // refusal is a run failure.
        if (o.scorer != lix::match::Scorer::Compged) {
            complain("--cost sets COMPGED's costs: say --scorer compged");
            return ExitUsage;
        }
        if (!costTable(options, r.costs, o.costs, error)) {
            complain(error);
            return ExitFailure;
        }
    }
    lix::match::Plan plan;
    // MakePlan checks the options. Only an invalid cutoff counts as a usage error.
    if (const lix::match::Status status = lix::match::MakePlan(o, plan); status != lix::match::Status::Ok) {
        complain(std::string("match: ") + lix::match::StatusText(status));
        return status == lix::match::Status::InvalidCutoff ? ExitUsage : ExitFailure;
    }
    // Unknown modifier letters only produce a warning, and matching still runs.
    for (const char letter : plan.unknownLetters) {
        warn(std::string("the modifier ") + letter + " is not valid in " + (r.scorer == "compged" ? "COMPGED" : "COMPLEV") +
             "; it is ignored, as the function ignores it");
    }

    // Each TextRef points into a string of queries or choices. Those vectors are not changed
    // afterwards and outlive every use of the refs.
    auto refs = [](const std::vector<std::string>& v) {
        std::vector<lix::match::TextRef> out;
        out.reserve(v.size());
        for (const std::string& s : v)
            out.push_back({reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::int64_t>(s.size())});
        return out;
    };
    const std::vector<lix::match::TextRef> queryRefs = refs(queries);
    const std::vector<lix::match::TextRef> choiceRefs = refs(choices);
    // The choices are prepared once and shared by every query.
    const lix::match::Choices prepared(plan, choiceRefs);
    const std::vector<lix::match::Match> matches = lix::match::MatchAll(plan, queryRefs, prepared);

    std::string out;
    // Match indices count from 0. Both output forms print them from 1, so they are file line
    // numbers.
    for (const lix::match::Match& m : matches) {
        const std::string& q = queries[m.query];
        const std::string& c = choices[m.choice];
        if (r.json) {
            JsonWriter w;
            w.beginObject();
            w.key("query").unsignedInteger(m.query + 1ull);
            w.key("choice").unsignedInteger(m.choice + 1ull);
            w.key("score").integer(m.score);
            w.key("query_text");
            // In a UTF-8 session the text is written as UTF-8. Otherwise each Latin-1 byte becomes
            // the code point of the same value, so U+00E9 stands for byte 0xE9.
            if (session == Charset::Utf8) w.utf8(q); else w.bytes(q);
            w.key("choice_text");
            if (session == Charset::Utf8) w.utf8(c); else w.bytes(c);
            w.endObject();
            out += w.str();
        } else {
            out += formatUnsigned(m.query + 1ull) + "\t" + formatUnsigned(m.choice + 1ull) + "\t" +
                   std::to_string(m.score) + "\t" + tsvField(q, session, terminal) + "\t" +
                   tsvField(c, session, terminal);
        }
        out += '\n';
        // Output is written in pieces once the buffer passes 65536 bytes, so a large result is
        // never held whole in memory.
        if (out.size() > (1u << 16)) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
    // The exit status is whatever finishOut returns for ExitOk.
    return finishOut(ExitOk);
}

}  // namespace lixtool
