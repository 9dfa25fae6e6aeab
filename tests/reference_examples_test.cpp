// The function reference, docs/functions.md, checked against the module: every
// example line in a `lix` block runs through the lix command and must give the
// result and status the line shows; every entry and method has its section.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/slot_table.h"
#include "lix_runner.h"

namespace {

// Kept relative so that failure messages name the reference as it stands in the source tree;
// referencePath adds the build's LIX_SOURCE_DIR in front to open it.
const char* const ReferenceFile = "docs/functions.md";

std::string referencePath() { return std::string(LIX_SOURCE_DIR) + "/" + ReferenceFile; }

// Gives "docs/functions.md:N", so that every failure points at the reference line that produced
// it.
std::string where(int line) { return std::string(ReferenceFile) + ":" + std::to_string(line); }

// ------------------------------------------------------------ the reference

// What an example line says after its arrow.
struct Expected {
    // Nothing means only a status was shown, Number a value compared exactly, Text bytes after
    // unquoting or hex decoding, and Missing the '.' that must come back as JSON null.
    enum class Kind { Nothing, Number, Text, Missing };
    Kind kind = Kind::Nothing;
    double number = 0;
    std::string bytes;
    // Stays 0 when the line has no "(status N)", so such examples must succeed with status 0.
    std::uint32_t status = 0;
};

struct Example {
    int line = 0;
    // Everything left of the arrow, trimmed; it is written as one line of the file that lix eval
    // reads.
    std::string call;   // the lix eval expression
    // Kept only for failure messages, trimmed, as the reference wrote it.
    std::string shown;  // what the line shows after its arrow
    Expected expected;
};

// The examples that run in one lix eval process: one block, or the part of
// it after a line that changes the session.
struct Session {
    // Any value other than "latin1" makes utf8() treat the session as a UTF-8 one, which runs only
    // in the ICU test.
    std::string encoding = "latin1";
    // Held as flag, value pairs in order, which is why the replacement loop in readReference steps
    // by two.
    std::vector<std::string> options;  // lix options other than the encoding
    std::vector<Example> examples;
};

// A "rng ..." line, run as lix arguments and compared by its printed words rather than through
// --json.
struct Draw {
    int line = 0;
    // Includes the leading "rng", so the whole text is passed to lix as its arguments.
    std::string arguments;  // what follows "lix"
    std::string expected;   // the printed lines joined by single blanks
};

struct Section {
    std::string part;  // the level-1 heading above it
    std::string name;
    int line = 0;
    // Counts every arrow line after the heading up to the next "## " heading, draws and unreadable
    // examples included.
    int examples = 0;
};

struct Reference {
    std::vector<Session> sessions;
    std::vector<Draw> draws;
    std::vector<Section> sections;
    // Each entry is already a full message, mostly "docs/functions.md:N: ...", reported by
    // EveryExampleLineReads.
    std::vector<std::string> problems;  // lines the reader could not take
};

// Only blanks and tabs are stripped; a string of nothing else gives "".
std::string trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const std::size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// Where "==>" stands outside any quoted text, or npos.
std::size_t findArrow(const std::string& line) {
    // The quote that is open, or 0; an arrow inside 'a==>b' is skipped, so "'a==>b' ==> 1" finds
    // only the second arrow.
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote != 0) {
            // In 'it''s' the first quote closes the text and the second reopens it, so the scan
            // stays inside quotes without special handling.
            if (c == quote) quote = 0;  // a doubled quote closes and reopens
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (line.compare(i, 3, "==>") == 0) {
            return i;
        }
    }
    return std::string::npos;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text after an arrow: a number, '...' or '...'x, '.', or nothing, then
// optionally "(status N)".
std::optional<Expected> parseExpected(const std::string& text, std::string& error) {
    Expected e;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    skipBlanks();
    if (i < text.size() && text[i] == '\'') {
        std::string bytes;
        for (++i;; ++i) {
            if (i >= text.size()) {
                error = "a quoted result lacks its closing quote";
                return std::nullopt;
            }
            // A doubled quote stands for one quote byte, so 'it''s' gives the four bytes it's.
            if (text[i] == '\'') {
                if (i + 1 < text.size() && text[i + 1] == '\'') {
                    bytes.push_back('\'');
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
            bytes.push_back(text[i]);
        }
        // An x or X right after the closing quote reads the text as hex: blanks are dropped, then
        // digits pair up, so '4F 4F'x gives two bytes of 4*16+15 = 79.
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            ++i;
            std::string decoded;
            std::string digits;
            for (char c : bytes)
                if (c != ' ') digits.push_back(c);
            for (std::size_t k = 0; k < digits.size(); k += 2) {
                const int high = hexDigit(digits[k]);
                // With an odd digit count the last digit has no partner, low becomes -1 and the
                // line is rejected.
                const int low = k + 1 < digits.size() ? hexDigit(digits[k + 1]) : -1;
                if (high < 0 || low < 0) {
                    error = "a hexadecimal result needs pairs of hexadecimal digits";
                    return std::nullopt;
                }
                decoded.push_back(static_cast<char>(high * 16 + low));
            }
            bytes = decoded;
        }
        e.kind = Expected::Kind::Text;
        e.bytes = bytes;
    } else if (i < text.size() && text[i] != '(') {
        // The result is one word ending at the first blank, so a number is never split from its
        // status.
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        const std::string word = text.substr(start, i - start);
        if (word == ".") {
            e.kind = Expected::Kind::Missing;
        } else {
            char* end = nullptr;
            e.number = std::strtod(word.c_str(), &end);
            // strtod must take the whole word, so "12abc" fails instead of reading as 12.
            if (end != word.c_str() + word.size()) {
                error = "not a result: " + word;
                return std::nullopt;
            }
            e.kind = Expected::Kind::Number;
        }
    }
    skipBlanks();
    if (i < text.size()) {
        const std::string rest = text.substr(i);
        // The status must be written exactly as "(status " followed by a number and ")", blanks
        // around the ")" allowed.
        const std::string prefix = "(status ";
        char* end = nullptr;
        const unsigned long long status =
            rest.compare(0, prefix.size(), prefix) == 0 ? std::strtoull(rest.c_str() + prefix.size(), &end, 0) : 0;
        // Rejects a missing number, anything other than ")" after it, and values above 32 bits,
        // since status is a uint32_t.
        if (end == nullptr || end == rest.c_str() + prefix.size() || trim(std::string(end)) != ")" ||
            status > 0xFFFFFFFFull) {
            error = "expected \"(status N)\" after the result, found: " + rest;
            return std::nullopt;
        }
        e.status = static_cast<std::uint32_t>(status);
    } else if (e.kind == Expected::Kind::Nothing) {
        error = "nothing after the arrow: give a result or \"(status N)\"";
        return std::nullopt;
    }
    return e;
}

// The options that "@NAME VALUE" lines of a block set.
const std::map<std::string, std::string>& sessionSettings() {
    static const std::map<std::string, std::string> settings{
        {"@encoding", "--encoding"},
        {"@site-kind", "--site-kind"},
        {"@result-length", "--result-length"},
        {"@form", "--form"},
    };
    return settings;
}

// Draws run through the shell as written, so their arguments are kept to
// characters that mean the same to every shell.
bool plainArguments(const std::string& text) {
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '.' || c == '_' ||
              c == '=' || c == '+'))
            return false;
    return true;
}

