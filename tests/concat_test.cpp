// The CAT family and CATQ, called through the FunctionTable of the real
// module loaded by the substitute host.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "lix_runner.h"
#include "test_support.h"

namespace {

using lixtest::catalogNumbers;

using hostsim::CallResult;
using hostsim::CallSite;
using hostsim::IssuedMessage;
using hostsim::ResultSpec;
using hostsim::Value;

using lixtest::N;
using lixtest::T;

// A target of the call forms: text s in a field of maxLength bytes.
Value field(std::string_view s, std::int64_t maxLength) {
    Value v = Value::text(s);
    v.maxLength = maxLength;
    return v;
}

// A growable target: text s, `allocated` bytes at its data, maxLength bytes at most.
Value growable(std::string_view s, std::int64_t maxLength, std::int64_t allocated) {
    Value v = field(s, maxLength);
    v.allocated = allocated;
    return v;
}

// A target without storage: its data pointer is null.
Value noStorage(std::int64_t maxLength, std::int64_t allocated = -1) {
    Value v = field("", maxLength);
    v.nullData = true;
    v.allocated = allocated;
    return v;
}

ResultSpec fixedResult(std::int64_t maxLength) {
    ResultSpec resultSpec;
    resultSpec.maxLength = maxLength;
    resultSpec.growable = false;
    return resultSpec;
}

// The inserts of a cut warning: name, total, capacity.
std::vector<hostsim::Insert> warning(std::string name, std::int64_t total, std::int64_t capacity) {
    return {std::move(name), total, capacity};
}

class Concat : public lixtest::ModuleHost {
protected:
    using ModuleHost::call;
    CallResult call(std::string_view name, const std::vector<Value>& args, const ResultSpec& result) {
        return call(name, args, nullptr, result);
    }
    CallResult callForm(std::string_view name, const std::vector<Value>& args) {
        CallSite site;
        site.form = lix::Form::Call;
        return call(name, args, &site);
    }
};

// ----------------------------------------------------------- function form

TEST_F(Concat, MembersTrimAndSeparate) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::string expected;
    };
    const Case cases[] = {
        {"CAT", {T("ab "), T("c")}, "ab c"},
        {"CATT", {T("ab "), T("c")}, "abc"},
        {"CATS", {T(" a "), T("b")}, "ab"},
        {"CATB", {T(" a "), T("b")}, "a b"},
        {"CATC", {T(" a "), T("b")}, "a, b"},
        {"CATX", {T("-"), T("a"), T(" "), T("b")}, "a-b"},
        {"CATM", {T("-"), T("a"), T(" "), T("b")}, "a--b"},
        {"CATX", {T(", "), T("a"), T("b")}, "a, b"},          // the separator keeps its blank
        {"CATX", {T("-"), T(" "), T("a")}, "a"},              // no separator before the first output
        {"CATM", {T("-"), T(""), T("a")}, "-a"},              // ... but CATM writes it
        {"CATB", {T(""), T("a"), T(""), T("b")}, "a b"},
        {"CAT", {T(" a"), T(" "), T("b ")}, " a b "},         // CAT trims nothing
        {"CAT", {}, ""},
        {"CATX", {T("-")}, ""},
        {"CATX", {N(1), T("a"), T("b")}, "a1b"},              // a numeric separator is formatted
    };
    for (const Case& c : cases) {
        const CallResult r = call(c.name, c.args);
        EXPECT_EQ(r.status, lix::StatusOk) << c.name << " -> " << c.expected;
        EXPECT_EQ(r.text.value_or("<none>"), c.expected) << c.name;
        EXPECT_TRUE(r.marks.empty()) << c.name;
        EXPECT_TRUE(r.messages.empty()) << c.name;
    }
}

