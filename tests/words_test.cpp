// COUNTW, FINDW, QuotedWordCount and QuotedWordScan through the loaded
// module and the substitute host, and the word scans against simple
// reference splitters on random texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "test_support.h"
#include "session/session_record.h"
#include "hostsim/tables.h"
#include "strings/words/word_count.h"
#include "strings/words/word_find.h"
#include "strings/words/word_options.h"

namespace {

using hostsim::CallResult;
using hostsim::CallSite;
using hostsim::Host;
using hostsim::Value;

using lixtest::Case;
using lixtest::N;
using lixtest::show;
using lixtest::T;

// The missing value is recognised by its exact 64-bit pattern; comparing bits rather than doubles
// keeps the check exact even if that pattern is a NaN, which == never reports equal to itself.
constexpr std::uint64_t MissingBits = lix::MissingValueBits;
bool isMissingValue(double x) { return std::bit_cast<std::uint64_t>(x) == MissingBits; }

using Words = lixtest::ModuleHost;

// ------------------------------------------------------------------ COUNTW

TEST_F(Words, CountWCases) {
    // Each case is an argument list and its expected count. With the default delimiters a run of
    // blanks is one gap, so "a b  c" is 3 words; with M every delimiter bounds a word, so the
    // double blank adds an empty word and gives 4, four blanks give 5 and the empty text gives 1.
    // An absent list behaves like an empty one: no byte divides, so "a,b c" stays a single word.
    const std::vector<Case> cases{
        {{T("a b  c")}, 3},
        {{T("a b  c"), T(" "), T("m")}, 4},
        {{T("    ")}, 0},
        {{T("    "), T(" "), T("m")}, 5},
        {{T("")}, 0},
        {{T(""), T(" "), T("m")}, 1},
        {{T("a.b(c)d|e")}, 5},
        // Only the characters listed are delimiters once a list is given.
        {{T("a,b c"), T(",")}, 2},
        {{T("a,b c"), Value::absent()}, 1},
        {{T("a b c"), T(""), T("   ")}, 1},
        // Quoting keeps a quoted part whole; without Q the quotes are plain bytes.
        {{T("a,\"b,c\",d"), T(","), T("q")}, 3},
        {{T("a,\"b,c\",d"), T(",")}, 4},
        {{T("'it''s x'"), T(" "), T("q")}, 1},
        {{T("a 'b c"), T(" "), T("q")}, 2},
        {{T("a\"b c\"d"), T("\" "), T("q")}, 1},  // a listed quote is still no delimiter
        {{T("a,\"b,,c\",,d"), T(","), T("mq")}, 4},
        // From the end the quotes pair from their right-hand end.
        {{T("a'b,c"), T(","), T("q")}, 1},
        {{T("a'b,c"), T(","), T("bq")}, 2},
        {{T("a,,b"), T(","), T("bm")}, 3},
        {{T("x'a,b'y,z"), T(","), T("qb")}, 2},
        // T trims the text (and the list) before counting.
        {{T("a b,c  "), T(" ,"), T("tm")}, 3},
        {{T("a b,c  "), T(" ,"), T("m")}, 5},
        {{T("a b   "), T(" "), T("tm")}, 1},  // the list, trimmed too, is left empty
        {{T("a,b c"), T(",  "), T("t")}, 2},
        {{T("a,b c"), T(",  ")}, 3},
        // Class letters and case-insensitive lists.
        {{T("ab12cd"), T(""), T("d")}, 2},
        {{T("ab12cd"), T(""), T("a")}, 1},
        {{T("ab\tc"), T(""), T("h")}, 2},
        {{T("xaAyAaz"), T("a"), T("ik")}, 2},
        {{T("xAy"), T("a"), T("i")}, 2},
        {{T("xAy"), T("a")}, 1},
    };
    // number() runs the named function through the fixture's host and yields its numeric result;
    // the streamed text names the failing argument list.
    for (const Case& c : cases) {
        EXPECT_EQ(number("COUNTW", c.args), c.expected) << "COUNTW(" << show(c.args) << ")";
    }
}

// For each nonzero byte c the text "a", c, "b" must be two words exactly when c is in the default
// string and one word otherwise, so no byte outside the seventeen may act as a delimiter; byte 0
// is not tried.
TEST_F(Words, DefaultDelimitersAreTheSeventeen) {
    const std::string defaults = " .<(+&!$*);^-/,%|";
    for (int c = 1; c < 256; ++c) {
        const std::string text = std::string("a") + static_cast<char>(c) + "b";
        const bool listed = defaults.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(number("COUNTW", {T(text)}), listed ? 2 : 1) << "byte " << c;
    }
}

// The default table is the session context's, made on the first call that needs it.
TEST_F(Words, DefaultTableComesFromTheSessionContext) {
    // Calls that pass a delimiter list never need the default table, so after these two calls the
    // session slot must still be empty.
    EXPECT_EQ(number("COUNTW", {T("a b"), T(",")}), 1);
    EXPECT_EQ(number("FINDW", {T("a b"), T("b"), T(",")}), 0);
    EXPECT_EQ(host.session().slot(lix::SessionContextSlot), nullptr);  // lists need no context

    // The first call without a list builds the context in the session slot. The test then marks
    // 'x' in that context's table, and the next calls see the change: "axb" becomes two words and
    // FINDW finds b at byte 3, also when searching backward from position 3.
    EXPECT_EQ(number("COUNTW", {T("axb")}), 1);
    // The slot holds an untyped pointer, cast here to the session context to reach its delimiter
    // table.
    auto* context = static_cast<lix::SessionContext*>(host.session().slot(lix::SessionContextSlot));
    ASSERT_NE(context, nullptr);
    context->delimiterTable['x'] = 1;
    EXPECT_EQ(number("COUNTW", {T("axb")}), 2);
    EXPECT_EQ(number("FINDW", {T("axb"), T("b")}), 3);
    EXPECT_EQ(number("FINDW", {T("axb"), T("b"), N(-3)}), 3);

    // No context can be made: the host's fatal error 1016.
    const std::pair<const char*, std::vector<Value>> calls[] = {
        {"COUNTW", {T("a b")}},
        {"FINDW", {T("a b"), T("b")}},
        {"FINDW", {T("a b"), T("b"), N(1)}},
    };
    // For each call shape that needs the default table the session is emptied first, so a new
    // context must be made; failing that first allocation must end the call as fatal with code
    // 1016.
    for (const auto& [function, args] : calls) {
        host.resetSession();
        host.failAllocation(1, true);
        const CallResult r = host.call(function, args);
        // Failures are cleared straight after the call so the next iteration and the checks
        // allocate normally.
        host.clearAllocationFailures();
        EXPECT_TRUE(r.fatal) << function;
        EXPECT_EQ(r.fatalCode, 1016) << function;
    }
}

// Each unknown modifier letter adds one message numbered 6 whose inserts are the function name and
// the letter in upper case, in the order given, while the known letters still apply, as M does in
// "m1". E is known to FINDW, so there it reports nothing and returns the word number 2, while
// COUNTW reports it.
TEST_F(Words, UnknownModifiersAreReportedAndIgnored) {
    struct Unknown {
        const char* function;
        std::vector<Value> args;
        std::vector<std::int64_t> letters;
        double expected;
    };
    const std::vector<Unknown> cases{
        {"COUNTW", {T("a,b c"), T(","), T("e")}, {'E'}, 2},
        {"COUNTW", {T("a,b c"), T(","), T("rvj")}, {'R', 'V', 'J'}, 2},
        {"COUNTW", {T("a,b c"), T(","), T("m1")}, {'1'}, 2},
        {"FINDW", {T("a,b c"), T("b c"), T(","), T("jz")}, {'J', 'Z'}, 3},
        {"FINDW", {T("a,b c"), T("b c"), T(","), T("e")}, {}, 2},
    };
    for (const Unknown& c : cases) {
        const CallResult r = host.call(c.function, c.args);
        EXPECT_EQ(r.status, lix::StatusOk);
        // value_or(-1) turns an absent number into a failed comparison instead of an exception.
        EXPECT_EQ(r.number.value_or(-1), c.expected) << c.function << "(" << show(c.args) << ")";
        ASSERT_EQ(r.messages.size(), c.letters.size()) << c.function << "(" << show(c.args) << ")";
        for (std::size_t k = 0; k < c.letters.size(); ++k) {
            EXPECT_EQ(r.messages[k].number, 6);
            ASSERT_EQ(r.messages[k].inserts.size(), 2u);
            EXPECT_EQ(std::get<std::string>(r.messages[k].inserts[0]), c.function);
            EXPECT_EQ(std::get<std::int64_t>(r.messages[k].inserts[1]), c.letters[k]);
        }
    }
}

// At this site O keeps a 260-byte block: four flag bytes B, M, Q, T, then the 256-entry delimiter
// table from offset 4. The first call trims "a,b,,c  " to "a,b,,c" and with M counts its three
// commas as four words.
TEST_F(Words, CountWCachesTableAndFlagsAtPersistingSites) {
    CallSite site;
    site.kind = 'H';
    EXPECT_EQ(number("COUNTW", {T("a,b,,c  "), T(","), T("omt")}, &site), 4);
    ASSERT_NE(site.siteState(), 0u);
    const auto* cached = reinterpret_cast<const std::uint8_t*>(site.siteState());
    EXPECT_EQ(cached[0], 0);  // B
    EXPECT_EQ(cached[1], 1);  // M
    EXPECT_EQ(cached[2], 0);  // Q
    EXPECT_EQ(cached[3], 1);  // T
    EXPECT_EQ(cached[4 + ','], 1);
    EXPECT_EQ(cached[4 + ' '], 0);
    EXPECT_EQ(host.blockSize(cached), 260);
    // Later calls count with the first call's table and flags whatever they pass.
    EXPECT_EQ(number("COUNTW", {T("x y,z  "), T(" "), T("")}, &site), 2);
    // The cached T trims "x y,z  " to "x y,z" and the cached comma splits it into "x y" and "z";
    // the blank list passed is not used.
    EXPECT_EQ(number("COUNTW", {T("x y,z  "), T(" "), T("e")}, &site), 2);  // modifiers not read
    // With only a list, the cache does not apply.
    EXPECT_EQ(number("COUNTW", {T("x y,z"), T(" ")}, &site), 2);

    // At other sites O keeps nothing.
    CallSite plain;
    // A site with no kind set keeps nothing for O, so the second call's blank list applies and
    // "a,b" is one word.
    EXPECT_EQ(number("COUNTW", {T("a,b"), T(","), T("o")}, &plain), 2);
    EXPECT_EQ(plain.siteState(), 0u);
    EXPECT_EQ(number("COUNTW", {T("a,b"), T(" "), T("o")}, &plain), 1);
}

// At a site of kind 'X' the O block is allocated on the first call; when that allocation fails the
// call reports no-memory without a number and the site keeps no state.
TEST_F(Words, CachedTableAllocationFailureReturnsNoMemory) {
    for (const char* function : {"COUNTW", "FINDW"}) {
        CallSite site;
        site.kind = 'X';
        host.failAllocation(1);
        // FINDW takes the word before the list, so its argument list has one more text.
        const std::vector<Value> args = std::string(function) == "COUNTW"
                                            ? std::vector<Value>{T("a b"), T(" "), T("o")}
                                            : std::vector<Value>{T("a b"), T("b"), T(" "), T("o")};
        const CallResult r = host.call(function, args, &site);
        EXPECT_EQ(r.status, lix::StatusNoMemory) << function;
        EXPECT_FALSE(r.number.has_value()) << function;
        EXPECT_EQ(site.siteState(), 0u);
        host.clearAllocationFailures();
    }
}

// ------------------------------------------------------------------- FINDW

TEST_F(Words, FindWCases) {
    // Results are 1-based byte positions of the whole word, 0 when absent, or with E its word
    // number. "abc b" gives 5 because the b inside abc is not whole, and without I "B" matches
    // nothing. A start of -100 still searches the whole text backward and finds the b at 5, while
    // 6 is past the end and finds nothing. With E and start 2 in "b a b" the words counted from
    // the start are a and b, so b is number 2.
    const std::vector<Case> cases{
        {{T("a b c"), T("b")}, 3},
        {{T("a b c"), T("b"), T(" "), T("e")}, 2},
        {{T("abc b"), T("b")}, 5},
        {{T("a b"), T("B"), T(" "), T("i")}, 3},
        {{T("a b"), T("B"), T(" ")}, 0},
        {{T("A b"), T("a"), T(" "), T("I")}, 1},
        // Start positions: forward from s, backward for s < 0, 0 the whole text.
        {{T("b a b"), T("b"), N(4)}, 5},
        {{T("b a b"), T("b"), N(-4)}, 1},
        {{T("b a b"), T("b"), N(0)}, 1},
        {{T("b a b"), T("b"), N(6)}, 0},
        {{T("b a b"), T("b"), N(5)}, 5},
        {{T("b a b"), T("b"), N(-5)}, 5},
        {{T("b a b"), T("b"), N(-100)}, 5},
        {{T("ab b"), T("b"), N(2)}, 4},      // a start inside a word moves to the next word
        {{T("b ba"), T("b"), N(-3)}, 1},     // ... and backward to the end of the previous one
        {{T("b a b"), T("b"), N(4), T(" "), T("b")}, 1},
        {{T("b a b"), T("b"), T(" "), T("b")}, 5},
        {{T("b a b"), T("b"), T(" "), T("b"), N(0)}, 5},
        {{T("b a b"), T("b"), T(" "), N(2), T("e")}, 2},   // optionals in any order
        {{T("b a b"), T("b"), N(-5), T(" "), T("e")}, 1},  // E counts from the start point backward
        {{T("a b c b"), T("b"), T(" "), T("be")}, 1},
        // Delimiters: the default table unless a character argument is given.
        {{T("a.b"), T("b"), N(1)}, 3},
        {{T("a.b"), T("b"), T(",")}, 0},
        {{T("a,b"), T(",b,"), T(","), T("r")}, 3},
        {{T("a,b"), T(",b,"), T(",")}, 0},
        {{T("xaay"), T("aa"), T("a"), T("v")}, 2},
        {{T("xaay"), T("aa"), T("a"), T("k")}, 2},
        // M: empty words count and can be found.
        {{T("a,,b"), T("b"), T(","), T("em")}, 3},
        {{T("a,,b"), T("b"), T(","), T("e")}, 2},
        {{T("a,,b"), T(""), T(","), T("m")}, 3},
        {{T("a,,b"), T(""), T(",")}, 0},
        {{T("a,"), T(""), T(","), T("m")}, 3},
        {{T("a,,b"), T(""), T(","), T("mb")}, 3},
        // T trims the text and the word.
        {{T("x,b  "), T("b"), T(","), T("t")}, 3},
        {{T("x,b  "), T("b"), T(",")}, 0},
        {{T("x,b"), T("b  "), T(","), T("t")}, 3},
        {{T("ab"), T("abc")}, 0},
        // Q: quoted parts stay inside their word, and a match may not leave one open.
        {{T("x 'a b' a"), T("a"), T(" "), T("q")}, 9},
        {{T("x 'a b' a"), T("b'"), T(" "), T("q")}, 0},
        {{T("x 'a b' a"), T("b'"), T(" ")}, 6},
        {{T("'a b' c"), T("'a"), T(" "), T("q")}, 0},
        {{T("'a b' c"), T("'a"), T(" ")}, 1},
        {{T("'a b' c"), T("'a b'"), T(" "), T("q")}, 1},
        {{T("c 'a b'"), T("'a b'"), T(" "), T("qb")}, 3},
        {{T("x 'a b' a"), T("a"), T(" "), T("qe")}, 3},
        {{T("x 'a b' a"), T("a"), T(" "), T("qbe")}, 1},
    };
    // In "x 'a b' a" with Q the a inside quotes belongs to the word 'a b', so the first whole a is
    // at 9 and is word 3; without Q, "b'" is whole at 6. R strips the list's bytes from ",b,"
    // before searching, and with V or K the listed a no longer divides "xaay" while x and y do, so
    // "aa" is whole at 2.
    for (const Case& c : cases) {
        EXPECT_EQ(number("FINDW", c.args), c.expected) << "FINDW(" << show(c.args) << ")";
    }
}

// Marks are zero-based argument indexes: a second numeric start is marked where it stands (3 or
// 4), and a third character argument after list and modifiers is marked at 4. A missing start
// gives no mark but a missing-result status.
TEST_F(Words, FindWArgumentErrors) {
    struct Error {
        std::vector<Value> args;
        std::uint32_t status;
        std::vector<int> marks;
    };
    const std::vector<Error> cases{
        {{T("a b"), T("b"), N(1), N(2)}, lix::StatusInvalidArgument, {3}},
        {{T("a b"), T("b"), T(" "), N(1), N(2)}, lix::StatusInvalidArgument, {4}},
        {{T("a b"), T("b"), T(" "), T(""), T("e")}, lix::StatusInvalidArgument, {4}},
        {{T("a b"), T("b"), Value::missing()}, lix::StatusMissingResult, {}},
        {{T("a b"), T("b"), T(" "), T("e"), Value::missing()}, lix::StatusMissingResult, {}},
    };
    for (const Error& c : cases) {
        const CallResult r = host.call("FINDW", c.args);
        EXPECT_EQ(r.status, c.status) << show(c.args);
        EXPECT_EQ(r.marks, c.marks) << show(c.args);
        // Only the missing-result status comes with a number, which must carry the missing bit
        // pattern; the invalid-argument cases return none.
        if (c.status == lix::StatusMissingResult) {
            ASSERT_TRUE(r.number.has_value());
            EXPECT_TRUE(isMissingValue(*r.number));
        } else {
            EXPECT_FALSE(r.number.has_value());
        }
    }
}

TEST_F(Words, FindWCachesDirectionFlagsAndTable) {
    CallSite site;
    site.kind = 'h';
    // The first call searches backward because of its start; the cache keeps that.
    EXPECT_EQ(number("FINDW", {T("b,a,b"), T("B"), T(","), T("oim"), N(-5)}, &site), 5);
    ASSERT_NE(site.siteState(), 0u);
    const auto* cached = reinterpret_cast<const std::uint8_t*>(site.siteState());
    EXPECT_EQ(host.blockSize(cached), 263);
    const std::uint8_t flags[] = {cached[0], cached[1], cached[2], cached[3], cached[4], cached[5]};
    const std::uint8_t expected[] = {1, 0, 1, 0, 0, 0};  // direction, E, I, Q, R, T
    EXPECT_EQ(std::memcmp(flags, expected, sizeof flags), 0);
    EXPECT_EQ(cached[6 + ','], 1);
    EXPECT_EQ(cached[262], 1);  // M
    // Later calls: the same table, flags and direction, whatever they pass.
    EXPECT_EQ(number("FINDW", {T("b,a,b"), T("b"), T(" "), T("")}, &site), 5);
    // In a fresh call start 3 would search forward and find the b at 5; here the kept backward
    // direction finds the b at 1, and the kept comma table applies although a blank is passed.
    EXPECT_EQ(number("FINDW", {T("b,a,b"), T("b"), T(" "), N(3)}, &site), 1);
    // With the kept M the trailing comma ends an empty word at position 6, one past the text,
    // which the backward search reaches first.
    EXPECT_EQ(number("FINDW", {T("b,a,,"), T(""), T(" ")}, &site), 6);  // M still applies
    // Without a character argument the default table is used, cache or not.
    EXPECT_EQ(number("FINDW", {T("a b a"), T("a")}, &site), 1);
    // Without a character argument the cache is not consulted at all, so the default table and a
    // forward search apply: the period splits "b a.b" and a is found at 3, and on the line before,
    // "a b a" yields its first a.
    EXPECT_EQ(number("FINDW", {T("b a.b"), T("a"), N(1)}, &site), 3);
}

// ------------------------------------------------------- quote-aware words

TEST_F(Words, QuotedWordCountCases) {
    // With no list QuotedWordCount splits on the host's blank class, so a tab divides words, and
    // either quote mark opens a section that hides its delimiters. In "\"a 'b\" c' d" the
    // double-quoted part hides its single quote, and the single quote after c then runs open to
    // the end, giving 2. A given list replaces the blanks entirely, and an empty list leaves one
    // word.
    const std::vector<Case> cases{
        {{T("a b  c")}, 3},
        {{T("    ")}, 0},
        {{T("")}, 0},
        {{T("'a b' c")}, 2},
        {{T("a 'b c")}, 2},  // an open section runs to the end
        {{T("'it''s x'")}, 1},
        {{T("\"a 'b\" c' d")}, 2},
        {{T("a\tb")}, 2},     // the host's blank class
        {{T("a,'b,c',d"), T(",")}, 3},
        {{T("a, b"), T(",")}, 2},
        {{T("a b"), T("")}, 1},
        {{T("a b"), Value::absent()}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number("QuotedWordCount", c.args), c.expected) << show(c.args);
    }
}

// One QuotedWordScan case: the text, the word number n, an optional delimiter list, the expected
// word and its 1-based position; the length the call form reports is the word's size.
struct ScanCase {
    std::string text;
    double n;
    std::optional<std::string> list;
    std::string word;      // the function form's result
    double position;       // the call form's
};

// The function form returns the n-th word, counting from the end when n is negative; the call form
// writes position and length into arguments 2 and 3, which start at -7 so a missed write shows.
// Zero, or a number past the three words of "ab 'c d' e" such as 4 or -4, gives the empty word at
// position 0 with length 0.
TEST_F(Words, QuotedWordScanFunctionAndCallForms) {
    const std::vector<ScanCase> cases{
        {"ab 'c d' e", 2, {}, "'c d'", 4},
        {"ab 'c d' e", -1, {}, "e", 10},
        {"ab 'c d' e", -2, {}, "'c d'", 4},
        {"ab 'c d' e", 4, {}, "", 0},
        {"ab 'c d' e", -4, {}, "", 0},
        {"ab 'c d' e", 0, {}, "", 0},
        {"ab 'c d' e", 1, {}, "ab", 1},
        {"  x  ", 1, {}, "x", 3},
        {"a 'b c", 2, {}, "'b c", 3},
        {"a 'b c", -1, {}, "c", 6},
        {"x 'it''s' y", 2, {}, "'it''s'", 3},
        {"x 'it''s' y", -2, {}, "'it''s'", 3},
        {"a 'b c' d", -2, {}, "'b c'", 3},
        {"a,'b,c',d", 2, ",", "'b,c'", 3},
        {"a,'b,c',d", -3, ",", "a", 1},
        {"a b", 1, "", "a b", 1},
    };
    for (const ScanCase& c : cases) {
        std::vector<Value> function{T(c.text), N(c.n)};
        std::vector<Value> call{T(c.text), N(c.n), N(-7), N(-7)};
        if (c.list) {
            function.push_back(T(*c.list));
            call.push_back(T(*c.list));
        }
        CallResult r = host.call("QuotedWordScan", function);
        EXPECT_EQ(r.status, lix::StatusOk) << show(function);
        EXPECT_EQ(r.text.value_or("?"), c.word) << show(function);

        CallSite site;
        site.form = lix::Form::Call;
        r = host.call("QuotedWordScan", call, &site);
        EXPECT_EQ(r.status, lix::StatusOk) << show(call);
        // arguments holds the values written back into the call's arguments.
        EXPECT_EQ(r.arguments[2].number, c.position) << show(call);
        EXPECT_EQ(r.arguments[3].number, static_cast<double>(c.word.size())) << show(call);
    }
}

// None of these values is a 32-bit integer word number: a fraction, missing, one past either
// 32-bit limit, absent, or text. Each is refused at argument 1 with an empty result in the
// function form, and the call form sets both outputs to the missing value.
TEST_F(Words, QuotedWordScanRejectsWordNumbers) {
    for (const Value& n : {N(2.5), Value::missing(), N(2147483648.0), N(-2147483649.0),
                           Value::absent(), T("1")}) {
        CallResult r = host.call("QuotedWordScan", {T("a b c"), n});
        EXPECT_EQ(r.status, lix::StatusInvalidArgument);
        EXPECT_EQ(r.marks, std::vector<int>{1});
        EXPECT_EQ(r.resultLength, 0);

        CallSite site;
        site.form = lix::Form::Call;
        r = host.call("QuotedWordScan", {T("a b c"), n, N(-7), N(-7)}, &site);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument);
        EXPECT_EQ(r.marks, std::vector<int>{1});
        EXPECT_TRUE(isMissingValue(r.arguments[2].number));
        EXPECT_TRUE(isMissingValue(r.arguments[3].number));
    }
    // The extremes of 32 bits are accepted.
    for (double n : {2147483647.0, -2147483648.0}) {
        const CallResult r = host.call("QuotedWordScan", {T("a b c"), N(n)});
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_EQ(r.text.value_or("?"), "");
    }
}

