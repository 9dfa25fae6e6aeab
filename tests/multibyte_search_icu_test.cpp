// FIND, FINDC, COUNTC and the name-class searches in UTF-8 sessions:
// positions and counts in characters, the character classes of the session
// encoding, and text that is not well-formed UTF-8.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "hostsim/utf8.h"
#include "test_support.h"

namespace {

using hostsim::CallResult;
using hostsim::Host;
using hostsim::IssuedMessage;
using hostsim::Value;

using lixtest::show;
using lixtest::utf8Session;

using lixtest::N;
using lixtest::T;
// A text without the session-encoding bit (kind 0x02 only).
Value Plain(const std::string& s) {
    Value v = Value::text(s);
    v.encoded = false;
    return v;
}

using Case = lixtest::FunctionCase;

class Multibyte : public lixtest::ModuleHost {
protected:
    Multibyte() : ModuleHost(utf8Session()) {}

    Host& latin1 = addHost();
    Host& counting = addHost(utf8Session(3));  // multibyte text found by counting characters
};

// The same calls over ASCII text answer alike in a single-byte and a UTF-8
// session: status, result, marks and messages.
TEST_F(Multibyte, AsciiTextGivesTheSingleByteAnswers) {
    const std::vector<std::pair<const char*, std::vector<Value>>> calls = {
        {"FIND", {T("This is"), T("is")}},
        {"FIND", {T("This is"), T("is"), N(4)}},
        {"FIND", {T("This is"), T("is"), N(-4)}},
        {"FIND", {T("This is"), T("is"), N(-2)}},
        {"FIND", {T("This is"), T("is"), N(0.5)}},
        {"FIND", {T("This is"), T("is"), N(99)}},
        {"FIND", {T("This is"), T("is"), Value::missing()}},
        {"FIND", {T("abc"), T("B"), T("i")}},
        {"FIND", {T("abc"), T("c  "), T("t")}},
        {"FIND", {T("abc"), T("c"), T("q")}},
        {"FIND", {T("abc"), T("b"), N(1), N(2)}},
        {"FINDC", {T("a;b,c"), T(",;")}},
        {"FINDC", {T("a;b,c"), T(",;"), T("b")}},
        {"FINDC", {T("a;b,c"), T(",;"), T("k")}},
        {"FINDC", {T("ab3c"), T(""), T("d")}},
        {"FINDC", {T("ab3c"), T(""), T("e")}},
        {"FINDC", {T("abab"), T("a"), N(-3)}},
        {"FINDC", {T("abc"), T("b"), T("i"), T("t")}},
        {"COUNTC", {T("Mississippi"), T("s")}},
        {"COUNTC", {T("Mississippi"), T("S"), T("i")}},
        {"COUNTC", {T("a b c"), T(""), T("sv")}},
        {"COUNTC", {T("abc  "), T(""), T("vt")}},
        {"COUNTC", {T("abc"), T("a"), T("b")}},
        {"FindNameChar", {T("$$a1")}},
        {"FindNonNameChar", {T("ab_9-x")}},
        {"FindNameStartChar", {T("9abc")}},
        {"FindNonNameStartChar", {T("_ab9")}},
        {"FindNonNameChar", {T("a.b.c"), N(3)}},
        {"FindNonNameChar", {T("a.b.c"), N(-3)}},
        {"FindNonNameChar", {T("a.b.c"), N(-100)}},
        {"FindNonNameChar", {T("a.b.c"), N(0)}},
        {"FindNonNameChar", {T("a.b.c"), N(6)}},
        {"FindNameChar", {T("a.b.c"), Value::missing()}},
        {"FindNameChar", {T("")}},
    };
    for (const auto& [function, args] : calls) {
        const CallResult single = call(latin1, function, args);
        const CallResult multi = call(host, function, args);
        const std::string what = std::string(function) + " " + show(args);
        EXPECT_EQ(multi.status, single.status) << what;
        EXPECT_EQ(multi.number.has_value(), single.number.has_value()) << what;
        if (multi.number && single.number) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*multi.number), std::bit_cast<std::uint64_t>(*single.number))
                << what << ": " << *multi.number << " against " << *single.number;
        }
        EXPECT_EQ(multi.marks, single.marks) << what;
        ASSERT_EQ(multi.messages.size(), single.messages.size()) << what;
        for (std::size_t k = 0; k < multi.messages.size(); ++k) {
            EXPECT_EQ(multi.messages[k].number, single.messages[k].number) << what;
            EXPECT_EQ(multi.messages[k].inserts, single.messages[k].inserts) << what;
        }
    }
}

