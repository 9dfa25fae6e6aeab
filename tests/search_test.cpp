// FIND, FINDC, COUNTC and the name-class searches through the loaded module
// and the substitute host (an ISO-8859-1 session).
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "test_support.h"

namespace {

using lixtest::Case;
using lixtest::N;
using lixtest::show;
using lixtest::T;

using hostsim::CallResult;
using hostsim::CallSite;
using hostsim::Host;
using hostsim::IssuedMessage;
using hostsim::Value;

class Search : public lixtest::ModuleHost {
protected:
    void expectMissingResult(const char* function, const std::vector<Value>& args) {
        const CallResult r = call(function, args);
        EXPECT_EQ(r.status, lix::StatusMissingResult) << function << " " << show(args);
        ASSERT_TRUE(r.number.has_value());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*r.number), lix::MissingValueBits);
    }
    void expectUnknownModifier(const char* function, const std::vector<Value>& args, char letter,
                               double expected) {
        const CallResult r = call(function, args);
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_EQ(r.number.value_or(-1), expected) << function << " " << show(args);
        ASSERT_EQ(r.messages.size(), 1u) << function << " " << show(args);
        const IssuedMessage& m = r.messages[0];
        EXPECT_EQ(m.kind, IssuedMessage::Kind::Catalog);
        EXPECT_EQ(m.catalog, 744);
        EXPECT_EQ(m.number, 6);
        ASSERT_EQ(m.inserts.size(), 2u);
        EXPECT_EQ(std::get<std::string>(m.inserts[0]), function);
        EXPECT_EQ(std::get<std::int64_t>(m.inserts[1]), letter);
    }
};

// ------------------------------------------------------------------- FIND

TEST_F(Search, Find) {
    expectResults("FIND", {
        {{T("This is"), T("is")}, 3},
        {{T("This is"), T("is"), N(4)}, 6},
        {{T("This is"), T("is"), N(-4)}, 3},   // rightmost hit within the first four bytes
        {{T("This is"), T("is"), N(-2)}, 0},
        {{T("This is"), T("is"), N(-7)}, 6},
        {{T("This is"), T("is"), N(-100)}, 6},
        {{T("This is"), T("is"), N(0.5)}, 3},  // as start 1
        {{T("This is"), T("is"), N(0)}, 0},
        {{T("This is"), T("is"), N(8)}, 0},
        {{T("This is"), T("is"), N(6)}, 6},
        {{T("This is"), T("is"), N(6.9)}, 6},
        {{T("abc"), T("B"), T("i")}, 2},
        {{T("abc"), T("B")}, 0},
        {{T("abc"), T("c  ")}, 0},
        {{T("abc"), T("c  "), T("t")}, 3},
        {{T("ab  ab  "), T("ab"), N(-8), T("T")}, 5},
        {{T("abc  "), T("c "), T("t")}, 3},     // the region's blanks go too
        {{T("abc"), T("B"), N(1), T("i")}, 2},  // either order
        {{T("abc"), T("B"), T("i"), N(1)}, 2},
        {{T("abc"), T("B"), T("i"), N(3)}, 0},
        {{T("aaaa"), T("aa")}, 1},              // overlapping: first start
        {{T("aaaa"), T("aa"), N(-4)}, 3},       // last start
        {{T("abc"), T("")}, 0},
        {{T("abc"), T("   "), T("t")}, 0},
        {{T(""), T("a")}, 0},
        {{T("ab"), T("abc")}, 0},
        {{T("x\xE9y"), T("\xC9"), T("i")}, 2},
        {{T("abcabc"), T("ABC"), N(-5), T("I")}, 1},
        {{T("abc"), T("c"), Value::absent()}, 3},
    });
    expectMissingResult("FIND", {T("This is"), T("is"), Value::missing()});
    expectMissingResult("FIND", {T("This is"), T("is"), T("i"), Value::missing()});
    expectUnknownModifier("FIND", {T("abc"), T("c"), T("q")}, 'Q', 3);
    // Unknown letters are reported also when the start lies beyond the string.
    expectUnknownModifier("FIND", {T("abc"), T("c"), N(9), T("x")}, 'X', 0);
}