// With room for 3 bytes the second word "'abcdef'" comes back as its first three bytes "'ab", with
// status OK and no message, whether the result can grow or not.
TEST_F(Words, QuotedWordScanCutsToMaxLengthSilently) {
    hostsim::ResultSpec small;
    small.maxLength = 3;
    for (bool growable : {true, false}) {
        small.growable = growable;
        const CallResult r = host.call("QuotedWordScan", {T("x 'abcdef' y"), N(2)}, nullptr, small);
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_EQ(r.text.value_or("?"), "'ab");
        EXPECT_TRUE(r.messages.empty());
    }
}

// A list holding a quotation mark is refused, at a persisting site on every call.
TEST_F(Words, QuoteInDelimiterListIsRefusedEveryTime) {
    // list is the refused delimiter list; other is the value the message must carry as its first
    // and last inserts.
    struct Refusal {
        std::string list;
        std::int64_t other;
    };
    // Each list holds at least one quotation mark. Three sites of kind 'H' serve the three call
    // shapes, and each is called twice so the second call at the same site must refuse again.
    for (const Refusal& c : {Refusal{",\"", '\''}, Refusal{"'", '"'}, Refusal{"a'\"", '"'}}) {
        CallSite count, function, call;
        count.kind = function.kind = call.kind = 'H';
        call.form = lix::Form::Call;
        for (int round = 0; round < 2; ++round) {
            std::vector<CallResult> results{
                host.call("QuotedWordCount", {T("a b"), T(c.list)}, &count),
                host.call("QuotedWordScan", {T("a b"), N(1), T(c.list)}, &function),
                host.call("QuotedWordScan", {T("a b"), N(1), N(-7), N(-7), T(c.list)}, &call),
            };
            // The mark is the list's argument index: 1 for the count, 2 for the function form
            // after n, 4 for the call form after its two outputs.
            const int listIndex[] = {1, 2, 4};
            for (std::size_t k = 0; k < results.size(); ++k) {
                const CallResult& r = results[k];
                SCOPED_TRACE("list " + c.list + ", round " + std::to_string(round) + ", call " +
                             std::to_string(k));
                EXPECT_EQ(r.status, lix::StatusInvalidArgument);
                EXPECT_EQ(r.marks, std::vector<int>{listIndex[k]});
                // Each refusal yields one message 80 with four inserts: other, the list's length,
                // the list itself, and other again.
                ASSERT_EQ(r.messages.size(), 1u);
                EXPECT_EQ(r.messages[0].number, 80);
                ASSERT_EQ(r.messages[0].inserts.size(), 4u);
                EXPECT_EQ(std::get<std::int64_t>(r.messages[0].inserts[0]), c.other);
                EXPECT_EQ(std::get<std::int64_t>(r.messages[0].inserts[1]),
                          static_cast<std::int64_t>(c.list.size()));
                EXPECT_EQ(std::get<std::string>(r.messages[0].inserts[2]), c.list);
                EXPECT_EQ(std::get<std::int64_t>(r.messages[0].inserts[3]), c.other);
            }
            // Beyond the status, the count has no number, the function form an empty result and
            // the call form missing values in both outputs.
            EXPECT_FALSE(results[0].number.has_value());
            EXPECT_EQ(results[1].resultLength, 0);
            EXPECT_TRUE(isMissingValue(results[2].arguments[2].number));
            EXPECT_TRUE(isMissingValue(results[2].arguments[3].number));
        }
        // A clean list afterwards works at the same site.
        EXPECT_EQ(number("QuotedWordCount", {T("a b,c"), T(",")}, &count), 2);
    }
    // n = 0 examines nothing else.
    const CallResult r = host.call("QuotedWordScan", {T("a b"), N(0), T("'")});
    // The status stays OK even though the same list is refused when n is 1.
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_TRUE(r.messages.empty());
}