TEST_F(Multibyte, FindCountsCharacters) {
    const std::string t = "añob año";  // eight characters, ten bytes
    expectResults(host, {
        {"FIND", {T(t), T("año")}, 1},
        {"FIND", {T(t), T("año"), N(2)}, 6},
        {"FIND", {T(t), T("año"), N(6)}, 6},
        {"FIND", {T(t), T("año"), N(7)}, 0},
        {"FIND", {T(t), T("año"), N(9)}, 0},      // beyond the eight characters
        {"FIND", {T(t), T("año"), N(0.5)}, 1},
        {"FIND", {T(t), T("año"), N(0)}, 0},
        {"FIND", {T(t), T("año"), N(-4)}, 1},     // rightmost hit in the first four characters
        {"FIND", {T(t), T("año"), N(-2)}, 0},
        {"FIND", {T(t), T("año"), N(-8)}, 6},
        {"FIND", {T(t), T("año"), N(-100)}, 6},
        {"FIND", {T(t), T("AÑO")}, 0},
        {"FIND", {T(t), T("AÑO"), T("i")}, 1},
        {"FIND", {T(t), T("AÑO"), T("i"), N(2)}, 6},
        {"FIND", {T(t), T("AÑO"), N(2), T("I")}, 6},
        {"FIND", {T("xÉTÉ"), T("été"), T("i")}, 2},
        {"FIND", {T("ééé"), T("éé")}, 1},          // overlapping: first start
        {"FIND", {T("ééé"), T("éé"), N(-3)}, 2},   // and last
        {"FIND", {T("aé"), T("é  ")}, 0},
        {"FIND", {T("aé"), T("é  "), T("t")}, 2},
        {"FIND", {T("é b  "), T("b "), T("t")}, 3},  // the region's blanks go too
        {"FIND", {T("é  x"), T("  "), T("t")}, 0},
        {"FIND", {T("éé"), T("")}, 0},
        {"FIND", {T("é"), T("éé")}, 0},
        {"FIND", {T("a😀b😀"), T("😀"), N(-3)}, 2},
        {"FIND", {T("é"), T("é"), Value::absent()}, 1},
        // Repetitive text and needles, where a match fails late: case-blind
        // by the host's folding, forward and backward.
        {"FIND", {T("éééée"), T("ÉÉE"), T("i")}, 3},
        {"FIND", {T("éééée"), T("ÉÉE"), T("ib")}, 3},
        {"FIND", {T("ééééé"), T("ÉÉE"), T("i")}, 0},
        {"FIND", {T("éÉéÉé"), T("ÉÉ"), T("ib")}, 4},
        {"FIND", {T("éÉéÉé"), T("ÉÉ"), T("i"), N(-3)}, 2},
        {"FIND", {T("éaéaéab"), T("éaéab")}, 3},
        {"FIND", {T("éaéaéab"), T("ÉAÉA"), T("i"), N(-7)}, 3},
        {"FIND", {T("éaéaéab  "), T("ab  "), T("t")}, 6},
        {"FIND", {T("ſtraße"), T("STRAẞ"), T("i")}, 1},      // one character folds to one
        {"FIND", {T("ſtraße"), T("STRASS"), T("i")}, 0},     // never to two
        {"FIND", {T("éſs"), T("SS"), T("i")}, 2},            // long s folds to s
        {"FIND", {T("éK"), T("k"), T("i")}, 2},              // so does the Kelvin sign to k
        {"FIND", {T("éı"), T("I"), T("i")}, 0},              // dotless i does not fold to i
        {"FIND", {T("éςσΣ"), T("ΣΣ"), T("ib")}, 3},
    });
}

TEST_F(Multibyte, FindCCountsCharacters) {
    expectResults(host, {
        {"FINDC", {T("éжω"), T("ω")}, 3},            // three two-byte characters
        {"FINDC", {T("é;ж,c"), T(",;")}, 2},
        {"FINDC", {T("é;ж,c"), T(",;"), T("b")}, 4},
        {"FINDC", {T("é;ж,c"), T(",;"), T("k")}, 1},
        {"FINDC", {T("éaéa"), T("a"), T("b")}, 4},
        {"FINDC", {T("éaéa"), T("a"), N(-3)}, 2},
        {"FINDC", {T("éaéa"), T("a"), N(-100)}, 4},
        {"FINDC", {T("éaéa"), T("a"), N(3)}, 4},
        {"FINDC", {T("éaéa"), T("a"), T("b"), N(2)}, 4},  // B from a positive start: the rightmost from there on
        {"FINDC", {T("éaéa"), T("a"), N(2), T("b")}, 4},
        {"FINDC", {T("éaéa"), T("a"), T("b"), N(4)}, 4},
        {"FINDC", {T("éaéa"), T("é"), T("b"), N(3)}, 3},
        {"FINDC", {T("éaéa"), T("a"), N(5)}, 0},
        {"FINDC", {T("éaéa"), T("a"), N(0)}, 0},
        {"FINDC", {T("xÉ"), T("é")}, 0},
        {"FINDC", {T("xÉ"), T("é"), T("i")}, 2},
        {"FINDC", {T("xé"), T("É"), T("i")}, 2},
        {"FINDC", {T("éé1"), T("é"), T("k")}, 3},
        {"FINDC", {T("éé1"), T("é"), T("v")}, 3},
        {"FINDC", {T("é  "), T(" ")}, 2},
        {"FINDC", {T("é  "), T(" "), T("t")}, 0},
        {"FINDC", {T("éx"), T("x"), T("o")}, 2},
        {"FINDC", {T("éжω"), T("")}, 0},
        // Class letters answer for the session encoding's characters.
        {"FINDC", {T("1·2ж"), T(""), T("a")}, 4},
        {"FINDC", {T("x٣"), T(""), T("d")}, 2},     // an Arabic-Indic digit
        {"FINDC", {T("ab¿"), T(""), T("p")}, 3},
        {"FINDC", {T("é€+"), T(""), T("p")}, 3},    // one of the nine symbols P adds
        {"FINDC", {T("éÉ"), T(""), T("u")}, 2},
        {"FINDC", {T("Éé"), T(""), T("l")}, 2},
        {"FINDC", {T("é　"), T(""), T("s")}, 2},   // the ideographic space
        {"FINDC", {T("éFf"), T(""), T("x")}, 2},
        {"FINDC", {T("  é"), T(""), T("g")}, 3},
        {"FINDC", {T("\t\u0085é"), T(""), T("w")}, 3},
        {"FINDC", {T("é\u0085"), T(""), T("c")}, 2},
        {"FINDC", {T("é9_"), T(""), T("f")}, 3},
        {"FINDC", {T("é9_"), T(""), T("n")}, 2},
        {"FINDC", {T("é\tx"), T(""), T("h")}, 2},
        {"FINDC", {T("é中x"), T(""), T("ak")}, 0},
        {"FINDC", {T("é中1"), T(""), T("ak")}, 3},
    });
}