TEST_F(Search, FindOptionalArgumentsOfOneKind) {
    for (const std::vector<Value>& args : {std::vector<Value>{T("abc"), T("b"), N(1), N(2)},
                                           std::vector<Value>{T("abc"), T("b"), T("i"), T("t")}}) {
        for (const char* function : {"FIND", "FINDC"}) {
            const CallResult r = call(function, args);
            EXPECT_EQ(r.status, lix::StatusInvalidArgument) << function;
            EXPECT_EQ(r.marks, std::vector<int>{3}) << function;
            EXPECT_FALSE(r.number.has_value());
        }
    }
}

// Long texts: every needle length, hits at the far end.
TEST_F(Search, FindInLongText) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "lorem ipsum dolor sit amet ";
    for (std::size_t n : {1u, 2u, 3u, 8u, 16u, 64u, 300u}) {
        std::string needle(n, 'q');
        needle[0] = 'x';
        const std::string hay = text + needle + "tail";
        expectResults("FIND", {{{T(hay), T(needle)}, static_cast<double>(text.size() + 1)},
                               {{T(hay), T(needle), N(-static_cast<double>(hay.size()))}, static_cast<double>(text.size() + 1)},
                               {{T(text), T(needle)}, 0}});
    }
}

// ------------------------------------------------------------------ FINDC

TEST_F(Search, FindC) {
    expectResults("FINDC", {
        {{T("a;b,c"), T(",;")}, 2},
        {{T("a;b,c"), T(",;"), T("b")}, 4},
        {{T("a;b,c"), T(",;"), T("k")}, 1},
        {{T("a;b,c"), T(",;"), T("V")}, 1},
        {{T("ab3c"), T(""), T("d")}, 3},
        {{T("ab3c"), T(""), T("x")}, 1},        // X adds the hexadecimal digits
        {{T("ab3c"), T(""), T("")}, 0},
        {{T("a;b,c"), T(",;"), N(3)}, 4},
        {{T("a;b,c"), T(",;"), N(-3)}, 2},
        {{T("a;b,c"), T(",;"), N(-100)}, 4},
        {{T("a;b,c"), T(",;"), N(0)}, 0},
        {{T("a;b,c"), T(",;"), N(6)}, 0},
        {{T("a;b;c"), T(";"), T("b"), N(1)}, 4},  // B searches its region backward
        {{T("a;b;c"), T(";"), N(3), T("b")}, 4},
        {{T("ABC"), T("b"), T("i")}, 2},
        {{T("ABC"), T("b"), T(" ")}, 0},
        {{T("x\xC9y"), T("\xE9"), T("i")}, 2},
        {{T("abc  "), T(" "), T("")}, 4},
        {{T("abc  "), T(" "), T("t")}, 0},       // list and region lose their blanks
        {{T("ab c  "), T(" x"), T("t")}, 3},     // only trailing blanks of the list go
        {{T("ab c  "), T("x "), T("t")}, 0},
        {{T("aaab"), T("a"), T("k")}, 4},
        {{T("aaa"), T("a"), T("k")}, 0},
        {{T("abc"), T("c"), Value::absent()}, 3},
    });
    expectMissingResult("FINDC", {T("abc"), T("c"), Value::missing()});
    expectUnknownModifier("FINDC", {T("ab3c"), T(""), T("q")}, 'Q', 0);
    expectUnknownModifier("FINDC", {T("ab3c"), T("3"), T("e")}, 'E', 3);
}

TEST_F(Search, FindCTwoArguments) {
    std::string longText(150, 'a');
    longText[120] = 'z';
    expectResults("FINDC", {
        {{T("abc"), T("c")}, 3},
        {{T("abc"), T("")}, 0},
        {{T(""), T("a")}, 0},
        {{Value::absent(), T("a")}, 0},
        {{T("abc"), Value::absent()}, 0},
        {{T("abc"), T("xb")}, 2},
        {{T(longText), T("z")}, 121},
        {{T(longText), T("")}, 0},
        {{T(longText), T("yz")}, 121},
    });
}

// One string holding a member of every class; each letter picks its own.
// Bytes: 1 digit, blank, comma, a, B, tab, 0x01, underscore, e-acute.
const std::string Classes = std::string("1 ,aB\t\x01_\xE9", 9);