// Collapses any run of whitespace, newlines included, into single blanks: "1  2\n3" gives "1 2 3".
std::string joinWords(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    std::string out;
    while (in >> word) out += (out.empty() ? "" : " ") + word;
    return out;
}

// Reads the file line by line: fences switch between prose, lix blocks and other blocks; prose
// headings yield parts and sections; block lines are settings, draws or examples, grouped into
// sessions. An unreadable file gives one problem and nothing else.
Reference readReference() {
    Reference r;
    std::ifstream in(referencePath(), std::ios::binary);
    if (!in) {
        r.problems.push_back("cannot read " + referencePath());
        return r;
    }
    std::string part;
    bool inBlock = false;   // inside a ```lix block
    bool inOther = false;   // inside any other fenced block
    Session session;
    // Pushes a copy, then clears only the examples: the encoding and options carry on, so later
    // examples of the block keep the settings made so far.
    auto closeSession = [&] {
        if (!session.examples.empty()) r.sessions.push_back(session);
        session.examples.clear();
    };
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Strips the carriage return of CRLF line endings before trimming and matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string text = trim(line);
        // Any trimmed line starting with ``` is a fence; the closing fence needs no label, and a
        // fence inside another kind of block only closes it.
        if (text.rfind("```", 0) == 0) {
            if (inBlock) {
                closeSession();
                inBlock = false;
            } else if (inOther) {
                inOther = false;
            } else if (trim(text.substr(3)) == "lix") {
                inBlock = true;
                // Each block starts from the defaults, so settings never carry from one block into
                // the next.
                session = Session{};
            } else {
                inOther = true;
            }
            continue;
        }
        if (inOther) continue;
        if (!inBlock) {
            // "## " does not match here because its second character is '#', so sections never
            // reset the part.
            if (line.rfind("# ", 0) == 0) part = trim(line.substr(2));
            if (line.rfind("## ", 0) == 0) r.sections.push_back({part, trim(line.substr(3)), number, 0});
            continue;
        }
        if (text.empty()) continue;
        const std::size_t arrow = findArrow(text);
        if (arrow == std::string::npos) {
            // A line without an arrow changes the session for the lines after it.
            const std::size_t blank = text.find(' ');
            // The setting name runs to the first blank; with no blank the whole line is the name
            // and the value is empty.
            const auto setting = sessionSettings().find(text.substr(0, blank));
            const std::string value = blank == std::string::npos ? "" : trim(text.substr(blank));
            // Unknown names and settings without a value are recorded and the line is skipped,
            // leaving the session as it was.
            if (setting == sessionSettings().end() || value.empty()) {
                r.problems.push_back(where(number) + ": neither an example nor a session setting: " + text);
                continue;
            }
            // Closed first, so the examples above run with the old settings and those below with
            // the new.
            closeSession();
            if (setting->second == "--encoding") {
                session.encoding = value;
            } else {
                bool replaced = false;
                // Setting an option twice replaces its value rather than passing the flag twice.
                for (std::size_t k = 0; k + 1 < session.options.size(); k += 2)
                    if (session.options[k] == setting->second) {
                        session.options[k + 1] = value;
                        replaced = true;
                    }
                if (!replaced) {
                    session.options.push_back(setting->second);
                    session.options.push_back(value);
                }
            }
            continue;
        }
        const std::string left = trim(text.substr(0, arrow));
        const std::string right = text.substr(arrow + 3);
        // Counted before the line is parsed, so a broken example still counts towards its
        // section's minimum of two.
        if (!r.sections.empty()) ++r.sections.back().examples;
        // A draw is recognised by its left side alone; its right side is kept as words rather than
        // parsed as a result.
        if (left.rfind("rng ", 0) == 0) {
            if (!plainArguments(left)) {
                r.problems.push_back(where(number) + ": a draw may use only letters, digits, blanks and - . _ = +");
                continue;
            }
            r.draws.push_back({number, left, joinWords(right)});
            continue;
        }
        std::string error;
        std::optional<Expected> expected = parseExpected(right, error);
        if (!expected) {
            r.problems.push_back(where(number) + ": " + error);
            continue;
        }
        // Examples are grouped by session, in order, matching the JSON lines that lix prints one
        // per call.
        session.examples.push_back({number, left, trim(right), *expected});
    }
    // The examples of a still-open lix block are not added to any session; this problem is the
    // only trace of them.
    if (inBlock || inOther) r.problems.push_back(std::string(ReferenceFile) + ": a fenced block is not closed");
    return r;
}