TEST_F(Multibyte, CountCCountsCharacters) {
    expectResults(host, {
        {"COUNTC", {T("ñañaña"), T("ñ")}, 3},
        {"COUNTC", {T("ñañaña"), T("Ñ")}, 0},
        {"COUNTC", {T("ñañaña"), T("Ñ"), T("i")}, 3},
        {"COUNTC", {T("éжω"), T(""), T("v")}, 3},    // n characters, n with an empty list and V
        {"COUNTC", {T("éжω"), T("")}, 0},
        {"COUNTC", {T("a b　c"), T(""), T("s")}, 2},
        {"COUNTC", {T("a b　c"), T(""), T("sv")}, 3},
        {"COUNTC", {T(" éé  "), T(""), T("vt")}, 3},
        {"COUNTC", {T(" éé  "), T(" "), T("t")}, 0},  // T empties the list too
        {"COUNTC", {T("é٣4"), T(""), T("d")}, 2},
        {"COUNTC", {T("😀a😀"), T("😀")}, 2},
        {"COUNTC", {T("ÀÉîõ"), T(""), T("u")}, 2},
        {"COUNTC", {T("ÀÉîõ"), T(""), T("ul")}, 4},
        {"COUNTC", {T("é"), Value::absent()}, 0},
        // The list read once into a set: codes below 256 and above, repeated
        // characters, the other case with I, ill-formed bytes.
        {"COUNTC", {T("aéЖ😀b"), T("😀Жa😀a")}, 3},
        {"COUNTC", {T("aéЖ😀b"), T("😀Жa😀a"), T("v")}, 2},
        {"COUNTC", {T("AÉжb"), T("éЖ"), T("i")}, 2},
        {"COUNTC", {T("AÉжb"), T("éЖ")}, 0},
        {"COUNTC", {T("é\xFF\xC3x"), T("\xC3\xFF")}, 2},
        {"COUNTC", {T("éé  "), T("é "), T("t")}, 2},
    });
}

// The multibyte COUNTC reads its modifier list only when the call has
// exactly three arguments; the single-byte one reads the third of any more.
TEST_F(Multibyte, CountCModifiersOnlyWithThreeArguments) {
    const std::vector<Case> cases = {
        {"COUNTC", {T("ééa"), T("a"), T("v")}, 2},
        {"COUNTC", {T("ééa"), T("a"), T("v"), T("x")}, 1},
        {"COUNTC", {T("ééa"), T("a"), T("v"), N(1)}, 1},
        {"COUNTC", {T("ééA"), T("a"), T("i"), T("i"), T("i")}, 0},
        {"COUNTC", {T("ééA"), T("a"), T("i")}, 1},
        {"COUNTC", {T("ééA"), T("a"), Value::absent()}, 0},
    };
    for (Host* h : {&host, &counting}) expectResults(*h, cases);
    expectResults(latin1, {{"COUNTC", {T("xxa"), T("a"), T("v"), T("x")}, 2}});
}

