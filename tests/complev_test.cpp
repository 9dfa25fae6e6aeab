// COMPLEV through the loaded module and the substitute host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "test_support.h"
#include "tests/reference/levenshtein.h"

namespace {

using lixtest::loaded;

using hostsim::CallResult;
using hostsim::Host;
using hostsim::IssuedMessage;
using hostsim::Value;

class Complev : public lixtest::ModuleHost {
protected:
    using ModuleHost::call;
    CallResult call(const std::vector<Value>& args) { return call("COMPLEV", args); }
    // The distance, or -1 when the call wrote none.
    double distance(const std::vector<Value>& args) {
        const CallResult r = call(args);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.status, lix::StatusOk);
        return r.number.value_or(-1);
    }
};

Value T(const std::string& s) { return Value::text(s); }
Value N(double x) { return Value::num(x); }

TEST_F(Complev, Distances) {
    struct Case { std::vector<Value> args; double expected; };
    const Case cases[] = {
        {{T(""), T("")}, 0},
        {{T("   "), T(" ")}, 0},
        {{T(""), T("abc  ")}, 3},
        {{T(""), T("abcdef"), N(4)}, 4},
        {{T("abc"), T("abc   ")}, 0},
        {{T(" abc"), T("abc")}, 1},
        {{T(" abc"), T("abc"), T("L")}, 0},
        {{T(" abc"), T("  abc"), T("l")}, 0},
        {{T("ABC"), T("abc")}, 3},
        {{T("ABC"), T("abc"), T("I")}, 0},
        {{T("ABC"), T("abc"), T("i")}, 0},
        {{T("kitten"), T("sitting")}, 3},
        {{T("kitten"), T("knitting")}, 3},
        {{T("kitten"), T("knitting"), N(2)}, 2},
        {{T("kitten"), T("knitting"), N(3)}, 3},
        {{T("kitten"), T("knitting"), N(2.0), T("i")}, 2},
        {{T("abcde"), T("ab"), N(2)}, 2},             // lengths differ by 3: the cutoff at once
        {{T("kitten"), T("knitting"), N(5000000)}, 3}, // treated as no limit
        {{T("kitten"), T("knitting"), N(1000000), N(2)}, 2},
        {{T("kitten"), T("knitting"), T("i"), N(999999), N(2)}, 2},
        {{T("abcdef"), T("abx"), T(":")}, 1},         // abc against abx
        {{T("abx"), T("abcdef"), T(":")}, 1},
        {{T("abc"), T(""), T(":")}, 1},               // a against the empty string
        {{T(""), T("abc"), T(":")}, 1},
        {{T(""), T(""), T(":")}, 0},
        {{T("abc  "), T("abcdef"), T(":")}, 2},       // ":" counts trailing blanks: abc against abcde
        {{T("'My Var'n"), T("MY VAR"), T("N")}, 0},
        {{T("'My Var'n"), T("MY VAR"), T("n")}, 0},
        {{T("'My Var'"), T("My Var"), T("N")}, 2},    // no literal: left alone, case folded
        {{T("  'a'n"), T("A"), T("LN")}, 0},          // L acts before N
        {{T("  'a'n"), T("A"), T("NL")}, 3},          // N finds no literal but folds case, then L
        {{T("abcdef"), T("  abx"), T(":"), T("L")}, 3},  // each list in turn: cut, then blanks removed
        {{T("abcdef"), T("  abx"), T("L:")}, 1},
        {{T("abc"), T("abd"), Value::absent()}, 1},   // an optional argument left out
        {{T("abc"), T("abd"), T("")}, 1},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const Value& v : c.args) shown += (v.kind == Value::Kind::Number ? std::to_string(v.number) : "'" + v.bytes + "'") + " ";
        EXPECT_EQ(distance(c.args), c.expected) << shown;
    }
}

// A number where a string belongs is never read as a character value.
TEST_F(Complev, NumericStringArgumentReadsAsEmpty) {
    EXPECT_EQ(distance({Value::num(12345), Value::text("abc")}), 3);
    EXPECT_EQ(distance({Value::text("ab"), Value::num(1)}), 2);
}

TEST_F(Complev, InvalidCutoffsAreMarked) {
    struct Case { std::vector<Value> args; int marked; };
    const Case cases[] = {
        {{T("a"), T("b"), N(0.5)}, 2},
        {{T("a"), T("b"), N(2.5)}, 2},
        {{T("a"), T("b"), N(0)}, 2},
        {{T("a"), T("b"), N(-3)}, 2},
        {{T("a"), T("b"), Value::missing()}, 2},
        {{T("a"), T("b"), N(std::numeric_limits<double>::infinity())}, 2},
        {{T("a"), T("b"), N(std::numeric_limits<double>::quiet_NaN())}, 2},
        {{T("a"), T("b"), N(3), N(4)}, 3},
        {{T("a"), T("b"), T("i"), N(3), T("x"), N(4)}, 5},
    };
    for (const Case& c : cases) {
        const CallResult r = call(c.args);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument);
        EXPECT_EQ(r.marks, std::vector<int>{c.marked});
        EXPECT_FALSE(r.number.has_value());
    }
    // Nothing after the rejected cutoff is read: the modifier list behind it issues nothing.
    const CallResult r = call({T("a"), T("b"), N(0.5), T("x")});
    EXPECT_TRUE(r.messages.empty());
}