TEST_F(Concat, NumericPiecesLoseTheirLeadingBlanks) {
    EXPECT_EQ(call("CATS", {N(3)}).text, "3");
    EXPECT_EQ(call("CAT", {T("x"), N(3), T("y")}).text, "x3y");
    EXPECT_EQ(call("CAT", {N(0)}).text, "0");  // a 32-wide field
    for (const Value& v : {N(1e11), N(-2.5e-7), N(12345.678), Value::missing()}) {
        const CallResult r = call("CAT", {v});
        ASSERT_EQ(r.status, lix::StatusOk);
        ASSERT_TRUE(r.text.has_value());
        EXPECT_FALSE(r.text->empty());
        EXPECT_NE(r.text->front(), ' ') << '"' << *r.text << '"';
        EXPECT_LE(r.text->size(), 32u);
    }
    EXPECT_EQ(call("CAT", {N(1e11)}).text, "100000000000");
    EXPECT_EQ(call("CAT", {Value::missing()}).text, ".");  // the formatter's text for it
}

// The field is 12 wide for 1e-4 <= |x| <= 1e10 and 32 wide otherwise; the
// formatter writes plain notation whenever it fits its field.
TEST_F(Concat, NumericPiecesInTheirFields) {
    struct Case {
        double x;
        const char* expected;
    };
    const Case cases[] = {
        {0.0001, "0.0001"},                          // 12 wide
        {0.00009999, "0.00009999"},                  // 32 wide
        {0.00001, "0.00001"},
        {0.00006103515625, "0.00006103515625"},
        {-0.00006103515625, "-0.00006103515625"},
        {0.000123456789012, "1.2345679E-4"},         // 12 wide: E keeps more digits
        {0.0000123456789012, "0.0000123456789012"},  // 32 wide
        {1e10, "10000000000"},
        {-1e10, "-10000000000"},                     // the sign fills the 12th place
        {9876543210.123, "9876543210.1"},
        {-9876543210.123, "-9876543210"},
        {12345678901.5, "12345678901.5"},            // 32 wide
        {1e31, "10000000000000000000000000000000"},
        {-1e31, "-1E31"},
        {1e-30, "0.000000000000000000000000000001"},
        {-1e-30, "-1E-30"},
    };
    for (const Case& c : cases) {
        const CallResult r = call("CATS", {N(c.x)});
        EXPECT_EQ(r.status, lix::StatusOk) << c.expected;
        EXPECT_EQ(r.text.value_or("<none>"), c.expected);
    }
}

// Numeric pieces of the 32-wide field can be longer than the 12 bytes a
// numeric argument usually counts for; the result is sized for them.
TEST_F(Concat, LongNumericPiecesAreNeverCutWhenTheyFit) {
    std::vector<Value> args(80, N(1.2345678901234e15));
    const CallResult one = call("CAT", {args.front()});
    ASSERT_GT(one.text->size(), 12u);
    const CallResult r = call("CAT", args);
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.text->size(), 80 * one.text->size());
    EXPECT_TRUE(r.messages.empty());
}

TEST_F(Concat, GrowsAGrowableResultInOneStep) {
    ResultSpec resultSpec;
    resultSpec.maxLength = 5000;
    const std::string piece(1500, 'a');
    const CallResult r = call("CATS", {T(piece), T(piece)}, resultSpec);
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.text, piece + piece);
    EXPECT_EQ(r.resultAllocated, 3072);
}

TEST_F(Concat, FailedGrowthWritesNothing) {
    host.failAllocation(1);
    const CallResult r = call("CATS", {T("a"), T("b")});
    EXPECT_EQ(r.status, lix::StatusNoMemory);
    EXPECT_TRUE(r.messages.empty());
}

// ---------------------------------------------------------------- truncation