// The multibyte reader takes every letter of its list silently, whether or
// not the function uses it, and reports only other characters, by their
// upper case.
TEST_F(Multibyte, OnlyCharactersOutsideTheLetterListAreReported) {
    const std::string letters = "ABCDFGHIKLMNOPQSTUVWXER:abcdfghiklmnopqstuvwxer ";
    for (const char* function : {"FIND", "FINDC", "COUNTC"}) {
        for (char letter : letters) {
            const std::vector<Value> args = {T("éaé"), T("a"), T(std::string(1, letter))};
            const CallResult r = call(host, function, args);
            EXPECT_EQ(r.status, lix::StatusOk) << function << " " << show(args);
            EXPECT_TRUE(r.messages.empty()) << function << " " << show(args);
        }
    }
    struct Unknown {
        const char* function;
        std::vector<Value> args;
        std::int64_t character;
        double expected;
        const char* shown;  // the character as the message's text shows it (UTF-8)
    };
    const Unknown cases[] = {
        {"FIND", {T("éa"), T("a"), T("j")}, 'J', 2, "'J'"},
        {"FINDC", {T("éa"), T("a"), T("z")}, 'Z', 2, "'Z'"},
        {"FINDC", {T("éa"), T("a"), T("y")}, 'Y', 2, "'Y'"},
        {"COUNTC", {T("éa"), T("a"), T("1")}, '1', 1, "'1'"},
        {"COUNTC", {T("éa"), T("a"), T("ж")}, 0x416, 1, "'U+0416'"},
        {"FIND", {T("éa"), T("a"), T("€")}, 0x20AC, 2, "'U+20AC'"},
        {"FINDC", {T("éa"), T("a"), T("é")}, 0xC9, 2, "'É'"},  // not the Latin-1 byte
        {"COUNTC", {T("éa"), T("a"), T("ÿ")}, 0x178, 1, "'U+0178'"},
    };
    for (const Unknown& c : cases) {
        const CallResult r = call(host, c.function, c.args);
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_EQ(r.number.value_or(-1), c.expected) << c.function << " " << show(c.args);
        ASSERT_EQ(r.messages.size(), 1u) << c.function << " " << show(c.args);
        const IssuedMessage& m = r.messages[0];
        EXPECT_EQ(m.number, 6);
        ASSERT_EQ(m.inserts.size(), 2u);
        EXPECT_EQ(std::get<std::string>(m.inserts[0]), c.function);
        EXPECT_EQ(std::get<std::int64_t>(m.inserts[1]), c.character);
        EXPECT_NE(m.text.find(c.shown), std::string::npos) << m.text;
    }
    EXPECT_NE(call(host, "COUNTC", {T("éa"), T("a"), T("ж")}).messages[0].text.find("U+0416"), std::string::npos);

    // Single-byte sessions report the letters a function does not know.
    const CallResult single = call(latin1, "FIND", {T("xa"), T("a"), T("k")});
    ASSERT_EQ(single.messages.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(single.messages[0].inserts[1]), 'K');
}

// What the letters then do: K inverts COUNTC's set as V does, B turns FIND's
// scan backward as FINDC's, and a letter the function does not use does
// nothing.
TEST_F(Multibyte, TheLettersTheVariantsRead) {
    const std::vector<Case> cases = {
        {"COUNTC", {T("ééa"), T("a"), T("k")}, 2},
        {"COUNTC", {T("ééa"), T("a"), T("kv")}, 2},
        {"COUNTC", {T("ééa"), T("a"), T("b")}, 1},
        {"FIND", {T("éabab"), T("ab")}, 2},
        {"FIND", {T("éabab"), T("ab"), T("b")}, 4},
        {"FIND", {T("éabab"), T("AB"), T("bi")}, 4},
        {"FIND", {T("éababab"), T("ab"), T("b"), N(3)}, 6},  // the rightmost from the start on
        {"FIND", {T("éababab"), T("ab"), T("b"), N(-5)}, 4},
        {"FIND", {T("éabab"), T("ab"), T("kvaemq")}, 2},
        {"FINDC", {T("éabab"), T("b"), T("emqr:")}, 3},
        {"FINDC", {T("éabab"), T("b"), T("eb")}, 5},
    };
    for (Host* h : {&host, &counting}) expectResults(*h, cases);
}

// The multibyte reader turns a missing start, or one above 2147483647, into
// 1; the single-byte FIND and FINDC answer them with the MissingValue and
// with 0.
TEST_F(Multibyte, StartPositionsFollowTheReader) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"FINDC", {T("ééa"), T("a"), Value::missing()}, 3},
        {"FINDC", {T("ééa"), T("a"), N(3000000000.0)}, 3},
        {"FINDC", {T("ééa"), T("a"), N(2147483648.0)}, 3},
        {"FINDC", {T("aéa"), T("a"), N(2147483647.0)}, 0},  // still in range: beyond the text
        {"FINDC", {T("aéa"), T("a"), N(inf)}, 1},
        {"FINDC", {T("aéa"), T("a"), N(-inf)}, 1},
        {"FINDC", {T("aéa"), T("a"), N(-3000000000.0)}, 3},  // backward over the whole text
        {"FINDC", {T("aéa"), T("a"), T("b"), Value::missing()}, 3},
        {"FINDC", {T("aéa"), T("a"), Value::missing(), T("k")}, 2},
        {"FIND", {T("ééab"), T("b"), Value::missing()}, 4},
        {"FIND", {T("ééab"), T("b"), N(3000000000.0)}, 4},
        {"FIND", {T("abéab"), T("ab"), T("i"), Value::missing()}, 1},
    };
    for (Host* h : {&host, &counting}) expectResults(*h, cases);

    // ASCII text stays on the single-byte path, whose rules differ here.
    const CallResult missing = call(host, "FINDC", {T("xxa"), T("a"), Value::missing()});
    EXPECT_EQ(missing.status, lix::StatusMissingResult);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(missing.number.value_or(0)), lix::MissingValueBits);
    EXPECT_EQ(call(host, "FINDC", {T("xxa"), T("a"), N(3000000000.0)}).number.value_or(-1), 0);
}