// The per-site block: table, list length at 256, the list at 260; rebuilt
// and resized when the list changes, reused while it does not.
TEST_F(Words, QuotedWordCachedListFollowsTheList) {
    // At this site the block's size tracks 264 plus the list's length, and a listed byte's table
    // entry sits at its own byte value.
    CallSite site;
    site.kind = 0x88;
    auto block = [&] { return reinterpret_cast<const std::uint8_t*>(site.siteState()); };
    // memcpy reads the four length bytes at offset 256 without needing the block to be aligned for
    // an int32.
    auto keptLength = [&] {
        std::int32_t n;
        std::memcpy(&n, block() + 256, 4);
        return n;
    };
    // Split on the comma, "a,b;c" is "a" and "b;c", so 2.
    EXPECT_EQ(number("QuotedWordCount", {T("a,b;c"), T(",")}, &site), 2);
    ASSERT_NE(block(), nullptr);
    EXPECT_EQ(host.blockSize(block()), 1 + 264);
    EXPECT_EQ(keptLength(), 1);
    EXPECT_EQ(block()[260], ',');
    EXPECT_EQ(block()[','], 1);

    // Replacing ',' by ';' keeps the length at 1, so the block keeps its size but its table is
    // rebuilt: the semicolon's entry is set and the comma's cleared.
    EXPECT_EQ(number("QuotedWordCount", {T("a,b;c"), T(";")}, &site), 2);  // same length, new bytes
    EXPECT_EQ(block()[';'], 1);
    EXPECT_EQ(block()[','], 0);
    // Two delimiters split "a,b;c" into three words and the block grows by one byte.
    EXPECT_EQ(number("QuotedWordCount", {T("a,b;c"), T(",;")}, &site), 3);  // grows
    EXPECT_EQ(host.blockSize(block()), 2 + 264);
    EXPECT_EQ(keptLength(), 2);
    // An empty list divides nothing, so the text is one word and the block drops back to 264
    // bytes.
    EXPECT_EQ(number("QuotedWordCount", {T("a,b;c"), T("")}, &site), 1);  // shrinks to nothing
    EXPECT_EQ(keptLength(), 0);
    EXPECT_EQ(host.blockSize(block()), 264);
    EXPECT_EQ(number("QuotedWordCount", {T("a b"), T("")}, &site), 1);
    // With no list at all the blank class applies instead of the kept empty list, so "a b" is two
    // words.
    EXPECT_EQ(number("QuotedWordCount", {T("a b")}, &site), 2);  // no list: the blank class

    // A failed resize leaves no result.
    host.failAllocation(1);
    // The three-byte list needs a larger block than the empty one kept, so this call must
    // allocate, and that first allocation fails.
    const CallResult r = host.call("QuotedWordCount", {T("a b"), T("abc")}, &site);
    EXPECT_EQ(r.status, lix::StatusNoMemory);
    EXPECT_FALSE(r.number.has_value());
    host.clearAllocationFailures();

    // A new site of kind 'H' has no block yet, so the scan's first allocation fails; the status is
    // no-memory and the site stays without state.
    CallSite fresh;
    fresh.kind = 'H';
    host.failAllocation(1);
    EXPECT_EQ(host.call("QuotedWordScan", {T("a b"), N(1), T(",")}, &fresh).status, lix::StatusNoMemory);
    host.clearAllocationFailures();
    EXPECT_EQ(fresh.siteState(), 0u);
}