TEST_F(Concat, TruncationWritesWhatFitsAndMarksTheFirstCutArgument) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        std::int64_t capacity;
        std::string expected;
        std::vector<int> marks;
        std::int64_t total;
    };
    const Case cases[] = {
        {"CAT", {T("abc"), T("defg")}, 5, "abcde", {1}, 7},
        {"CAT", {T("abc"), T("de"), T("f")}, 3, "abc", {1}, 6},     // only the first cut piece
        {"CATC", {T("a"), T("b")}, 2, "a", {1}, 4},                  // no separator in part
        {"CATX", {T("--"), T("ab"), T("c")}, 3, "ab", {2}, 5},
        {"CATM", {T("-"), T("ab"), T("")}, 2, "ab", {}, 3},          // a separator marks nothing
        {"CAT", {T("ab"), N(3)}, 2, "ab", {1}, 3},
        {"CAT", {T("ab")}, 0, "", {0}, 2},
    };
    for (const Case& c : cases) {
        const CallResult r = call(c.name, c.args, fixedResult(c.capacity));
        EXPECT_EQ(r.status, lix::StatusInvalidArgument) << c.name;
        EXPECT_EQ(r.text.value_or("<none>"), c.expected) << c.name;
        EXPECT_EQ(r.resultLength, static_cast<std::int64_t>(c.expected.size())) << c.name;
        EXPECT_EQ(r.marks, c.marks) << c.name;
        ASSERT_EQ(catalogNumbers(r), std::vector<std::int64_t>{28}) << c.name;
        EXPECT_EQ(r.messages[0].inserts, warning(c.name, c.total, c.capacity)) << c.name;
    }
}

TEST_F(Concat, CapacityIsAllocatedForAGrowableResult) {
    ResultSpec resultSpec;
    resultSpec.maxLength = 4;
    const CallResult r = call("CATS", {T("ab"), T("cd"), T("e")}, resultSpec);
    EXPECT_EQ(r.text, "abcd");
    EXPECT_EQ(r.marks, std::vector<int>{2});
    ASSERT_EQ(catalogNumbers(r), std::vector<std::int64_t>{28});
    EXPECT_EQ(r.messages[0].inserts, warning("CATS", 5, 4));
}

// Five warnings per persisting site, the fifth followed by message 29;
// other sites warn on every call.
TEST_F(Concat, WarningsAreLimitedPerPersistingSite) {
    for (std::uint8_t kind : {std::uint8_t{'H'}, std::uint8_t{'X'}, std::uint8_t{'h'}, std::uint8_t{0x88}}) {
        CallSite site;
        site.kind = kind;
        for (int call = 1; call <= 7; ++call) {
            const CallResult r = host.call("CATT", {T("abc"), T("d")}, &site, fixedResult(2));
            EXPECT_EQ(r.status, lix::StatusInvalidArgument);
            EXPECT_EQ(r.text, "ab");
            EXPECT_EQ(r.marks, std::vector<int>{0});
            const std::vector<std::int64_t> expected =
                call < 5 ? std::vector<std::int64_t>{28}
                         : call == 5 ? std::vector<std::int64_t>{28, 29} : std::vector<std::int64_t>{};
            ASSERT_EQ(catalogNumbers(r), expected) << "kind " << int{kind} << " call " << call;
            if (call == 5) {
                EXPECT_EQ(r.messages[1].inserts, std::vector<hostsim::Insert>{std::string("CATT")});
            }
        }
    }
    CallSite plain;
    plain.kind = 'F';
    for (int call = 1; call <= 7; ++call) {
        const CallResult r = host.call("CATT", {T("abc")}, &plain, fixedResult(2));
        EXPECT_EQ(catalogNumbers(r), std::vector<std::int64_t>{28});
    }
}

// ------------------------------------------------------------------ call form