// FINDC rejects two optional arguments of one kind as in single-byte
// sessions; FIND lets the fourth replace the third.
TEST_F(Multibyte, OptionalArgumentsOfOneKind) {
    for (const std::vector<Value>& args : {std::vector<Value>{T("éb"), T("b"), N(1), N(2)},
                                           std::vector<Value>{T("éb"), T("b"), T("i"), T("t")}}) {
        const CallResult r = call(host, "FINDC", args);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument) << show(args);
        EXPECT_EQ(r.marks, std::vector<int>{3}) << show(args);
        EXPECT_FALSE(r.number.has_value());
    }
    const std::vector<Case> find = {
        {"FIND", {T("ééab"), T("b"), N(1), N(2)}, 4},
        {"FIND", {T("ébéb"), T("b"), N(3), N(1)}, 2},       // the fourth start replaces the third
        {"FIND", {T("ébéb"), T("b"), N(1), N(-3)}, 2},
        {"FIND", {T("éBéb"), T("b"), T("t"), T("i")}, 2},   // so does the fourth modifier list
        {"FIND", {T("éBéb"), T("b"), T("i"), T("t")}, 4},
        {"FIND", {T("éBéb"), T("b"), T("i"), T("t"), N(9)}, 4},  // a fifth is not read
        {"FIND", {T("éBéb"), T("b"), Value::missing(), N(3)}, 4},
    };
    for (Host* h : {&host, &counting}) expectResults(*h, find);
}

// A byte that begins no well-formed sequence is one character of its own,
// never part of its neighbour.
TEST_F(Multibyte, IllFormedText) {
    expectResults(host, {
        {"FIND", {T("\xC3\xA9\xA9"), T("\xA9")}, 2},
        {"FIND", {T("\xF0\x9F\x98"), T("\x98")}, 3},
        {"FIND", {T("\xF0\x9F\x98\x80"), T("\x98")}, 0},
        {"FINDC", {T("\xE2\x82"), T("\x82")}, 2},
        {"FINDC", {T("\xC3"), T("\xC3")}, 1},
        {"FINDC", {T("é\xFF"), T(""), T("a")}, 1},
        {"FINDC", {T("\xFF" "é"), T(""), T("ak")}, 1},
        {"COUNTC", {T("a\x80\xC3"), T(""), T("v")}, 3},
        {"COUNTC", {T("\xF0\x9F\x98\x80\xF0\x9F\x98"), T(""), T("v")}, 4},
        {"COUNTC", {T("\xC0\x80\xC0\x80"), T("\x80")}, 2},
        {"FindNameChar", {T("\xC3" "a")}, 2},
        {"FindNonNameChar", {T("a\xE2\x82")}, 2},
    });
}

// Positions from a plain reading of the characters, to compare the entries with.
std::vector<char32_t> characters(const std::string& s) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto n = static_cast<std::int64_t>(s.size());
    for (std::int64_t offset = 0; offset < n;) {
        const hostsim::utf8::Character c = hostsim::utf8::decode(p, n, offset);
        out.push_back(c.code);
        offset += c.width;
    }
    return out;
}

double referenceFind(const std::vector<char32_t>& text, const std::vector<char32_t>& word, double start) {
    const auto n = static_cast<std::int64_t>(text.size());
    const auto m = static_cast<std::int64_t>(word.size());
    if (start > static_cast<double>(n)) return 0;
    std::int64_t first = 1, last = n;
    bool backward = false;
    if (start > 0) {
        first = std::max<std::int64_t>(1, static_cast<std::int64_t>(start));
    } else {
        backward = true;
        last = start < -static_cast<double>(n) ? n : static_cast<std::int64_t>(-start);
    }
    std::int64_t hit = 0;
    for (std::int64_t p = first; m > 0 && p + m - 1 <= last; ++p) {
        if (std::equal(word.begin(), word.end(), text.begin() + (p - 1))) {
            hit = p;
            if (!backward) break;
        }
    }
    return static_cast<double>(hit);
}

// Random bytes, well-formed or not: the entries agree with a plain reading of
// the characters and nothing is read or written outside the arguments.
TEST_F(Multibyte, RandomBytesAgreeWithAPlainReading) {
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"a", "b", " ", "é", "€", "😀", "\x80", "\xC3", "\xE2\x82", "\xF0\x9F",
                                             "\xFF", "Z", "_", "9", "ж"};
    const std::string letters = "abcdfghiklmnopqstuvwxer: ";
    auto draw = [&](std::size_t most) {
        std::string s;
        for (std::size_t k = random() % (most + 1); k > 0; --k) s += pieces[random() % pieces.size()];
        return s;
    };
    for (int round = 0; round < 600; ++round) {
        const std::string text = draw(10);
        const std::string word = draw(2);
        const std::vector<char32_t> chars = characters(text);
        const double start = static_cast<double>(static_cast<int>(random() % 25) - 12);
        const std::string what = "'" + text + "' '" + word + "' " + std::to_string(start);

        const CallResult find = call(host, "FIND", {T(text), T(word), N(start)});
        EXPECT_EQ(find.status, lix::StatusOk) << what;
        EXPECT_EQ(find.number.value_or(-1), referenceFind(chars, characters(word), start)) << what;

        const std::vector<char32_t> listChars = characters(word);
        double members = 0;
        for (char32_t c : chars) members += std::find(listChars.begin(), listChars.end(), c) != listChars.end();
        const CallResult count = call(host, "COUNTC", {T(text), T(word)});
        EXPECT_EQ(count.number.value_or(-1), members) << what;

        std::string modifiers;
        for (std::size_t k = random() % 4; k > 0; --k) modifiers += letters[random() % letters.size()];
        for (const char* function : {"FINDC", "COUNTC", "FIND"}) {
            const CallResult r = call(host, function, {T(text), T(word), T(modifiers)});
            EXPECT_EQ(r.status, lix::StatusOk) << function << " " << what << " " << modifiers;
            EXPECT_GE(r.number.value_or(-1), 0) << function << " " << what << " " << modifiers;
            EXPECT_LE(r.number.value_or(-1), static_cast<double>(chars.size())) << function << " " << what;
        }
        for (const char* function : {"FindNameChar", "FindNonNameStartChar"}) {
            const CallResult r = call(host, function, {T(text), N(start)});
            EXPECT_EQ(r.status, lix::StatusOk);
            EXPECT_LE(r.number.value_or(-1), static_cast<double>(chars.size())) << function << " " << what;
        }
    }
}