// --------------------------------------------- against reference splitters

std::vector<std::pair<std::int32_t, std::string>> splitWords(const std::string& text,
                                                             const std::uint8_t* delimiters) {
    // Reference splitter: skips each run of delimiters, then takes the following run of other
    // bytes as a word with its 0-based start. It knows no M, quotes or trimming, so only plain
    // splitting is compared against it.
    std::vector<std::pair<std::int32_t, std::string>> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiters[static_cast<std::uint8_t>(text[i])]) ++i;
        const std::size_t start = i;
        while (i < text.size() && !delimiters[static_cast<std::uint8_t>(text[i])]) ++i;
        // A run is empty only at the end after trailing delimiters, and then adds no word; "a ,b"
        // gives (0,"a") and (3,"b").
        if (i > start) words.emplace_back(static_cast<std::int32_t>(start), text.substr(start, i - start));
    }
    return words;
}

// Each byte is picked from the alphabet by the generator modulo its size; the fixed seed in each
// test makes every run repeat the same texts.
std::string randomText(std::mt19937_64& rng, std::size_t n, const std::string& alphabet) {
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

// Each listed byte gets entry 1 and all others stay 0; a repeated byte does no harm.
lix::DelimiterTable tableOf(const std::string& list) {
    lix::DelimiterTable table{};
    for (char c : list) table[static_cast<std::uint8_t>(c)] = 1;
    return table;
}

// Lengths on both sides of 8, 64 and 128, one long text, and the empty text.
const std::size_t Sizes[] = {0, 1, 2, 7, 8, 63, 64, 65, 127, 128, 4096};

// FINDW's options over a table, without modifiers.
lix::FindWOptions findOptions(const lix::DelimiterTable& table) {
    // Value-initialising the options leaves every modifier off, so only the table decides.
    lix::FindWOptions options{};
    options.table = table;
    return options;
}

// COUNTW's options over a table.
lix::CountWOptions countOptions(const lix::DelimiterTable& table, bool multiple, bool quoted, bool backward) {
    lix::CountWOptions options{};
    options.table = table;
    options.multiple = multiple;
    options.quoted = quoted;
    options.backward = backward;
    return options;
}

// Through the module, COUNTW must equal the splitter's word count and FINDW the 1-based start of
// the first equal word or 0, for the default delimiters (no list argument passed) and for two
// explicit lists.
TEST_F(Words, CountWAndFindWAgreeWithASplitter) {
    std::mt19937_64 rng(7);
    const std::string defaults = " .<(+&!$*);^-/,%|";
    for (const std::string alphabet : {"ab ", "abc .,", "ab(c)d  ", "xy"}) {
        for (const std::string& list : {std::string(), std::string(" "), std::string(",.")}) {
            const lix::DelimiterTable table = tableOf(list.empty() ? defaults : list);
            for (std::size_t n : Sizes) {
                // The blank list skips the 4096-byte texts.
                if (n > 128 && list == " ") continue;  // keep the run short; the kernels cover length
                const std::string text = randomText(rng, n, alphabet);
                const auto words = splitWords(text, table.data());
                std::vector<Value> count{T(text)};
                if (!list.empty()) count.push_back(T(list));
                ASSERT_EQ(number("COUNTW", count), static_cast<double>(words.size()))
                    << show(count);

                // Even trials search a word the text contains, when it has any; odd ones search 1
                // to 3 random bytes.
                for (int trial = 0; trial < 6; ++trial) {
                    std::string word = trial % 2 == 0 && !words.empty()
                                           ? words[rng() % words.size()].second
                                           : randomText(rng, 1 + rng() % 3, "abcxy");
                    double expected = 0;
                    for (const auto& [at, w] : words) {
                        if (w == word) {
                            // The splitter's starts are 0-based; FINDW's positions are 1-based.
                            expected = at + 1;
                            break;
                        }
                    }
                    std::vector<Value> find{T(text), T(word)};
                    if (!list.empty()) find.push_back(T(list));
                    ASSERT_EQ(number("FINDW", find), expected) << show(find);
                }
            }
        }
    }
}

// A naive statement of the whole-word rule: the first (last) start in range
// where the word's bytes lie between delimiters or the text's ends.
std::int64_t naiveFind(const std::string& text, const std::string& word, const std::uint8_t* d,
                       const std::uint8_t* fold, std::int32_t from, bool backward, std::int32_t end) {
    // Positions here are 0-based: a forward search tries starts from `from`, a backward one takes
    // matches that end by `end`, and the result is the 1-based start or 0. Bytes are compared
    // directly, or through fold when one is given.
    const auto n = static_cast<std::int32_t>(text.size());
    const auto m = static_cast<std::int32_t>(word.size());
    auto at = [&](std::int32_t i) { return static_cast<std::uint8_t>(text[i]); };
    auto matches = [&](std::int32_t i) {
        for (std::int32_t k = 0; k < m; ++k) {
            const auto a = at(i + k), b = static_cast<std::uint8_t>(word[k]);
            if (fold ? fold[a] != fold[b] : a != b) return false;
        }
        // A match counts only if the bytes just before and just after it are delimiters or lie
        // beyond the text.
        return (i == 0 || d[at(i - 1)]) && (i + m == n || d[at(i + m)]);
    };
    if (!backward) {
        // A start inside a word skips that word.
        std::int32_t i = from;
        // A start inside a word (the byte before it is no delimiter) moves i past that word and
        // the delimiter after it: in "ab b" from 2, i stays at the blank at 2 and steps to 3,
        // where b is found, giving 4.
        if (i > 0 && i <= n && !d[at(i - 1)]) {
            while (i < n && !d[at(i)]) ++i;
            ++i;
        }
        for (; i + m <= n; ++i)
            if (matches(i)) return i + 1;
        return 0;
    }
    std::int32_t j = end;
    // An end inside a word moves j back before that word and the delimiter before it, so a word
    // cut by the end is not counted: in "b ba" with end 3, j falls to 1 and the b at 0 is found,
    // giving 1.
    if (j < n && !d[at(j)]) {
        while (j > 0 && !d[at(j - 1)]) --j;
        --j;
    }
    // Starting at j - m keeps each candidate's last byte below j.
    for (std::int32_t i = j - m; i >= 0; --i)
        if (matches(i)) return i + 1;
    return 0;
}

// Calls the four kernels directly on a WordSearch and requires the substring scan and the word
// walk, forward and backward, to match naiveFind from the same start; even trials fold case
// through the uppercase map.
TEST(WordScan, SubstringScanAndWalkAgreeWithNaiveRule) {
    std::mt19937_64 rng(11);
    const lix::DelimiterTable table = tableOf(" ,");
    const lix::FindWOptions options = findOptions(table);
    const std::uint8_t* fold = hostsim::latin1::uppercaseMap().data();
    for (const std::string alphabet : {"ab ", "aAb,", "aaab  ,", "ab"}) {
        for (std::size_t n : Sizes) {
            for (int trial = 0; trial < 25; ++trial) {
                const std::string text = randomText(rng, n, alphabet);
                std::string word = randomText(rng, 1 + rng() % 4, alphabet);
                // Every third trial with at least three bytes takes 1 or 2 bytes from the text
                // itself so that matches, whole or not, occur; the start stays below n - 2 so the
                // piece fits.
                if (trial % 3 == 0 && n >= 3) word = text.substr(rng() % (n - 2), 1 + rng() % 2);
                lix::WordSearch s;
                s.text = reinterpret_cast<const std::uint8_t*>(text.data());
                s.n = static_cast<std::int32_t>(n);
                s.word = reinterpret_cast<const std::uint8_t*>(word.data());
                s.m = static_cast<std::int32_t>(word.size());
                s.options = &options;
                s.foldMap = trial % 2 == 0 ? fold : nullptr;
                // The same value serves as forward start and backward end, anywhere from 0 to n.
                const auto start = static_cast<std::int32_t>(rng() % (n + 1));
                const std::int64_t forward = naiveFind(text, word, table.data(), s.foldMap, start, false, 0);
                const std::int64_t backward = naiveFind(text, word, table.data(), s.foldMap, 0, true, start);
                ASSERT_EQ(lix::FindWordForward(s, start), forward) << '"' << word << "\" in \"" << text << '"';
                ASSERT_EQ(lix::WalkWordsForward(s, start), forward) << '"' << word << "\" in \"" << text << '"';
                ASSERT_EQ(lix::FindWordBackward(s, start), backward) << '"' << word << "\" in \"" << text << '"';
                ASSERT_EQ(lix::WalkWordsBackward(s, start), backward) << '"' << word << "\" in \"" << text << '"';
            }
        }
    }
}

// Occurrences inside one long word at every start send the substring scan
// over to the start filter (words up to 64 bytes) or the walk; the whole
// word sits past the hand-over, at either end, or nowhere.
TEST(WordScan, DenseOccurrencesHandOverAndKeepTheAnswer) {
    const lix::DelimiterTable table = tableOf(" ,");
    const lix::FindWOptions options = findOptions(table);
    const std::uint8_t* fold = hostsim::latin1::uppercaseMap().data();
    // The word lengths sit on both sides of 64.
    for (const std::size_t m :
         {std::size_t{3}, std::size_t{20}, std::size_t{64}, std::size_t{65}, std::size_t{150}}) {
        const std::string word(m, 'a');
        const std::string run(3000, 'a');
        // The three texts put the whole word between two runs, nowhere, or at both ends; inside a
        // run of 3000 a bytes the word matches at every offset yet never as a whole word.
        for (const std::string& text :
             {run + " " + word + "," + run, run + "," + run, word + " " + run + " " + word}) {
            // Each text is searched with exact bytes and with the fold map, forward from 0 and
            // backward from the end.
            for (const std::uint8_t* map : {static_cast<const std::uint8_t*>(nullptr), fold}) {
                lix::WordSearch s;
                s.text = reinterpret_cast<const std::uint8_t*>(text.data());
                s.n = static_cast<std::int32_t>(text.size());
                s.word = reinterpret_cast<const std::uint8_t*>(word.data());
                s.m = static_cast<std::int32_t>(m);
                s.options = &options;
                s.foldMap = map;
                const std::string context = std::to_string(m) + "-byte word in " + std::to_string(text.size());
                EXPECT_EQ(lix::FindWordForward(s, 0), naiveFind(text, word, table.data(), map, 0, false, 0))
                    << context;
                EXPECT_EQ(lix::FindWordBackward(s, s.n), naiveFind(text, word, table.data(), map, 0, true, s.n))
                    << context;
            }
        }
    }
}

// A confirmation decides whether equal bytes are the word: the searches
// pass over the matches it refuses, in either direction and with E, and
// tell it where the word begins once R has stripped it.
struct Refusals {
    // Starts to refuse, 0-based in the text, and the word start seen by the last confirmation.
    std::vector<std::int32_t> textStarts;
    std::int32_t wordStart = -1;
};
// Confirmation callback: records the word start it was given and accepts every match whose text
// start is not listed. The context arrives as const void*, so recording needs the const_cast; the
// fourth argument is unused.
bool RefuseListed(const void* context, std::int32_t textStart, std::int32_t wordStart, std::int32_t) noexcept {
    auto* refusals = static_cast<Refusals*>(const_cast<void*>(context));
    refusals->wordStart = wordStart;
    const auto& listed = refusals->textStarts;
    return std::find(listed.begin(), listed.end(), textStart) == listed.end();
}

TEST(WordScan, ConfirmationDecidesEqualBytes) {
    const lix::DelimiterTable table = tableOf(" ,");
    // The whole words of this text start at 0, 3 (the x), 5 and 8.
    const std::string text = "ab x ab ab";
    // Refusing 0 moves a forward search to the ab at 5 (6), refusing 0 and 5 to the one at 8 (9),
    // and refusing all three gives 0. With E the ab at 5 is word 3 from the start, and backward
    // with 8 refused it is word 2 from the end. R strips the list's bytes from ",ab," and ",,ab",
    // so the word begins at 1 or 2 within the given word, which the confirmation must receive.
    const struct {
        std::string word;
        std::vector<std::int32_t> refused;
        bool backward;
        bool numbered;
        std::int64_t expected;
        std::int32_t wordStart;
    } cases[] = {
        {"ab", {}, false, false, 1, 0},
        {"ab", {0}, false, false, 6, 0},
        {"ab", {0, 5}, false, false, 9, 0},
        {"ab", {0, 5, 8}, false, false, 0, 0},
        {"ab", {8}, true, false, 6, 0},
        {"ab", {0}, false, true, 3, 0},
        {"ab", {8}, true, true, 2, 0},
        {",ab,", {0}, false, false, 6, 1},   // R strips the word's first byte
        {",,ab", {0, 5}, false, false, 9, 2},
    };
    // Each case gets fresh Refusals and R is on throughout; for the bare "ab" nothing is stripped,
    // so the confirmation sees word start 0.
    for (const auto& c : cases) {
        Refusals refusals{c.refused};
        lix::FindWOptions options = findOptions(table);
        options.stripWord = true;
        options.backward = c.backward;
        options.numbered = c.numbered;
        const lix::Text whole{reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::int32_t>(text.size())};
        const lix::Text word{reinterpret_cast<const std::uint8_t*>(c.word.data()),
                             static_cast<std::int32_t>(c.word.size())};
        EXPECT_EQ(lix::FindWholeWord(whole, word, {}, options, nullptr, {&RefuseListed, &refusals}), c.expected)
            << c.word << " " << c.backward << c.numbered;
        EXPECT_EQ(refusals.wordStart, c.wordStart) << c.word;
    }
}

// With E (and M) the count taken after the search agrees with the walk's,
// and the walk is the reference for quoted searches too.
TEST(WordScan, NumberedSearchAgreesWithWalk) {
    // With E on, equal results from the search kernels and the walks show their word numbers
    // agree; even trials add M, so empty words are counted too.
    std::mt19937_64 rng(5);
    const lix::DelimiterTable table = tableOf(" ,");
    for (const std::string alphabet : {"ab ", "aab,, ", "ab"}) {
        for (std::size_t n : Sizes) {
            for (int trial = 0; trial < 25; ++trial) {
                const std::string text = randomText(rng, n, alphabet);
                const std::string word = randomText(rng, 1 + rng() % 3, alphabet);
                lix::FindWOptions options = findOptions(table);
                options.multiple = trial % 2 == 0;
                options.numbered = true;
                lix::WordSearch s;
                s.text = reinterpret_cast<const std::uint8_t*>(text.data());
                s.n = static_cast<std::int32_t>(n);
                s.word = reinterpret_cast<const std::uint8_t*>(word.data());
                s.m = static_cast<std::int32_t>(word.size());
                s.options = &options;
                const auto start = static_cast<std::int32_t>(rng() % (n + 1));
                ASSERT_EQ(lix::FindWordForward(s, start), lix::WalkWordsForward(s, start))
                    << '"' << word << "\" in \"" << text << "\" from " << start << " m " << s.multiple();
                ASSERT_EQ(lix::FindWordBackward(s, start), lix::WalkWordsBackward(s, start))
                    << '"' << word << "\" in \"" << text << "\" to " << start << " m " << s.multiple();
            }
        }
    }
}

// With Q the walk finds its next stop through the set scans when it has the
// table of delimiters and quote bytes; without the table it looks at each
// byte. Both give the same answers, in either direction, with and without E.
TEST(WordScan, QuotedWalkWithStopTableAgreesWithByteWalk) {
    // stops holds the delimiters plus both quotation marks. The same search runs with and without
    // it set on the WordSearch, forward and backward, with E on even trials, and the two walks
    // must agree.
    std::mt19937_64 rng(6);
    lix::DelimiterTable table = tableOf(" ,");
    lix::DelimiterTable stops = table;
    stops['"'] = stops['\''] = 1;
    for (const std::string alphabet : {"ab '", "a,\"'' ", "abcdefghijklm nopqrstuv,wxyz\"'"}) {
        for (std::size_t n : Sizes) {
            for (int trial = 0; trial < 20; ++trial) {
                const std::string text = randomText(rng, n, alphabet);
                const std::string word = randomText(rng, 1 + rng() % 3, alphabet);
                lix::FindWOptions options = findOptions(table);
                options.quoted = true;
                options.numbered = trial % 2 == 0;
                lix::WordSearch s;
                s.text = reinterpret_cast<const std::uint8_t*>(text.data());
                s.n = static_cast<std::int32_t>(n);
                s.word = reinterpret_cast<const std::uint8_t*>(word.data());
                s.m = static_cast<std::int32_t>(word.size());
                s.options = &options;
                lix::WordSearch withStops = s;
                withStops.stops = stops.data();
                const auto start = static_cast<std::int32_t>(rng() % (n + 1));
                ASSERT_EQ(lix::WalkWordsForward(withStops, start), lix::WalkWordsForward(s, start))
                    << '"' << word << "\" in \"" << text << "\" from " << start;
                ASSERT_EQ(lix::WalkWordsBackward(withStops, start), lix::WalkWordsBackward(s, start))
                    << '"' << word << "\" in \"" << text << "\" to " << start;
            }
        }
    }
}

// Words that occur densely inside other words send the substring scan over
// to the start filter, whose chunks hold 256 starts; the one whole word is
// placed on both sides of chunk edges, and words longer than the filter
// serves go to the walk.
TEST(WordScan, DenseFalseHitsAcrossFilterChunks) {
    const lix::DelimiterTable table = tableOf(" ,");
    const std::uint8_t* fold = hostsim::latin1::uppercaseMap().data();
    for (const std::size_t m : {1u, 3u, 64u, 65u, 100u}) {
        // The word is 't' then m - 1 a bytes; in the filler each copy touches an x on one side, so
        // all of its copies across the 5000-byte base are false hits.
        std::string word(m, 'a');
        word[0] = 't';
        std::string filler = "x" + word + " " + word + "x ";  // never a whole word
        std::string base;
        while (base.size() < 5000) base += filler;
        // The offsets straddle the 256-start chunk edges and reach near the end of the base.
        for (const std::size_t at : {0u, 1u, 250u, 255u, 256u, 257u, 600u, 2000u, 4990u}) {
            // Put the whole word at the first word start at or after `at`.
            std::size_t p = at;
            while (p > 0 && base[p - 1] != ' ') ++p;
            // p has been moved forward until the byte before it is a blank, so the word is
            // inserted at a word start and followed by a blank; that copy is the only whole
            // occurrence, at 1-based position p + 1.
            std::string text = base.substr(0, p) + word + " " + base.substr(p);
            // Bit 0 of the variant uppercases the probe's first byte and folds case; bit 1 turns
            // on E, where the walk is the reference since the expected value is a word number
            // rather than a position.
            for (int variant = 0; variant < 4; ++variant) {
                lix::FindWOptions options = findOptions(table);
                options.numbered = (variant & 2) != 0;
                lix::WordSearch s;
                std::string probe = word;
                if (variant & 1) probe[0] = 'T';
                s.text = reinterpret_cast<const std::uint8_t*>(text.data());
                s.n = static_cast<std::int32_t>(text.size());
                s.word = reinterpret_cast<const std::uint8_t*>(probe.data());
                s.m = static_cast<std::int32_t>(m);
                s.options = &options;
                s.foldMap = (variant & 1) ? fold : nullptr;
                const auto expectedForward = static_cast<std::int64_t>(p + 1);
                SCOPED_TRACE("m " + std::to_string(m) + " at " + std::to_string(p) + " variant " +
                             std::to_string(variant));
                ASSERT_EQ(lix::FindWordForward(s, 0),
                          s.numbered() ? lix::WalkWordsForward(s, 0) : expectedForward);
                // With a single whole occurrence the backward search from the end finds the same
                // position as the forward one.
                ASSERT_EQ(lix::FindWordBackward(s, s.n),
                          s.numbered() ? lix::WalkWordsBackward(s, s.n) : expectedForward);
                if (!s.numbered()) {
                    ASSERT_EQ(lix::WalkWordsForward(s, 0), expectedForward);
                    // Starting one byte into the inserted word skips it, and ending one byte short
                    // of its end excludes it; no other copy is whole, so both give 0.
                    ASSERT_EQ(lix::FindWordForward(s, static_cast<std::int32_t>(p) + 1), 0);
                    ASSERT_EQ(lix::FindWordBackward(s, static_cast<std::int32_t>(p + m) - 1), 0);
                }
            }
        }
    }
}

// A byte-at-a-time statement of the quoted word count; from the end it is
// the same count over the reversed text.
std::int64_t naiveQuotedCount(const std::string& text, const std::uint8_t* d, bool multiple) {
    // Without M a word is counted at each non-delimiter that follows a delimiter or the start;
    // with M the count starts at 1 and each delimiter outside quotes adds one. A quote byte opens
    // a section ended by the same mark not doubled, and a doubled mark inside is skipped as a
    // pair, so "'it''s x'" is one word.
    std::int64_t count = multiple ? 1 : 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (d[static_cast<std::uint8_t>(c)]) {
            count += multiple;
            inWord = false;
            ++i;
            continue;
        }
        if (!inWord && !multiple) ++count;
        inWord = true;
        if (c != '"' && c != '\'') {
            ++i;
            continue;
        }
        std::size_t k = i + 1;
        while (k < text.size() && !(text[k] == c && (k + 1 == text.size() || text[k + 1] != c)))
            k += text[k] == c ? 2 : 1;
        // An unclosed section ends the scan, so the delimiters inside it add nothing even with M.
        if (k >= text.size()) break;  // open to the end
        // After the closing mark the same word goes on; inWord stays set, so the next bytes add no
        // count.
        i = k + 1;
    }
    return count;
}