TEST_F(Concat, CallFormAppendsToTheTarget) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        int target;
        std::string expected;  // the target's text up to its length
    };
    const Case cases[] = {
        {"CATS", {field("  xy  ", 10), T("z")}, 0, "xyz   "},   // length stays 6
        {"CATT", {field("  xy", 10), T("z ")}, 0, "  xyz"},     // CATT keeps leading blanks
        {"CATB", {field(" x ", 10), T("y")}, 0, "x y"},
        {"CATC", {field("x", 10), T(" "), T("y")}, 0, "x, y"},
        {"CATM", {T("-"), field("", 10), T("a")}, 1, "-a"},     // separator first
        {"CATX", {T("-"), field("", 10), T("a")}, 1, "a"},
        {"CATX", {T("-"), field("a", 10), T("b"), N(3)}, 1, "a-b-3"},
        {"CATS", {field("      ", 10), T("a"), T("b")}, 0, "ab    "},
    };
    for (const Case& c : cases) {
        const CallResult r = callForm(c.name, c.args);
        EXPECT_EQ(r.status, lix::StatusOk) << c.name;
        ASSERT_GT(r.arguments.size(), static_cast<std::size_t>(c.target));
        EXPECT_EQ(r.arguments[static_cast<std::size_t>(c.target)].bytes, c.expected) << c.name;
        EXPECT_TRUE(r.messages.empty()) << c.name;
    }
}

// The host may pass a null result pointer in the call form: the target is the result.
TEST_F(Concat, CallFormWithoutAResultPointer) {
    CallSite site;
    site.form = lix::Form::Call;
    ResultSpec resultSpec;
    resultSpec.nullResult = true;
    const CallResult r = host.call("CATX", {T("-"), field(" a ", 10), T("b")}, &site, resultSpec);
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.arguments[1].bytes, "a-b");
}

// Only a result pointer lets the call form grow its target: without one the
// host may hold pointers into the target's storage, so the target is filled
// as far as its room goes and a cut is reported as in any call form.
TEST_F(Concat, CallFormGrowsTheTargetOnlyThroughTheResultPointer) {
    struct Case {
        const char* name;
        std::vector<Value> args;
        int target;
        bool nullResult;
        std::uint32_t status;
        std::string expected;  // the target's text up to its length
        std::int64_t allocated;  // the target's afterwards
        std::vector<int> marks;
        std::int64_t total;      // of the warning, when there is one
    };
    const Case cases[] = {
        {"CATS", {growable("ab", 100, 4), T("cdef")}, 0, true, lix::StatusInvalidArgument, "abcd", 4, {1}, 6},
        {"CATS", {growable("ab", 100, 4), T("cdef")}, 0, false, lix::StatusOk, "abcdef", 100, {}, 0},
        {"CATS", {growable("ab", 2000, 4), T("cdef")}, 0, false, lix::StatusOk, "abcdef", 1024, {}, 0},
        {"CATS", {growable("ab", 100, 6), T("cdef")}, 0, true, lix::StatusOk, "abcdef", 6, {}, 0},
        {"CATS", {growable(" ab", 100, 3), T("c")}, 0, true, lix::StatusOk, "abc", 3, {}, 0},
        {"CATT", {growable("  xy", 100, 5), T("zw")}, 0, true, lix::StatusInvalidArgument, "  xyz", 5, {1}, 6},
        {"CATX", {T("-"), growable("a", 50, 3), T("bc")}, 1, true, lix::StatusInvalidArgument, "a-b", 3, {2}, 4},
        {"CATX", {T("-"), growable("a", 50, 2), T("bc")}, 1, true, lix::StatusInvalidArgument, "a-", 2, {2}, 4},
        {"CATM", {T("--"), growable("", 50, 1), T("a")}, 1, true, lix::StatusInvalidArgument, "", 1, {2}, 3},
        {"CATB", {growable("", 10, 0), T("a")}, 0, true, lix::StatusInvalidArgument, "", 0, {1}, 1},
        {"CATB", {growable("", 10, 0), T("a")}, 0, false, lix::StatusOk, "a", 10, {}, 0},
        {"CATC", {field("abc", 4), T("de")}, 0, true, lix::StatusInvalidArgument, "abc", -1, {1}, 7},
    };
    for (const Case& c : cases) {
        const auto row = &c - cases;
        CallSite site;
        site.form = lix::Form::Call;
        ResultSpec resultSpec;
        resultSpec.nullResult = c.nullResult;
        const CallResult r = host.call(c.name, c.args, &site, resultSpec);
        EXPECT_EQ(r.status, c.status) << "row " << row;
        const Value& target = r.arguments[static_cast<std::size_t>(c.target)];
        EXPECT_EQ(target.bytes, c.expected) << "row " << row;
        EXPECT_EQ(target.allocated, c.allocated) << "row " << row;
        EXPECT_EQ(r.marks, c.marks) << "row " << row;
        if (c.status == lix::StatusOk) {
            EXPECT_TRUE(r.messages.empty()) << "row " << row;
        } else {
            const std::int64_t capacity = c.allocated >= 0 ? c.allocated : 4;
            ASSERT_EQ(catalogNumbers(r), std::vector<std::int64_t>{27}) << "row " << row;
            EXPECT_EQ(r.messages[0].inserts, warning(c.name, c.total, capacity)) << "row " << row;
        }
    }
}