// Encoded text goes to the host's position service and is answered in
// characters; text without the encoding bit is answered in bytes, whether the
// host answers whole (kind 20) or byte by byte with character kinds.
TEST_F(Multibyte, NameClassSearches) {
    const std::vector<Case> encoded = {
        {"FindNameChar", {T("éé_a")}, 3},
        {"FindNonNameChar", {T("ab_é")}, 4},
        {"FindNameStartChar", {T("é9a")}, 3},
        {"FindNonNameStartChar", {T("_aé")}, 3},
        {"FindNonNameChar", {T("a.é.c"), N(3)}, 3},
        {"FindNonNameChar", {T("a.é.c"), N(-2)}, 2},
        {"FindNonNameChar", {T("a.é.c"), N(-100)}, 4},
        {"FindNonNameChar", {T("aé.c"), N(-2)}, 2},
        {"FindNameChar", {T("aé.c"), N(-3)}, 1},
        {"FindNameChar", {T("a.é.c"), N(0)}, 0},
        {"FindNameChar", {T("a.é.c"), N(6)}, 0},
        {"FindNameChar", {T("a.é.c"), N(5)}, 5},
        {"FindNameChar", {T("😀x"), Value::missing()}, 2},
    };
    const std::vector<Case> plain = {
        {"FindNameChar", {Plain("éa")}, 3},
        {"FindNonNameChar", {Plain("aé")}, 2},
        {"FindNonNameChar", {Plain("a.é.c"), N(3)}, 3},
        {"FindNonNameChar", {Plain("a.é.c"), N(-4)}, 4},
        {"FindNameChar", {Plain("a.é.c"), N(-5)}, 1},
        {"FindNameChar", {Plain("a.é.c"), N(6)}, 6},
        {"FindNameStartChar", {Plain("€_"), N(-100)}, 4},
        {"FindNonNameStartChar", {Plain("a€"), N(3)}, 3},
    };
    for (Host* h : {&host, &counting}) {
        expectResults(*h, encoded);
        expectResults(*h, plain);
    }
}

// Kind 20 takes any text with a high bit for multibyte; the counting test
// takes only text with fewer characters than bytes, so a stray byte alone
// stays on the single-byte path and its tables.
TEST_F(Multibyte, WhichTextTakesTheMultibytePath) {
    expectResults(host, {{"COUNTC", {T("a\x80"), T(""), T("c")}, 0}, {"COUNTC", {T("éa"), T(""), T("a")}, 2}});
    expectResults(counting, {{"COUNTC", {T("a\x80"), T(""), T("c")}, 1}, {"COUNTC", {T("éa"), T(""), T("a")}, 2}});
    // Not in the session encoding: bytes, by the single-byte tables (0xC3 is a letter there).
    expectResults(host, {{"COUNTC", {Plain("éa"), T(""), T("a")}, 2}});

    auto** services = static_cast<void**>(host.vector()[lix::HostVectorWord::HostServices]);
    auto** cases = static_cast<void**>(services[lix::HostServicesWord::CaseServices]);
    EXPECT_NE(cases[lix::CaseServicesWord::EncodingObjectCache], nullptr);  // kept after first use
}

// ------------------------------------------------------ against plain reading