TEST_F(Complev, UnknownModifierDiagnostic) {
    const CallResult r = call({T("abc"), T("abd"), T("x i")});
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.number, 1);
    ASSERT_EQ(r.messages.size(), 1u);
    const IssuedMessage& m = r.messages[0];
    EXPECT_EQ(m.kind, IssuedMessage::Kind::Diagnostic);
    EXPECT_EQ(m.severity, 2);
    ASSERT_EQ(m.inserts.size(), 2u);
    EXPECT_EQ(std::get<std::string>(m.inserts[0]), "X");
    EXPECT_EQ(std::get<std::string>(m.inserts[1]), "COMPLEV");
    EXPECT_EQ(m.text,
              "The modifier \"X\" in the COMPLEV function is not valid. The following modifiers can be "
              "used: I, L, N, and :.");
    // One diagnostic per unknown byte, the others still acting.
    const CallResult twice = call({T("ABC"), T("abc"), T("?i!")});
    EXPECT_EQ(twice.number, 0);
    EXPECT_EQ(twice.messages.size(), 2u);
}

// Strings beyond one machine word take the pooled multi-word path; their
// answers equal the textbook programme's and the answers of the short path
// for the same edits.
TEST_F(Complev, LongStringsAgreeWithShortPathAnswers) {
    std::mt19937_64 rng(9);
    const std::size_t lengths[] = {31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 300, 1000};
    for (std::size_t n : lengths) {
        for (int k = 0; k < 6; ++k) {
            std::string a(n, ' '), b;
            for (char& c : a) c = "abcdefgh"[rng() % 8];
            b = a;
            for (int e = 0; e < 1 + k * 3; ++e) b[rng() % b.size()] = "abcdefghij"[rng() % 10];
            if (k % 2) b.erase(rng() % b.size(), 1);
            const int expected = reference::levenshtein(a, b);
            EXPECT_EQ(distance({T(a), T(b)}), expected) << n;
            EXPECT_EQ(distance({T(a), T(b), N(5)}), std::min(expected, 5)) << n;
            std::string upper = b;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(distance({T(a), T(upper), T("i")}), expected) << n;
        }
    }
    // The same edits inside a short and a long string give the same answer.
    const std::string shortA = "the quick brown fox", shortB = "the quack brown fix";
    const std::string filler(200, 'z');
    EXPECT_EQ(distance({T(shortA), T(shortB)}), 2);
    EXPECT_EQ(distance({T(shortA + filler + shortA), T(shortB + filler + shortB)}), 4);
    EXPECT_EQ(host.scratchDepth(), 0u);
}

// Lengths on both sides of the word size and a long text, each against a
// near and a far partner, with the cutoffs at the edges of the answer: 1,
// the length difference and one more, the distance and its neighbours, and
// none. Every answer is min(textbook distance, cutoff).
TEST_F(Complev, CutoffEdgesAcrossWordBoundaries) {
    std::mt19937_64 rng(31);
    const std::size_t lengths[] = {0, 1, 63, 64, 65, 127, 128, 4096};
    auto text = [&](std::size_t n) {
        std::string s(n, ' ');
        for (char& c : s) c = "abcdefgh"[rng() % 8];
        return s;
    };
    for (std::size_t n : lengths) {
        for (std::size_t other : {n, n + 1, n > 0 ? n - 1 : 0, n / 2 + 3}) {
            const std::string a = text(n);
            std::string near = a.substr(0, std::min(other, a.size()));
            while (near.size() < other) near.push_back('z');
            for (std::size_t e = 0; e < near.size() / 16 + 1 && !near.empty(); ++e) near[rng() % near.size()] = 'y';
            for (const std::string& b : {near, text(other)}) {
                const int d = reference::levenshtein(a, b);
                const int gap = static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
                EXPECT_EQ(distance({T(a), T(b)}), d) << n << "/" << b.size();
                for (int cutoff : {1, gap, gap + 1, d - 1, d, d + 1, 999999}) {
                    if (cutoff < 1) continue;
                    EXPECT_EQ(distance({T(a), T(b), N(cutoff)}), std::min(d, cutoff))
                        << n << "/" << b.size() << " cutoff " << cutoff << " distance " << d;
                }
            }
        }
    }
    EXPECT_EQ(host.scratchDepth(), 0u);
}

TEST_F(Complev, AgreesWithTextbookOnRandomPairs) {
    std::mt19937_64 rng(77);
    for (int trial = 0; trial < 2000; ++trial) {
        const std::size_t la = rng() % 24, lb = rng() % 24;
        std::string a(la, ' '), b(lb, ' ');
        for (char& c : a) c = "abcd"[rng() % 4];
        for (char& c : b) c = "abcd"[rng() % 4];
        const int expected = reference::levenshtein(a, b);
        if (trial % 2) {
            ASSERT_EQ(distance({T(a), T(b)}), expected) << a << " / " << b;
        } else {
            const int cutoff = 1 + static_cast<int>(rng() % 6);
            ASSERT_EQ(distance({T(a), T(b), N(cutoff)}), std::min(expected, cutoff)) << a << " / " << b;
        }
    }
}

TEST_F(Complev, ScratchPoolRefusedAndReleased) {
    // A pair too long for the pool's chunk needs the pool's allocate service.
    std::string a(200000, 'a'), b(200000, 'b');
    host.failAllocation(1, true);
    const CallResult refused = call({T(a), T(b)});
    host.clearAllocationFailures();
    EXPECT_EQ(refused.status, lix::StatusNoMemory);
    EXPECT_FALSE(refused.number.has_value());
    EXPECT_EQ(host.scratchDepth(), 0u);

    // The narrow band with a small cutoff: the row-minimum exit stops early.
    EXPECT_EQ(distance({T(a), T(b), N(10)}), 10);
    a[100000] = 'x';
    EXPECT_EQ(distance({T(a), T(std::string(200000, 'a')), N(10)}), 1);
    EXPECT_EQ(host.scratchDepth(), 0u);
}

}  // namespace