// Read once and shared by every test in the process; problems surface only in
// EveryExampleLineReads.
const Reference& reference() {
    static const Reference r = readReference();
    return r;
}

// ------------------------------------------------------------- running lix

using lixtest::LixRun;

// Standard error goes to the output too unless it is dropped.
LixRun runLix(const std::string& arguments, bool keepErrors) {
    lixtest::LixRunOptions options;
    options.keepErrors = keepErrors;
    options.binary = true;
    return lixtest::RunLix(arguments, options);
}

// A trailing newline gives no empty last line, as getline stops at end of input.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// ------------------------------------------------------- reading lix --json

// A JSON value as lix writes one: strings keep their code points.
struct Json {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    double number = 0;
    std::u32string string;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    const Json* member(const std::string& name) const {
        for (const auto& [key, value] : members)
            if (key == name) return &value;
        return nullptr;
    }
};

// A recursive-descent reader over a text it only refers to, so the text must outlive the reader;
// document() fails unless one value fills the whole text.
class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    std::optional<Json> document() {
        std::optional<Json> v = value();
        skipBlanks();
        if (!v || i_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    void skipBlanks() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Blanks are skipped first, so callers can test for punctuation without skipping themselves.
    bool take(char c) {
        skipBlanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // No blanks are skipped here; value() has already skipped them before trying a word.
    bool word(const char* w) {
        const std::string ws(w);
        if (s_.compare(i_, ws.size(), ws) != 0) return false;
        i_ += ws.size();
        return true;
    }

    // Chooses the kind from the first character, after blanks; anything unrecognised is tried as a
    // number.
    std::optional<Json> value() {
        skipBlanks();
        if (i_ >= s_.size()) return std::nullopt;
        Json v;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.kind = Json::Kind::Object;
            // An empty object or array returns straight away; otherwise items repeat while a comma
            // follows.
            if (take('}')) return v;
            do {
                skipBlanks();
                std::optional<std::u32string> key = string();
                if (!key || !take(':')) return std::nullopt;
                std::optional<Json> item = value();
                if (!item) return std::nullopt;
                // Keys are narrowed to ASCII, since the checks only look for fixed ASCII names.
                v.members.emplace_back(narrow(*key), std::move(*item));
            } while (take(','));
            if (!take('}')) return std::nullopt;
        } else if (c == '[') {
            ++i_;
            v.kind = Json::Kind::Array;
            if (take(']')) return v;
            do {
                std::optional<Json> item = value();
                if (!item) return std::nullopt;
                v.items.push_back(std::move(*item));
            } while (take(','));
            if (!take(']')) return std::nullopt;
        } else if (c == '"') {
            std::optional<std::u32string> s = string();
            if (!s) return std::nullopt;
            v.kind = Json::Kind::String;
            v.string = std::move(*s);
        } else if (word("null")) {
            v.kind = Json::Kind::Null;
        } else if (word("true") || word("false")) {
            // Only the kind is stored; the checks never read a boolean's value.
            v.kind = Json::Kind::Boolean;
        } else {
            // strtod reads the number in place; failing to read anything fails the whole document.
            const char* start = s_.c_str() + i_;
            char* end = nullptr;
            v.number = std::strtod(start, &end);
            if (end == start) return std::nullopt;
            i_ += static_cast<std::size_t>(end - start);
            v.kind = Json::Kind::Number;
        }
        return v;
    }

    std::optional<std::u32string> string() {
        if (i_ >= s_.size() || s_[i_] != '"') return std::nullopt;
        ++i_;
        std::u32string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            const auto b = static_cast<unsigned char>(s_[i_]);
            if (b == '\\') {
                if (++i_ >= s_.size()) return std::nullopt;
                const char e = s_[i_++];
                switch (e) {
                case 'b': out.push_back(U'\b'); break;
                case 'f': out.push_back(U'\f'); break;
                case 'n': out.push_back(U'\n'); break;
                case 'r': out.push_back(U'\r'); break;
                case 't': out.push_back(U'\t'); break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return std::nullopt;
                    char32_t c = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int d = hexDigit(s_[i_++]);
                        if (d < 0) return std::nullopt;
                        c = c * 16 + static_cast<char32_t>(d);
                    }
                    out.push_back(c);
                    break;
                }
                default: out.push_back(static_cast<unsigned char>(e)); break;
                }
                continue;
            }
            // One UTF-8 sequence.
            const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
            // A byte must remain after the sequence for the closing quote, so a sequence reaching
            // the end of the text fails.
            if (i_ + static_cast<std::size_t>(extra) >= s_.size()) return std::nullopt;
            for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s_[i_ + k]) & 0x3F);
            i_ += static_cast<std::size_t>(extra) + 1;
            out.push_back(c);
        }
        // Running out of text before a closing quote fails the string.
        if (i_ >= s_.size()) return std::nullopt;
        ++i_;
        return out;
    }

    static std::string narrow(const std::u32string& s) {
        std::string out;
        // Non-ASCII key characters become '?', so such keys never match a name looked up.
        for (char32_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        return out;
    }

    // A reference, not a copy: see the class comment.
    const std::string& s_;
    std::size_t i_ = 0;
};