TEST_F(Search, ClassLetters) {
    struct Letter { const char* modifiers; double findc; double countc; };
    const Letter letters[] = {
        {"a", 4, 3},  // letters: a B e-acute
        {"c", 6, 2},  // control: tab, 0x01
        {"d", 1, 1},
        {"f", 4, 3},  // A-Z, a-z, _
        {"g", 1, 6},  // letters, digits, punctuation
        {"h", 6, 1},
        {"l", 4, 2},
        {"n", 1, 4},  // 0-9, A-Z, a-z, _
        {"p", 3, 2},  // comma, underscore
        {"s", 2, 2},  // blank, tab
        {"u", 5, 1},
        {"w", 1, 7},  // as g, and the printing blank
        {"x", 1, 3},  // 1 a B
        {"dv", 2, 8},
        {"dk", 2, 1},  // COUNTC does not know K (reported below)
        {"bd", 1, 1},  // FINDC backward; COUNTC does not know B
        {"bL", 9, 2},
    };
    for (const Letter& l : letters) {
        const std::string m = l.modifiers;
        const bool countcUnknown = m.find_first_of("bk") != std::string::npos;
        {
            const CallResult r = call("FINDC", {T(Classes), T(""), T(m)});
            EXPECT_EQ(r.number.value_or(-1), l.findc) << "FINDC " << m;
            EXPECT_TRUE(r.messages.empty()) << "FINDC " << m;
        }
        {
            const CallResult r = call("COUNTC", {T(Classes), T(""), T(m)});
            EXPECT_EQ(r.number.value_or(-1), l.countc) << "COUNTC " << m;
            EXPECT_EQ(r.messages.size(), countcUnknown ? 1u : 0u) << "COUNTC " << m;
        }
    }
}

// FINDC's O cache: kept at persisting sites, ignored elsewhere.
TEST_F(Search, FindCCache) {
    CallSite site;
    site.kind = 'H';
    EXPECT_EQ(call("FINDC", {T("a;b,c"), T(";"), T("o")}, &site).number, 2);
    EXPECT_NE(site.siteState(), 0u);
    // Later calls keep the first set, whatever their lists say.
    EXPECT_EQ(call("FINDC", {T("a;b,c"), T(","), T("o")}, &site).number, 2);
    EXPECT_EQ(call("FINDC", {T("a;b;c"), T("x"), T("")}, &site).number, 2);
    // The modifier list is not read: no message for an unknown letter.
    const CallResult quiet = call("FINDC", {T("a;b;c"), T("x"), T("q")}, &site);
    EXPECT_TRUE(quiet.messages.empty());
    // A start of 0 or less still searches backward.
    EXPECT_EQ(call("FINDC", {T("a;b;c"), T("x"), N(-5)}, &site).number, 4);
    EXPECT_EQ(call("FINDC", {T("a;b;c"), T("x"), N(3)}, &site).number, 4);

    // The cached B and T flags.
    CallSite trimmed;
    trimmed.kind = 'X';
    EXPECT_EQ(call("FINDC", {T("ab c  "), T(" "), T("o")}, &trimmed).number, 3);
    CallSite backwardTrimmed;
    backwardTrimmed.kind = 0x88;
    EXPECT_EQ(call("FINDC", {T("a b  "), T("b "), T("otb")}, &backwardTrimmed).number, 3);
    // Two arguments at a site with a cached set: the cached set, not the list.
    EXPECT_EQ(call("FINDC", {T("b b  "), T("q")}, &backwardTrimmed).number, 3);
    EXPECT_EQ(call("FINDC", {T("x    "), T("q")}, &backwardTrimmed).number, 0);

    // Elsewhere O does nothing.
    for (std::uint8_t kind : {'F', 'x'}) {
        CallSite plain;
        plain.kind = kind;
        EXPECT_EQ(call("FINDC", {T("a;b,c"), T(";"), T("o")}, &plain).number, 2);
        EXPECT_EQ(plain.siteState(), 0u);
    }
    // Without O nothing is kept, even at a persisting site.
    CallSite noKeep;
    noKeep.kind = 'h';
    EXPECT_EQ(call("FINDC", {T("a;b,c"), T(";"), T("")}, &noKeep).number, 2);
    EXPECT_EQ(call("FINDC", {T("a;b,c"), T(","), T("")}, &noKeep).number, 4);
    EXPECT_EQ(noKeep.siteState(), 0u);
}