// The host's case-blind comparison: characters equal after simple folding.
char32_t Folded(char32_t c) {
    if (hostsim::utf8::isEscape(c)) return c;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

struct FindCall {
    std::string text, word;
    bool ignoreCase = false, trim = false, backward = false;  // letters I, T and B
    std::optional<double> start;
};

// FIND by its rules, comparing the word at every start position.
double PlainFind(const FindCall& c) {
    const std::vector<char32_t> text = characters(c.text);
    std::vector<char32_t> word = characters(c.word);
    const auto n = static_cast<std::int64_t>(text.size());
    if (c.trim)
        while (!word.empty() && word.back() == U' ') word.pop_back();
    std::int64_t first = 1, last = n;
    bool backward = c.backward;
    if (c.start) {
        const double x = *c.start > 2147483647.0 ? 1 : *c.start;
        if (x > 0) {
            if (x > static_cast<double>(n)) return 0;
            first = std::max<std::int64_t>(1, static_cast<std::int64_t>(x));
        } else {
            backward = true;
            last = x < -static_cast<double>(n) ? n : static_cast<std::int64_t>(-x);
        }
    }
    if (c.trim)
        while (last >= first && text[static_cast<std::size_t>(last - 1)] == U' ') --last;
    const auto m = static_cast<std::int64_t>(word.size());
    auto same = [&](char32_t a, char32_t b) { return c.ignoreCase ? Folded(a) == Folded(b) : a == b; };
    std::int64_t hit = 0;
    for (std::int64_t p = first; m > 0 && p + m - 1 <= last; ++p) {
        if (std::equal(word.begin(), word.end(), text.begin() + (p - 1), same)) {
            hit = p;
            if (!backward) break;
        }
    }
    return static_cast<double>(hit);
}

// Short random texts of characters that fold in every way (to one another,
// to ASCII, not at all), ill-formed bytes among them, and words taken from
// the text with their case changed: FIND answers as the plain search, with
// every combination of I, T, B and start positions.
TEST_F(Multibyte, FindAgreesWithAPlainSearch) {
    std::mt19937 random(25);
    const std::vector<std::string> pieces = {"a", "A", " ", "é", "É", "e", "E", "ß", "ẞ", "ſ", "s", "S", "K", "k",
                                             "ı", "I", "i", "İ", "σ", "ς", "Σ", "😀", "\x80", "\xC3"};
    const std::vector<std::pair<std::string, std::string>> otherCase = {
        {"a", "A"}, {"é", "É"}, {"e", "E"}, {"ß", "ẞ"}, {"ſ", "S"}, {"s", "S"}, {"K", "k"},
        {"ı", "I"}, {"i", "I"}, {"İ", "i"}, {"σ", "Σ"}, {"ς", "Σ"}, {"S", "s"}, {"k", "K"}};
    auto piece = [&] { return pieces[random() % pieces.size()]; };
    for (int round = 0; round < 4000; ++round) {
        std::vector<std::string> textPieces(random() % 12);
        for (std::string& p : textPieces) p = piece();
        if (random() % 3 == 0) textPieces.push_back("é");  // at least one multibyte character, mostly
        FindCall c;
        for (const std::string& p : textPieces) c.text += p;
        if (c.text.empty() || std::all_of(c.text.begin(), c.text.end(), [](char b) { return (b & 0x80) == 0; }))
            c.text += "é";
        if (random() % 4 == 0 || textPieces.empty()) {
            for (std::size_t k = random() % 4; k > 0; --k) c.word += piece();
        } else {
            const std::size_t from = random() % textPieces.size();
            const std::size_t count = 1 + random() % (textPieces.size() - from);
            for (std::size_t k = from; k < from + count; ++k) {
                std::string p = textPieces[k];
                for (const auto& [one, other] : otherCase)
                    if (p == one && random() % 2 == 0) p = other;
                c.word += p;
            }
        }
        c.ignoreCase = random() % 2 == 0;
        c.trim = random() % 4 == 0;
        c.backward = random() % 3 == 0;
        if (random() % 2 == 0) c.start = static_cast<double>(static_cast<int>(random() % 31) - 15) / 2;
        std::string modifiers;
        if (c.ignoreCase) modifiers += random() % 2 ? "i" : "I";
        if (c.trim) modifiers += random() % 2 ? "t" : " T";
        if (c.backward) modifiers += random() % 2 ? "b" : "B";

        std::vector<Value> args = {T(c.text), T(c.word)};
        std::vector<Value> optional;
        if (!modifiers.empty()) optional.push_back(T(modifiers));
        if (c.start) optional.push_back(N(*c.start));
        if (random() % 2 == 0) std::reverse(optional.begin(), optional.end());
        args.insert(args.end(), optional.begin(), optional.end());
        EXPECT_EQ(number("FIND", args), PlainFind(c)) << show(args);
    }
}

// --------------------------------------------------- work against the lengths

// What the entries ask of the encoding object, counted around its services.
struct ObjectCounts {
    lix::EncodingFn::CompareAtCursor compare = nullptr;
    lix::EncodingFn::ListPosition listPosition = nullptr;
    std::int64_t comparedBytes = 0;  // of the second texts handed to compare
    std::int64_t listLookups = 0;
};
ObjectCounts* objectCounts = nullptr;

std::int64_t CountedCompare(lix::EncodingObject* o, const lix::CharacterCursor* cursor, const std::uint8_t* second,
                            std::int64_t length, std::int64_t flags) {
    objectCounts->comparedBytes += length;
    return objectCounts->compare(o, cursor, second, length, flags);
}

std::int64_t CountedListPosition(lix::EncodingObject* o, const std::uint8_t* list, std::int64_t length,
                                 lix::CharacterCode c) {
    ++objectCounts->listLookups;
    return objectCounts->listPosition(o, list, length, c);
}

// The counting services in a host's encoding object while it lives.
class CountedObject {
public:
    explicit CountedObject(Host& h) {
        auto** services = static_cast<void**>(h.vector()[lix::HostVectorWord::HostServices]);
        auto** cases = static_cast<void**>(services[lix::HostServicesWord::CaseServices]);
        object_ = static_cast<lix::EncodingObject*>(cases[lix::CaseServicesWord::EncodingObjectCache]);
        counts_.compare = object_->compareAtCursor;
        counts_.listPosition = object_->listPosition;
        object_->compareAtCursor = &CountedCompare;
        object_->listPosition = &CountedListPosition;
        objectCounts = &counts_;
    }
    ~CountedObject() {
        object_->compareAtCursor = counts_.compare;
        object_->listPosition = counts_.listPosition;
        objectCounts = nullptr;
    }
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;

    const ObjectCounts& counts() const { return counts_; }
    void reset() { counts_.comparedBytes = counts_.listLookups = 0; }

private:
    lix::EncodingObject* object_ = nullptr;
    ObjectCounts counts_;
};

std::string Repeated(const std::string& unit, std::size_t times) {
    std::string s;
    for (std::size_t k = 0; k < times; ++k) s += unit;
    return s;
}

// The worst shapes of a substring search: a text of one character (or a
// short period) and a needle of the same that differs only at its end, so
// that a match tried at any start fails only at the needle's last character.
// The search compares each character a bounded number of times: what it hands
// the object to compare stays within a small multiple of the text and the
// needle, where trying every start would hand it the whole needle each time.
TEST_F(Multibyte, FindComparesEachCharacterABoundedNumberOfTimes) {
    EXPECT_EQ(number("FIND", {T("é"), T("é")}), 1);  // the host makes its encoding object
    CountedObject counted(host);
    const std::string e = Repeated("é", 16383);
    const std::string endsInE = Repeated("é", 16382) + "e";
    const std::string needle = Repeated("É", 8000) + "E";
    const std::string period = Repeated("éa", 8000);
    const std::string periodNeedle = Repeated("ÉA", 2000) + "éb";
    struct Shape {
        std::vector<Value> args;
        double expected;
    };
    const Shape shapes[] = {
        {{T(e), T(needle), T("i")}, 0},
        {{T(e), T(needle), T("ib")}, 0},
        {{T(e), T(needle), T("i"), N(-16383)}, 0},
        {{T(endsInE), T(needle), T("i")}, 8383},
        {{T(endsInE), T(needle), T("ib")}, 8383},
        {{T(e), T(Repeated("é", 8000) + "e")}, 0},
        {{T(e), T(Repeated("é", 8000) + "e"), T("b")}, 0},
        {{T(period), T(periodNeedle), T("i")}, 0},
        {{T(period), T(periodNeedle), T("ib")}, 0},
        {{T(period.substr(0, period.size() - 1) + "b"), T(periodNeedle), T("ib")}, 11999},
    };
    for (const Shape& shape : shapes) {
        counted.reset();
        EXPECT_EQ(number("FIND", shape.args), shape.expected) << show({shape.args[2]});
        const std::size_t bytes = shape.args[0].bytes.size() + shape.args[1].bytes.size();
        EXPECT_LE(counted.counts().comparedBytes, static_cast<std::int64_t>(4 * bytes)) << show({shape.args[2]});
    }
}

// COUNTC and FINDC read their character list once, not once for every
// character of the text; the answers are the plain ones.
TEST_F(Multibyte, CharacterListIsReadOncePerCall) {
    // A text of 32,760 bytes and a list of 8,190, both of three-byte characters.
    std::vector<char32_t> listCodes;
    std::string list;
    for (char32_t code = 0x4E00; list.size() < 8190; code += 2) {
        listCodes.push_back(code);
        list += hostsim::utf8::encode(code);
    }
    std::vector<char32_t> textCodes;
    std::string text;
    for (char32_t k = 0; text.size() < 32760; ++k) {
        textCodes.push_back(0x4E00 + (k * 7919) % 0x2000);
        text += hostsim::utf8::encode(textCodes.back());
    }
    auto member = [&](char32_t c) { return std::find(listCodes.begin(), listCodes.end(), c) != listCodes.end(); };
    const auto members = static_cast<double>(std::count_if(textCodes.begin(), textCodes.end(), member));
    const auto firstOutside = std::find_if_not(textCodes.begin(), textCodes.end(), member) - textCodes.begin() + 1;
    const auto lastInside = textCodes.rend() - std::find_if(textCodes.rbegin(), textCodes.rend(), member);
    ASSERT_GT(members, 1000);
    ASSERT_LT(members, static_cast<double>(textCodes.size()) - 1000);

    EXPECT_EQ(number("COUNTC", {T("é"), T("é")}), 1);  // the host makes its encoding object
    CountedObject counted(host);
    const Case calls[] = {
        {"COUNTC", {T(text), T(list)}, members},
        {"COUNTC", {T(text), T(list), T("v")}, static_cast<double>(textCodes.size()) - members},
        {"COUNTC", {T(text), T(list + "a"), T("i")}, members},
        {"FINDC", {T(text), T(list), T("b")}, static_cast<double>(lastInside)},
        {"FINDC", {T(text), T("é" + list), T("k")}, static_cast<double>(firstOutside)},
        {"FINDC", {T(text), T("@")}, 0},
    };
    for (const Case& c : calls) {
        counted.reset();
        EXPECT_EQ(number(c.function, c.args), c.expected) << c.function << " " << show({c.args.back()});
        EXPECT_LE(counted.counts().listLookups, static_cast<std::int64_t>(listCodes.size()));
    }
}

}  // namespace