// A character result of lix --json: each code point is one byte.
std::optional<std::string> resultBytes(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c > 0xFF) return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Why the JSON line of a call disagrees with its example, or empty.
std::string disagreement(const std::string& jsonLine, const Expected& expected) {
    std::optional<Json> call = JsonReader(jsonLine).document();
    if (!call || call->kind != Json::Kind::Object) return "lix printed no JSON object";
    if (call->member("error") != nullptr || call->member("fatal") != nullptr) return "the call failed";
    if (call->member("host_faults") != nullptr) return "the call damaged host memory";
    const Json* status = call->member("status");
    if (status == nullptr || status->kind != Json::Kind::Number) return "no status";
    // The status is compared as a double, exact for every 32-bit value.
    if (status->number != static_cast<double>(expected.status)) return "another status";
    const Json* result = call->member("result");
    switch (expected.kind) {
    case Expected::Kind::Nothing:
        // A status-only example requires the result member to be absent entirely.
        return result == nullptr ? "" : "a result where the reference shows none";
    case Expected::Kind::Missing:
        return result != nullptr && result->kind == Json::Kind::Null ? "" : "not the missing value";
    case Expected::Kind::Number:
        // Numbers compare exactly, so the reference must show every digit lix's JSON gives back.
        return result != nullptr && result->kind == Json::Kind::Number && result->number == expected.number
                   ? ""
                   : "another number";
    case Expected::Kind::Text: {
        if (result == nullptr || result->kind != Json::Kind::String) return "no character result";
        const std::optional<std::string> bytes = resultBytes(result->string);
        return bytes && *bytes == expected.bytes ? "" : "another text";
    }
    }
    return "";
}