TEST_F(Search, CacheRefusedByThePool) {
    for (const char* function : {"FINDC", "COUNTC"}) {
        CallSite site;
        site.kind = 'H';
        host.failAllocation(1);
        const CallResult r = call(function, {T("abc"), T("b"), T("o")}, &site);
        host.clearAllocationFailures();
        EXPECT_EQ(r.status, lix::StatusNoMemory) << function;
        EXPECT_FALSE(r.number.has_value()) << function;
        EXPECT_EQ(site.siteState(), 0u) << function;
    }
}

// ----------------------------------------------------------------- COUNTC

TEST_F(Search, CountC) {
    std::string longMixed;
    for (int i = 0; i < 150; ++i) longMixed += "aAb";
    expectResults("COUNTC", {
        {{T("Mississippi"), T("s")}, 4},
        {{T("Mississippi"), T("S")}, 0},
        {{T("Mississippi"), T("S"), T("i")}, 4},
        {{T("Mississippi"), T("is")}, 8},
        {{T("a b c"), T(""), T("s")}, 2},
        {{T("a b c"), T(""), T("sv")}, 3},
        {{T("abc"), T(""), T("v")}, 3},
        {{T("abc  "), T(""), T("vt")}, 3},
        {{T("abc  "), T(""), T("v")}, 5},
        {{T("banana"), T("a"), T("v")}, 3},
        {{T("banana"), T("A"), T("iv")}, 3},
        {{T("abc  "), T(" "), T("t")}, 0},
        {{T("abc  "), T(" ")}, 2},
        {{T(""), T("a")}, 0},
        {{Value::absent(), T("a")}, 0},
        {{T("abc"), Value::absent()}, 0},
        {{T("abc"), Value::absent(), T("v")}, 3},
        {{T("abc1"), T(""), T("d")}, 1},
        {{T("abc1"), T("a"), T("d")}, 2},
        {{T(longMixed), T("a")}, 150},
        {{T(longMixed), T("a"), T("i")}, 300},
        {{T(longMixed), T("a"), T("v")}, 300},
        {{T(longMixed), T("ab"), T("v")}, 150},
        {{T(longMixed), T("")}, 0},
        {{T("x\xC9y\xE9"), T("\xE9"), T("i")}, 2},
    });
    expectUnknownModifier("COUNTC", {T("abc"), T("a"), T("b")}, 'B', 1);
    expectUnknownModifier("COUNTC", {T("abc"), T("a"), T("k")}, 'K', 1);
    expectUnknownModifier("COUNTC", {T("abc"), T("a"), T("e")}, 'E', 1);
}

TEST_F(Search, CountCCache) {
    CallSite site;
    site.kind = 'H';
    EXPECT_EQ(call("COUNTC", {T("banana"), T("a"), T("o")}, &site).number, 3);
    EXPECT_NE(site.siteState(), 0u);
    EXPECT_EQ(call("COUNTC", {T("banana"), T("n"), T("o")}, &site).number, 3);
    EXPECT_EQ(call("COUNTC", {T("aaaa"), T("n")}, &site).number, 4);
    EXPECT_EQ(call("COUNTC", {T(""), T("n")}, &site).number, 0);
    EXPECT_TRUE(call("COUNTC", {T("aaaa"), T("n"), T("q")}, &site).messages.empty());

    // The cached set is already inverted, and the T flag trims later strings.
    CallSite inverted;
    inverted.kind = 'X';
    EXPECT_EQ(call("COUNTC", {T("ab  "), T("a"), T("otv")}, &inverted).number, 1);
    EXPECT_EQ(call("COUNTC", {T("bb    "), T("q")}, &inverted).number, 2);

    CallSite plain;
    EXPECT_EQ(call("COUNTC", {T("banana"), T("a"), T("o")}, &plain).number, 3);
    EXPECT_EQ(call("COUNTC", {T("banana"), T("n"), T("o")}, &plain).number, 2);
    EXPECT_EQ(plain.siteState(), 0u);
}

// ------------------------------------------------------ name-class searches