// A target or result that claims room but has no storage behind it is refused
// before anything is read or written; only the call form's target is at fault.
TEST_F(Concat, ResultsWithoutStorageAreRefused) {
    struct Case {
        const char* name;
        std::uint8_t form;
        std::vector<Value> args;
        ResultSpec result;
        std::vector<int> marks;
    };
    ResultSpec nullResult;
    nullResult.nullResult = true;
    ResultSpec fixedNoData = fixedResult(5);
    fixedNoData.nullData = true;
    ResultSpec growableNoData;
    growableNoData.maxLength = 5;
    growableNoData.initialAllocated = 5;
    growableNoData.nullData = true;
    const Case cases[] = {
        {"CATS", lix::Form::Call, {noStorage(10), T("a")}, nullResult, {0}},
        {"CATS", lix::Form::Call, {noStorage(10), T("a")}, ResultSpec{}, {0}},
        {"CATX", lix::Form::Call, {T("-"), noStorage(10, 4), T("a")}, nullResult, {1}},
        {"CAT", lix::Form::Function, {T("a")}, nullResult, {}},
        {"CATS", lix::Form::Function, {T("a")}, nullResult, {}},
        {"CATS", 3, {T("a")}, nullResult, {}},
        {"CATT", lix::Form::Function, {T("a")}, fixedNoData, {}},
        {"CAT", lix::Form::Function, {}, fixedNoData, {}},
        {"CATB", lix::Form::Function, {T("a")}, growableNoData, {}},
    };
    for (const Case& c : cases) {
        const auto row = &c - cases;
        CallSite site;
        site.form = c.form;
        const CallResult r = host.call(c.name, c.args, &site, c.result);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument) << "row " << row;
        EXPECT_EQ(r.marks, c.marks) << "row " << row;
        EXPECT_TRUE(r.messages.empty()) << "row " << row;
    }

    // Without room there is nothing to refuse: an empty growable target
    // without a block takes nothing and reports the cut.
    CallSite site;
    site.form = lix::Form::Call;
    const CallResult cut = host.call("CATS", {noStorage(10, 0), T("ab")}, &site, nullResult);
    EXPECT_EQ(cut.status, lix::StatusInvalidArgument);
    EXPECT_EQ(cut.marks, std::vector<int>{1});
    ASSERT_EQ(catalogNumbers(cut), std::vector<std::int64_t>{27});
    EXPECT_EQ(cut.messages[0].inserts, warning("CATS", 2, 0));
    // ... and given the result pointer, it is grown like any growable target.
    const CallResult grown = host.call("CATS", {noStorage(10, 0), T("ab")}, &site);
    EXPECT_EQ(grown.status, lix::StatusOk);
    EXPECT_EQ(grown.arguments[0].bytes, "ab");
}

TEST_F(Concat, CallFormWarnsWithMessage27) {
    const CallResult r = callForm("CATX", {T("-"), field("abc", 4), T("de")});
    EXPECT_EQ(r.status, lix::StatusInvalidArgument);
    EXPECT_EQ(r.arguments[1].bytes, "abc-");
    EXPECT_EQ(r.marks, std::vector<int>{2});
    ASSERT_EQ(catalogNumbers(r), std::vector<std::int64_t>{27});
    EXPECT_EQ(r.messages[0].inserts, warning("CATX", 6, 4));
}