// Writes the session's calls to a file, one per line, runs a single lix eval --json over it, then
// matches the JSON lines to the examples by position.
void runSession(const Session& session) {
    // Named for the test, so that tests run side by side do not share it.
    const std::string file = ::testing::TempDir() + "lix_reference_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        // The stream closes at the end of this scope, so the file is complete before lix reads it.
        for (const Example& e : session.examples) out << e.call << "\n";
    }
    std::string arguments = "eval --json --encoding " + session.encoding;
    // Each option and the file path go in double quotes, as the command runs through the shell.
    for (const std::string& option : session.options) arguments += " \"" + option + "\"";
    arguments += " -f \"" + file + "\"";
    const LixRun run = runLix(arguments, true);
    std::remove(file.c_str());

    // One JSON line a call; anything else lix printed explains a failure.
    std::vector<std::string> calls;
    std::string other;
    for (const std::string& line : lines(run.output)) {
        // Only lines starting with '{' count as call results; the k-th such line is taken as the
        // answer to the k-th example.
        if (!line.empty() && line[0] == '{')
            calls.push_back(line);
        else
            other += line + "\n";
    }
    for (std::size_t k = 0; k < session.examples.size(); ++k) {
        const Example& e = session.examples[k];
        // When lix stopped early, every example without an answer fails with the rest of the
        // output, which usually holds the reason.
        if (k >= calls.size()) {
            ADD_FAILURE() << where(e.line) << ": " << e.call << ": lix gave no answer\n" << other;
            continue;
        }
        const std::string why = disagreement(calls[k], e.expected);
        EXPECT_TRUE(why.empty()) << where(e.line) << ": " << e.call << ": " << why << "\n  the reference says: "
                                 << e.shown << "\n  lix: " << calls[k];
    }
}