TEST_F(Search, NameClassSearches) {
    expectResults("FindNameChar", {
        {{T("$$a1")}, 3},
        {{T("$$$")}, 0},
        {{T("")}, 0},
        {{T("$$a1"), N(4)}, 4},
        {{T("$$a1"), N(-2)}, 0},
        {{T("$$a1"), Value::missing()}, 3},
    });
    expectResults("FindNonNameChar", {
        {{T("ab_9-x")}, 5},
        {{T("a.b.c"), N(3)}, 4},
        {{T("a.b.c"), N(-3)}, 2},
        {{T("a.b.c"), N(-100)}, 4},
        {{T("a.b.c"), N(0)}, 0},
        {{T("a.b.c"), N(6)}, 0},
        {{T("a.b.c"), N(0.5)}, 4},
        {{T("a.b.c"), N(-0.5)}, 4},
        {{T("a.b.c"), N(5)}, 0},
        {{T("a.b.c"), N(-1)}, 0},
        {{T("a.b.c"), Value::missing()}, 2},
        {{T("")}, 0},
        {{T(""), N(-1)}, 0},
    });
    expectResults("FindNameStartChar", {
        {{T("9abc")}, 2},
        {{T("99_")}, 3},
        {{T("9\xE9")}, 0},  // only A-Z, a-z and _, whatever the host's tables say
        {{T("ab9"), N(-3)}, 2},
    });
    expectResults("FindNonNameStartChar", {
        {{T("_ab9")}, 4},
        {{T("\xE9")}, 1},
        {{T("ab9c"), N(-100)}, 3},
        {{T("abc")}, 0},
    });
}

}  // namespace

namespace {

// In a multibyte session the name-class searches ask the host: the position
// service for text in the session encoding, the character-kind service byte
// by byte otherwise. With one character per byte both agree with the
// single-byte answers. FIND, FINDC and COUNTC keep their byte-wise answers
// for text without multibyte characters.
using SearchMultibyteSession = lixtest::ModuleHost;

TEST_F(SearchMultibyteSession, AgreesWithSingleByteAnswers) {
    if (!LIX_WITH_ICU) GTEST_SKIP() << "a UTF-8 session needs a host built with ICU";
    Host& latin1 = host;
    hostsim::HostConfig config;
    config.encoding = hostsim::Encoding::Utf8;
    config.encodingKind = 1;  // not 20: text outside the session encoding goes byte by byte
    Host& utf8 = addHost(config);

    const char* classSearches[] = {"FindNameStartChar", "FindNameChar", "FindNonNameStartChar",
                                   "FindNonNameChar"};
    const std::string texts[] = {"a.b.c", "9_x-1", "$$a1", ""};
    for (const char* function : classSearches) {
        for (const std::string& text : texts) {
            for (double start : {1.0, 2.0, 3.0, -3.0, -100.0, 4.5}) {
                const double expected = call(latin1, function, {T(text), N(start)}).number.value_or(-1);
                // The position service gets the start truncated, untested: a
                // fraction beyond the end is the host's to judge.
                if (start <= static_cast<double>(text.size())) {
                    Value encoded = T(text);
                    encoded.encoded = true;
                    EXPECT_EQ(call(utf8, function, {encoded, N(start)}).number.value_or(-1), expected)
                        << function << " '" << text << "' " << start << " (position service)";
                }
                Value plain = T(text);
                plain.encoded = false;
                EXPECT_EQ(call(utf8, function, {plain, N(start)}).number.value_or(-1), expected)
                    << function << " '" << text << "' " << start << " (character kinds)";
            }
            EXPECT_EQ(call(utf8, function, {T(text), N(0)}).number, 0) << function;
            EXPECT_EQ(call(utf8, function, {T(text)}).number, call(latin1, function, {T(text)}).number);
        }
    }

    Value encoded = T("a;b,c");
    encoded.encoded = true;
    EXPECT_EQ(call(utf8, "FIND", {encoded, T(",c")}).number, 4);
    EXPECT_EQ(call(utf8, "FINDC", {encoded, T(",;"), T("b")}).number, 4);
    EXPECT_EQ(call(utf8, "COUNTC", {encoded, T(",;")}).number, 2);
}

}  // namespace