TEST_F(Concat, CallFormNeedsACharacterTarget) {
    const CallResult numeric = callForm("CATS", {N(3), T("a")});
    EXPECT_EQ(numeric.status, lix::StatusInvalidArgument);
    EXPECT_EQ(numeric.marks, std::vector<int>{0});
    const CallResult none = callForm("CATX", {T("-")});
    EXPECT_EQ(none.status, lix::StatusOk);
    EXPECT_TRUE(none.marks.empty());
}

TEST_F(Concat, CatHasNoCallForm) {
    const CallResult r = callForm("CAT", {field("a", 5), T("b")});
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.text, "ab");
    EXPECT_EQ(r.arguments[0].bytes, "a");
}

// ----------------------------------------------------------------------- CATQ

TEST_F(Concat, CatqQuotesWhereAnItemWouldBeAmbiguous) {
    struct Case {
        std::vector<Value> args;  // modifiers first
        std::string expected;
    };
    const Case cases[] = {
        {{T(""), T("a b"), T("c")}, "\"a b\" c"},
        {{T("1"), T("a b"), T("c")}, "'a b' c"},
        {{T("'"), T("a b"), T("c")}, "'a b' c"},
        {{T("1 2"), T("a b")}, "\"a b\""},                      // the later quote modifier wins
        {{T("C"), T("x,y"), T("z")}, "\"x,y\",z"},
        {{T("c"), T("x,y"), T("z")}, "\"x,y\",z"},               // lower case acts as upper
        {{T("H"), T("a"), T("b\tc")}, "a\t\"b\tc\""},
        {{T("CH"), T("a,b"), T("c")}, "a,b\tc"},                 // a later H replaces C
        {{T("N"), T("2abc"), T("abc")}, "\"2abc\"n abc"},
        {{T("N"), T("a-b")}, "\"a-b\"n"},
        {{T("NA"), T("abc")}, "\"abc\"n"},
        {{T("QA"), T("a\"b")}, "'a\"b'"},                        // cost 0 against 1
        {{T("A"), T("it's 100%")}, "'it''s 100%'"},              // a percent sign forces single marks
        {{T("A"), T("R&D's")}, "'R&D''s'"},
        {{T("A"), T("it's")}, "\"it's\""},
        {{T("Q"), T("it's")}, "\"it's\""},
        {{T(""), T("it's")}, "it's"},
        {{T("A2"), T("say \"hi\"")}, "\"say \"\"hi\"\"\""},      // the chosen mark is doubled
        {{T("X"), T("a\x01")}, "'6101'x"},
        {{T("X2"), T("\x01")}, "\"01\"x"},
        {{T("XA"), T("ab")}, "'6162'x"},
        {{T("X"), T("ab")}, "ab"},
        {{T("M"), T("a"), T(""), T("b")}, "a  b"},
        {{T(""), T("a"), T(""), T("b")}, "a b"},
        {{T("B"), T("a"), T("b")}, "a b"},
        {{T("CB"), T(" a"), T("b")}, "\" a\",b"},
        {{T("C"), T(" a"), T("b")}, " a,b"},
        {{T("S"), T("  a  "), T("b")}, "a b"},
        {{T("T"), T("a  "), T("b")}, "a b"},
        {{T(""), T("a  "), T("b")}, "\"a  \" b"},
        {{T(""), N(3), T("x")}, "3 x"},
        {{T("A"), N(3)}, "\"3\""},
        {{T("TD"), T(" , "), T("a"), T("b,c")}, "a ,\"b,c\""},   // output " ,", search ","
        {{T("DT"), T(" , "), T("a"), T("b,c")}, "a , \"b,c\""},  // output " , ", search ","
        {{T("SD"), T(" , "), T("a"), T("b,c")}, "a,\"b,c\""},
        {{T("D"), T("ab"), T("xaby"), T("a")}, "\"xaby\"aba"},   // a two-byte delimiter is searched whole
        {{T("CD"), T("   "), T("a,b"), T("c d")}, "\"a,b\"   c d"},  // all blanks: searched as ','
        {{T("D"), T(""), T("a b"), T("c")}, "a bc"},             // an empty delimiter never occurs
        {{T("DD"), T("-"), T("a"), T("b")}, "a-b"},              // D takes one argument only
        {{T("D"), N(3), T("a"), T("b")}, "a3b"},                 // a numeric delimiter outlives its modifier
        {{T("D"), N(3), T("a"), N(5), T("b")}, "a353b"},
        {{T("D"), N(12345), T("a"), N(7), T("b")}, "a12345712345b"},
        {{T("D"), N(1), T("21"), T("b")}, "\"21\"1b"},          // and is searched for in items
        {{T("D")}, ""},
        {{T("")}, ""},
    };
    for (const Case& c : cases) {
        const CallResult r = call("CATQ", c.args);
        EXPECT_EQ(r.status, lix::StatusOk) << c.args[0].bytes << " -> " << c.expected;
        EXPECT_EQ(r.text.value_or("<none>"), c.expected) << c.args[0].bytes;
        EXPECT_TRUE(r.messages.empty()) << c.args[0].bytes;
    }
}