// Any encoding but the default latin1 is taken as UTF-8.
bool utf8(const Session& s) { return s.encoding != "latin1"; }

// ------------------------------------------------------------------- tests

TEST(FunctionReference, EveryExampleLineReads) {
    const Reference& r = reference();
    for (const std::string& problem : r.problems) ADD_FAILURE() << problem;
    // Draws count too, so a reference holding only draws still passes the non-empty check.
    std::size_t examples = r.draws.size();
    for (const Session& s : r.sessions) examples += s.examples.size();
    EXPECT_GT(examples, 0u) << "no examples found in " << referencePath();
}

TEST(FunctionReference, EveryEntryAndMethodHasItsSection) {
    const Reference& r = reference();
    std::set<std::string> entries;
    // The string-function sections must match the names of SlotTable exactly, no more and no
    // fewer.
    for (const lix::SlotRow& row : lix::SlotTable) entries.insert(row.name);
    const std::set<std::string> methods{"FRY2X32", "FRY2X64", "FRY4X64", "MH3",      "MT1998",   "MT32",    "MT64",
                                        "MTHYBRID", "PCG32I", "PCG64I", "RANUNI",   "RDRAND",   "SUBKEY32",
                                        "SUBKEY64", "XOR1024", "XOR128", "XOR4096", "XOR64",    "XORGENS"};
    std::map<std::string, std::set<std::string>> found;
    for (const Section& s : r.sections) {
        // A part may not hold two sections of one name; insert reports false for the second.
        EXPECT_TRUE(found[s.part].insert(s.name).second) << where(s.line) << ": a second section " << s.name;
        // The string functions show each entry at work; ReservedEntry does nothing to show twice.
        if (s.part == "String functions" && s.name != "ReservedEntry") {
            EXPECT_GE(s.examples, 2) << where(s.line) << ": " << s.name << " needs examples";
        }
    }
    // Set equality fails both for entries without a section and for sections naming no entry.
    EXPECT_EQ(found["String functions"], entries);
    EXPECT_EQ(found["Random-number methods"], methods);
}

TEST(FunctionReference, SingleByteExamplesGiveTheirResults) {
    for (const Session& s : reference().sessions)
        if (!utf8(s)) runSession(s);
}

TEST(FunctionReference, Utf8ExamplesGiveTheirResults) {
    // The test is skipped, not failed, when the build lacks ICU.
    if (!LIX_WITH_ICU) GTEST_SKIP() << "UTF-8 sessions need a substitute host built with ICU";
    for (const Session& s : reference().sessions)
        if (utf8(s)) runSession(s);
}

TEST(FunctionReference, DrawsPrintTheirNumbers) {
    for (const Draw& d : reference().draws) {
        // Without the error stream, warnings cannot mix into the printed numbers.
        const LixRun run = runLix(d.arguments, false);
        std::string printed;
        // The printed lines are joined with single blanks, the form joinWords gave the reference's
        // side.
        for (const std::string& line : lines(run.output)) printed += (printed.empty() ? "" : " ") + line;
        // Status 1: the stream reported a problem (an unknown method, say) and drew anyway.
        if ((run.status == 0 || run.status == 1) && printed == d.expected) continue;
        // Run it again with its error stream, which says what went wrong.
        ADD_FAILURE() << where(d.line) << ": lix " << d.arguments << "\n  the reference says: " << d.expected
                      << "\n  lix printed (exit status " << run.status << "):\n"
                      << runLix(d.arguments, true).output;
    }
}

}  // namespace