TEST(WordScan, QuotedCountAgreesWithByteAtATimeReference) {
    std::mt19937_64 rng(9);
    const lix::DelimiterTable table = tableOf(" ,");
    for (const std::string alphabet : {"ab '", "a,\"'' ", "a'\"", "ab ,,,'", "abcdefghijklm nopqrstuv,wxyz\"'"}) {
        for (std::size_t n : Sizes) {
            for (int trial = 0; trial < 20; ++trial) {
                const std::string text = randomText(rng, n, alphabet);
                const std::string reversed(text.rbegin(), text.rend());
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
                // Each text is counted four ways, forward and backward, with and without M, all
                // with Q.
                for (bool multiple : {false, true}) {
                    const auto n32 = static_cast<std::int32_t>(n);
                    ASSERT_EQ(lix::CountWords(bytes, n32, countOptions(table, multiple, true, false)),
                              naiveQuotedCount(text, table.data(), multiple))
                        << '"' << text << "\" m " << multiple;
                    ASSERT_EQ(lix::CountWords(bytes, n32, countOptions(table, multiple, true, true)),
                              naiveQuotedCount(reversed, table.data(), multiple))
                        << '"' << text << "\" backward, m " << multiple;
                }
            }
        }
    }
}

// Run counting eight different ways round the four-byte steps.
TEST(WordScan, RunCountAgreesWithSplitter) {
    // CountWordRuns must give the splitter's count, and CountWords with M and no quotes one more
    // than the number of delimiter bytes: "a,,b" has two delimiters and three words.
    std::mt19937_64 rng(3);
    const lix::DelimiterTable table = tableOf(" ,");
    for (std::size_t n : Sizes) {
        for (int trial = 0; trial < 20; ++trial) {
            // Odd trials use "a ,", where runs of both delimiters are common; even trials use "ab
            // ".
            const std::string text = randomText(rng, n, trial % 2 ? "a ," : "ab ");
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
            const auto n32 = static_cast<std::int32_t>(n);
            ASSERT_EQ(lix::CountWordRuns(bytes, n32, table.data()),
                      static_cast<std::int64_t>(splitWords(text, table.data()).size()));
            std::int64_t delimiters = 0;
            for (char c : text) delimiters += table[static_cast<std::uint8_t>(c)];
            ASSERT_EQ(lix::CountWords(bytes, n32, countOptions(table, true, false, false)), delimiters + 1);
        }
    }
}

}  // namespace