TEST_F(Concat, CatqReportsUnknownModifiersAndGoesOn) {
    const CallResult r = call("CATQ", {T("zCz"), T("a"), T("b")});
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.text, "a,b");
    ASSERT_EQ(catalogNumbers(r), (std::vector<std::int64_t>{6, 6}));
    EXPECT_EQ(r.messages[0].inserts, (std::vector<hostsim::Insert>{std::string("CATQ"), std::int64_t{'Z'}}));
}

TEST_F(Concat, CatqCutsPlainItemsAndDropsQuotedOnes) {
    struct Case {
        std::vector<Value> args;
        std::int64_t capacity;
        std::string expected;
        std::vector<int> marks;
        std::int64_t total;
    };
    const Case cases[] = {
        {{T(""), T("ab"), T("c d")}, 5, "ab ", {2}, 8},
        {{T(""), T("abcd")}, 3, "abc", {1}, 4},
        {{T(""), T("ab"), T("cd"), T("e f")}, 4, "ab c", {2}, 11},
        {{T("X"), T("\x01\x02")}, 6, "", {1}, 7},
    };
    for (const Case& c : cases) {
        const CallResult r = call("CATQ", c.args, fixedResult(c.capacity));
        EXPECT_EQ(r.status, lix::StatusInvalidArgument) << c.expected;
        EXPECT_EQ(r.text.value_or("<none>"), c.expected);
        EXPECT_EQ(r.marks, c.marks) << c.expected;
        ASSERT_EQ(catalogNumbers(r), std::vector<std::int64_t>{28}) << c.expected;
        EXPECT_EQ(r.messages[0].inserts, warning("CATQ", c.total, c.capacity)) << c.expected;
    }
}

TEST_F(Concat, CatqWithoutResultStorageIsRefused) {
    ResultSpec none;
    none.nullResult = true;
    EXPECT_EQ(call("CATQ", {T(""), T("a")}, none).status, lix::StatusInvalidArgument);
    ResultSpec noData = fixedResult(5);
    noData.nullData = true;
    const CallResult r = call("CATQ", {T("D"), N(3), T("a"), T("b")}, noData);
    EXPECT_EQ(r.status, lix::StatusInvalidArgument);
    EXPECT_EQ(r.resultLength, 0);
    EXPECT_TRUE(r.messages.empty());
}

// ------------------------------------------------------------- through lix

TEST(ConcatThroughLix, CatxFromTheCommandLine) {
    lixtest::LixRunOptions quiet;
    quiet.keepErrors = false;
    const std::string out = lixtest::RunLix("eval --json \"CATX('-', 'a', ' ', 'b')\"", quiet).output;
    EXPECT_NE(out.find("\"result\":\"a-b\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"status\":0"), std::string::npos) << out;
}

}  // namespace
