// COMPGED through the substitute host: known answers with the default costs
// and with tables set by COMPCOST, and agreement with a literal, unoptimised
// rendering of the whole procedure (full matrix, every candidate spelled
// out) on random strings, cost tables and cutoffs, negative costs included.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define LIX_TEST_XINUSE 1
#endif

#include "strings/compare/compged_table.h"
#include "tests/cost_session.h"
#include "tests/reference/compged.h"

namespace {

using costtest::CostHost;
using hostsim::Value;
namespace cost = lix::cost;

constexpr std::int64_t NoCutoff = 4294967295;
using Table = std::array<std::int64_t, cost::Words>;

// ------------------------------------------------------------- fixture

class Compged : public CostHost {
public:
    // COMPGED's answer, or nullopt with the status in `status`. A cutoff of 0
    // passes no cutoff argument.
    std::optional<double> ged(const std::string& s1, const std::string& s2, double cutoff = 0,
                              const std::string& modifiers = "") {
        std::vector<Value> args{Value::text(s1), Value::text(s2)};
        if (cutoff != 0) args.push_back(Value::num(cutoff));
        if (!modifiers.empty()) args.push_back(Value::text(modifiers));
        hostsim::CallResult r = compged(args);
        status = r.status;
        EXPECT_TRUE(r.error.empty()) << r.error;
        if (r.status != lix::StatusOk) {
            EXPECT_FALSE(r.number.has_value());
            return std::nullopt;
        }
        return r.number;
    }
    // The table COMPGED uses now.
    Table tableInUse() {
        Table t{};
        const std::int64_t* p = costTable();
        if (p == nullptr) p = lix::DefaultCostTable.word;
        std::copy(p, p + cost::Words, t.begin());
        return t;
    }
    std::int64_t reference(const std::string& s1, const std::string& s2, std::int64_t cutoff,
                           bool ignoreCase) {
        bool readUnwritten = false;
        const std::int64_t answer = reference::compged(s1, s2, cutoff, ignoreCase, tableInUse(), upperMap(),
                                                       classTable(), &readUnwritten);
        EXPECT_FALSE(readUnwritten) << "the procedure read a cell it never wrote";
        return answer;
    }
    std::uint32_t status = 0;
};

struct Known {
    const char* s1;
    const char* s2;
    double cutoff;  // 0: no cutoff argument
    double expected;
};

void checkKnown(Compged& f, const std::vector<Known>& cases, const std::string& modifiers = "");

TEST_F(Compged, DefaultCosts) {
    const std::vector<Known> cases{
        {"", "", 0, 0},
        {"   ", "", 0, 0},
        {"abc", "abc", 0, 0},
        {"abc", "abc   ", 0, 0},
        {"", "abc", 0, 600},       // three FDELETE
        {"abc", "", 0, 600},       // three FINSERT
        {"abc", "abd", 0, 100},
        {"abc", "acb", 0, 20},     // SWAP
        {"ab", "abb", 0, 10},      // TRUNCATE
        {"abb", "ab", 0, 20},      // DOUBLE, cheaper than APPEND at 50
        {"a b", "ab", 0, 10},      // BLANK
        {"a,b", "ab", 0, 30},      // PUNCTUATION
        {"abc", "xyz", 150, 150},
        {"abc", "xyz", 0, 400},    // FREPLACE then two REPLACE
        {"ab", "ba", 0, 20},
        {"ab", "ba", 20, 20},
        {"ab", "ba", 19, 19},
        {"ab", "ba", 21, 20},
        {"ab", "ba", 200, 20},
        {"form", "from", 21, 20},
        {"form", "from", 150, 20},
        {"form", "from", 0, 20},
        {"abcdefgh", "abcdefgh", 1, 0},
        {"x", "abcdefghijklmnopqrstuvwxyz", 100, 100},  // the length test
        {"kitten", "sitting", 5000000000.0, 310},       // above the ceiling: no limit
    };
    checkKnown(*this, cases);
}

void checkKnown(Compged& f, const std::vector<Known>& cases, const std::string& modifiers) {
    const bool ignoreCase = modifiers.find_first_of("iInN") != std::string::npos;
    for (const Known& c : cases) {
        const std::int64_t limit =
            c.cutoff > 0 ? std::min<std::int64_t>(static_cast<std::int64_t>(c.cutoff), NoCutoff)
                         : NoCutoff;
        const std::int64_t literal = f.reference(c.s1, c.s2, limit, ignoreCase);
        const std::optional<double> got = f.ged(c.s1, c.s2, c.cutoff, modifiers);
        ASSERT_TRUE(got.has_value()) << c.s1 << " / " << c.s2 << " status " << f.status;
        EXPECT_EQ(*got, c.expected) << "'" << c.s1 << "' / '" << c.s2 << "' cutoff " << c.cutoff;
        EXPECT_EQ(*got, static_cast<double>(literal)) << "'" << c.s1 << "' / '" << c.s2 << "'";
    }
}

TEST_F(Compged, InvalidCutoffs) {
    struct Case {
        std::vector<Value> args;
        int marked;
    };
    const Case cases[] = {
        {{Value::text("a"), Value::text("b"), Value::num(0.5)}, 2},
        {{Value::text("a"), Value::text("b"), Value::num(2.5)}, 2},
        {{Value::text("a"), Value::text("b"), Value::missing()}, 2},
        {{Value::text("a"), Value::text("b"), Value::num(0)}, 2},
        {{Value::text("a"), Value::text("b"), Value::text("i"), Value::num(3), Value::num(4)}, 4},
    };
    for (const Case& c : cases) {
        hostsim::CallResult r = compged(c.args);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument);
        EXPECT_EQ(r.marks, std::vector<int>{c.marked});
        EXPECT_FALSE(r.number.has_value());
    }
    // A first cutoff at the ceiling or above sets no limit, so a second is taken.
    hostsim::CallResult r = compged({Value::text("abc"), Value::text("xyz"),
                                     Value::num(4294967295.0), Value::num(150)});
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.number, 150.0);
    r = compged({Value::text("abc"), Value::text("xyz"), Value::num(1e12), Value::num(150)});
    EXPECT_EQ(r.number, 150.0);
}

TEST_F(Compged, Modifiers) {
    checkKnown(*this, {{"ABC", "abc", 0, 0}, {"ABD", "abc", 0, 100}}, "i");
    checkKnown(*this, {{"ABC", "abc", 0, 400}});
    EXPECT_EQ(ged("  abc", "abc", 0, "L"), 0.0);
    EXPECT_EQ(ged("  abc", "ab", 0, "l"), 50.0);  // APPEND: string 1 is the longer
    EXPECT_EQ(ged("  abc", "abc"), 20.0);
    EXPECT_EQ(ged("'My Var'n", "MY VAR", 0, "n"), 0.0);
    // Modifier ':' keeps as many leading bytes of the longer string as the shorter has.
    EXPECT_EQ(ged("abcdef", "abx", 0, ":"), 100.0);
    hostsim::CallResult r = compged({Value::text("abc"), Value::text("abd"), Value::text("q")});
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.number, 100.0);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].kind, hostsim::IssuedMessage::Kind::Diagnostic);
    EXPECT_NE(r.messages[0].text.find("COMPGED"), std::string::npos) << r.messages[0].text;
}

TEST_F(Compged, TablesFromCompcost) {
    ASSERT_EQ(compcost({Value::text("MATCH"), Value::num(5)}).status, lix::StatusOk);
    checkKnown(*this, {
                          {"abc", "abc", 0, 15},
                          {"abcd", "abce", 0, 115},  // three matches and a REPLACE
                          {"abc", "abc", 10, 10},    // equal strings, capped by the cutoff
                          {"", "", 0, 0},
                      });
    ASSERT_EQ(compcost({Value::text("BLANK"), Value::num(0)}).status, lix::StatusOk);
    checkKnown(*this, {{"a b c", "abc", 0, 0}, {" a  b", "ab ", 0, 0}, {"a b", "axb", 0, 100}});
    ASSERT_EQ(compcost({Value::text("PUNCTUATION"), Value::num(0)}).status, lix::StatusOk);
    checkKnown(*this, {{"o'neil", "O-Neil", 0, 0}, {"a.b", "ab", 0, 0}}, "i");
}

// A failed COMPCOST leaves the table invalid: every COMPGED call returns
// 120833 with no result and no message, until a COMPCOST call succeeds.
TEST_F(Compged, InvalidTableUntilCompcostSucceeds) {
    ASSERT_EQ(compcost({Value::text("INSERT"), Value::num(1), Value::text("DELETE")}).status,
              lix::StatusInvalidArgument);
    for (int k = 0; k < 3; ++k) {
        hostsim::CallResult r = compged({Value::text("abc"), Value::text("abd")});
        EXPECT_EQ(r.status, lix::StatusMissingResult);
        EXPECT_FALSE(r.number.has_value());
        EXPECT_TRUE(r.messages.empty());
    }
    // An invalid cutoff is reported first.
    EXPECT_EQ(compged({Value::text("a"), Value::text("b"), Value::num(0.5)}).status,
              lix::StatusInvalidArgument);
    ASSERT_EQ(compcost({Value::text("SWAP"), Value::num(3000000000.0)}).status, lix::StatusInvalidArgument);
    EXPECT_EQ(compged({Value::text("abc"), Value::text("abd")}).status, lix::StatusMissingResult);
    ASSERT_EQ(compcost({}).status, lix::StatusOk);
    EXPECT_EQ(ged("abc", "abd"), 100.0);
}

// Strings beyond the 32-byte name buffers take their filtered copies from the
// working block.
TEST_F(Compged, LongStrings) {
    const std::string lower = "the quick brown fox jumps over the lazy dog, twice over";
    std::string upperCase = lower;
    for (char& c : upperCase) c = static_cast<char>(upperMap()[static_cast<std::uint8_t>(c)]);
    checkKnown(*this, {{lower.c_str(), upperCase.c_str(), 0, 0}}, "I");
    EXPECT_EQ(ged(lower, upperCase), static_cast<double>(reference(lower, upperCase, NoCutoff, false)));
    const std::string squeezed = "thequickbrownfoxjumpsoverthelazydog,twiceover";
    EXPECT_EQ(ged(lower, squeezed), 100.0);  // ten blanks at BLANK 10
    ASSERT_EQ(compcost({Value::text("BLANK"), Value::num(0)}).status, lix::StatusOk);
    checkKnown(*this, {{lower.c_str(), squeezed.c_str(), 0, 0}});
    checkKnown(*this, {{lower.c_str(), upperCase.c_str(), 0, 0}, {squeezed.c_str(), upperCase.c_str(), 0, 0}},
               "i");
}

TEST_F(Compged, RowsCannotBeAllocated) {
    const std::string a(1000, 'a'), b(1000, 'b');
    ASSERT_TRUE(ged(a, b, 50.0).has_value());  // the session is set up
    host.failAllocation(1);
    hostsim::CallResult r = compged({Value::text(a), Value::text(b)});
    EXPECT_EQ(r.status, lix::StatusNoMemory);
    EXPECT_FALSE(r.number.has_value());
    EXPECT_EQ(ged(a, b, 50.0), 50.0);
}

// Answers that need no table need no working storage: equal strings, empty
// strings, and lengths further apart than the band (also after blanks are
// dropped) are answered with every allocation refused.
TEST_F(Compged, AnswersWithoutTableTakeNoStorage) {
    ASSERT_TRUE(ged("a", "b").has_value());  // the session is set up
    const std::string longText(5000, 'q');
    host.failAllocation(1, true);
    EXPECT_EQ(ged("abc", "abc"), 0.0);
    EXPECT_EQ(ged("", ""), 0.0);
    EXPECT_EQ(ged("x", "abcdefghijklmnopqrstuvwxyz", 100), 100.0);
    EXPECT_EQ(ged("x", longText, 300), 300.0);
    EXPECT_EQ(ged(longText, longText + "  "), 0.0);
    host.clearAllocationFailures();
    ASSERT_EQ(compcost({Value::text("BLANK"), Value::num(0)}).status, lix::StatusOk);
    host.failAllocation(1, true);
    EXPECT_EQ(ged("a b c d e f g h i j", "abcdefghijklmnopqrstuvwxyz", 100), 100.0);  // 10 letters against 26
    host.clearAllocationFailures();
    EXPECT_EQ(ged("a b c d e f g h i j", "abcdefghij", 100), 0.0);
}

// ------------------------------------------------ against the reference

std::string randomText(std::mt19937_64& rng, std::size_t n, const std::string& alphabet) {
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

// A neighbour of s: swaps, doubled and dropped bytes, replacements, blanks.
std::string edit(std::mt19937_64& rng, std::string s, const std::string& alphabet) {
    const int edits = static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 5) {
            case 0: if (at + 1 < s.size()) std::swap(s[at], s[at + 1]); break;
            case 1: if (!s.empty()) s.insert(at, 1, s[at]); break;
            case 2: if (!s.empty()) s.erase(at, 1); break;
            case 3: if (!s.empty()) s[at] = alphabet[rng() % alphabet.size()]; break;
            default: s.insert(at, 1, ' '); break;
        }
    }
    return s;
}

std::int64_t randomCost(std::mt19937_64& rng, bool negatives) {
    switch (rng() % 8) {
        case 0: return negatives ? -static_cast<std::int64_t>(rng() % 60) : 0;
        case 1: return rng() % 2 ? 2147483647 : (negatives ? -2147483647 : 1);
        case 2: return static_cast<std::int64_t>(rng() % 1000);
        default: return 1 + static_cast<std::int64_t>(rng() % 250);
    }
}

// Sets a random table through COMPCOST: every entry named or left to its
// default, BLANK and PUNCTUATION sometimes 0 (dropped) or unset (not offered).
void setRandomTable(Compged& f, std::mt19937_64& rng, bool negatives) {
    static const char* const names[] = {"INSERT", "DELETE", "REPLACE", "FINSERT", "FDELETE",
                                        "FREPLACE", "APPEND", "TRUNCATE", "DOUBLE", "SINGLE",
                                        "SWAP", "BLANK", "PUNCTUATION", "MATCH"};
    std::vector<Value> args;
    for (const char* name : names) {
        if (rng() % 4 == 0) continue;  // left to its default
        args.push_back(Value::text(name));
        std::int64_t v = randomCost(rng, negatives);
        if (std::string(name) == "MATCH") v = rng() % 3 ? 0 : v / 8;
        args.push_back(Value::num(static_cast<double>(v)));
    }
    ASSERT_EQ(f.compcost(args).status, lix::StatusOk);
}

std::int64_t randomCutoff(std::mt19937_64& rng) {
    switch (rng() % 4) {
        case 0: return NoCutoff;
        case 1: return 1 + static_cast<std::int64_t>(rng() % 60);
        case 2: return 1 + static_cast<std::int64_t>(rng() % 800);
        default: return 1 + static_cast<std::int64_t>(rng() % 5000);
    }
}

void compareOnRandomPairs(Compged& f, std::uint64_t seed, int tables, int pairsPerTable,
                          bool useCompcost, bool negatives) {
    std::mt19937_64 rng(seed);
    const std::string alphabets[] = {"ab", "abc ", "aAbB .,-", "xyzXYZ''..  ", "abcdefghij"};
    const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 8, 11, 16, 31, 33, 40};
    for (int t = 0; t < tables; ++t) {
        if (useCompcost) setRandomTable(f, rng, negatives);
        for (int p = 0; p < pairsPerTable; ++p) {
            const std::string& alphabet = alphabets[rng() % std::size(alphabets)];
            const std::string s1 = randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
            const std::string s2 = rng() % 2 ? edit(rng, s1, alphabet)
                                             : randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
            const std::int64_t cutoff = randomCutoff(rng);
            const bool ignoreCase = rng() % 3 == 0;
            const std::int64_t expected = f.reference(s1, s2, cutoff, ignoreCase);
            const std::optional<double> got =
                f.ged(s1, s2, cutoff < NoCutoff ? static_cast<double>(cutoff) : 0, ignoreCase ? "i" : "");
            ASSERT_TRUE(got.has_value()) << "status " << f.status;
            ASSERT_EQ(*got, static_cast<double>(expected))
                << "'" << s1 << "' / '" << s2 << "' cutoff " << cutoff << (ignoreCase ? " i" : "")
                << " table " << t;
        }
    }
}

TEST_F(Compged, EqualsLiteralProcedureWithDefaultCosts) {
    compareOnRandomPairs(*this, 1, 1, 6000, false, false);
}

TEST_F(Compged, EqualsLiteralProcedureWithRandomTables) {
    compareOnRandomPairs(*this, 2, 300, 25, true, false);
}

TEST_F(Compged, EqualsLiteralProcedureWithNegativeCosts) {
    compareOnRandomPairs(*this, 3, 300, 25, true, true);
}

// Lengths on both sides of the word size and a long text, near and far
// pairs, with cutoffs at the edges: 1, the band's length bound and one
// more (cutoff = minLengthCost times the length difference), the answer
// and its neighbours, and none; with the default table and a random one.
TEST_F(Compged, CutoffEdgesAcrossLengths) {
    std::mt19937_64 rng(5);
    const std::size_t lengths[] = {0, 1, 63, 64, 65, 127, 128, 4096};
    for (int round = 0; round < 2; ++round) {
        if (round == 1) setRandomTable(*this, rng, false);
        const std::int64_t minLength = tableInUse()[cost::minLengthCost];
        for (std::size_t n : lengths) {
            const std::string s1 = randomText(rng, n, "abcd .");
            std::string near = s1;
            for (int k = 0; k < 3 && !near.empty(); ++k) near = edit(rng, near, "abcd .");
            for (const std::string& s2 : {near, randomText(rng, n + rng() % 5, "abcd ."), std::string(n / 2, 'a')}) {
                // The literal procedure's full matrix is slow: one near pair of the long text.
                const bool few = n == 4096;
                if (few && (s2 != near || round == 1)) continue;
                const std::int64_t answer = reference(s1, s2, NoCutoff, false);
                const auto gap = static_cast<std::int64_t>(s1.size() > s2.size() ? s1.size() - s2.size() : s2.size() - s1.size());
                for (std::int64_t cutoff : {std::int64_t{1}, minLength * gap, minLength * (gap + 1),
                                            minLength * (gap + 1) - 1, answer - 1, answer, answer + 1, NoCutoff}) {
                    if (cutoff < 1 || cutoff > NoCutoff || (few && cutoff != answer)) continue;
                    const std::int64_t expected = reference(s1, s2, cutoff, false);
                    const std::optional<double> got = ged(s1, s2, cutoff < NoCutoff ? static_cast<double>(cutoff) : 0);
                    ASSERT_TRUE(got.has_value());
                    ASSERT_EQ(*got, static_cast<double>(expected))
                        << n << "/" << s2.size() << " cutoff " << cutoff << " round " << round;
                }
            }
        }
    }
}

// Longer strings near each other: the band and both exits on long rows.
TEST_F(Compged, EqualsLiteralProcedureOnLongNearPairs) {
    std::mt19937_64 rng(4);
    for (int trial = 0; trial < 150; ++trial) {
        if (trial % 3 == 1) setRandomTable(*this, rng, trial % 2 == 0);
        const std::string s1 = randomText(rng, 60 + rng() % 200, "abcd .");
        std::string s2 = s1;
        for (int k = 0; k < 5; ++k) s2 = edit(rng, s2, "abcd .");
        const std::int64_t cutoff = trial % 4 == 0 ? NoCutoff : 1 + static_cast<std::int64_t>(rng() % 3000);
        const std::int64_t expected = reference(s1, s2, cutoff, false);
        const std::optional<double> got =
            ged(s1, s2, cutoff < NoCutoff ? static_cast<double>(cutoff) : 0);
        ASSERT_TRUE(got.has_value());
        ASSERT_EQ(*got, static_cast<double>(expected)) << "trial " << trial << " cutoff " << cutoff;
    }
}

// ------------------------------------------------ the table's kernels

namespace ged = lix::ged;

// The table on its own, run by every kernel this processor has (the vector
// kernels with 32-bit cells wherever those are exact, the portable one with
// 32-bit and 64-bit cells) against the portable kernel with 64-bit cells:
// whole rows and narrow bands with their rings, rows shorter and longer
// than a vector, every candidate and both exits, costs small, negative and
// beyond the 32-bit bound. Storage starts filled with a pattern, so that a
// read of a cell never written shows.
struct TableCase {
    std::string a, b;
    ged::Problem p;
};

TableCase randomTableCase(std::mt19937_64& rng, const std::uint8_t* classes) {
    static const char* const alphabets[] = {"ab", "ab ,", "aab.b  ,", "abcdefghijklmnop", "xy'-. "};
    static const std::size_t lengths[] = {0, 1, 2, 3, 5, 7, 15, 16, 17, 31, 33, 40, 63, 64, 65, 100, 129, 300};
    const std::string alphabet = alphabets[rng() % std::size(alphabets)];
    TableCase t;
    t.a = randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
    t.b = rng() % 2 ? edit(rng, t.a, alphabet) : randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
    if (t.a.size() > t.b.size()) std::swap(t.a, t.b);
    auto small = [&] { return rng() % 5 == 0 ? -static_cast<std::int64_t>(rng() % 40) : static_cast<std::int64_t>(rng() % 250); };
    auto other = [&]() -> std::int64_t {
        switch (rng() % 6) {
            case 0: return cost::NotSet;
            case 1: return 2147483647;
            case 2: return -static_cast<std::int64_t>(rng() % 30);
            default: return static_cast<std::int64_t>(rng() % 300);
        }
    };
    ged::Costs c{small(), small(), small(), small(), small(), small(), other(), other(),
                 other(), other(), other(), other(), other(), rng() % 3 ? 0 : small() / 4};
    if (rng() % 10 == 0) c.replace = 2147483647;  // beyond the 32-bit bound
    ged::Problem& p = t.p;
    p.a = reinterpret_cast<const std::uint8_t*>(t.a.data());
    p.la = static_cast<std::int64_t>(t.a.size());
    p.b = reinterpret_cast<const std::uint8_t*>(t.b.data());
    p.lb = static_cast<std::int64_t>(t.b.size());
    p.classes = classes;
    p.c = c;
    p.offered = static_cast<std::uint8_t>((rng() % 2 ? ged::BlankClass : 0) | (rng() % 2 ? ged::PunctuationClass : 0));
    const bool banded = rng() % 3 != 0;
    p.cutoff = banded ? 1 + static_cast<std::int64_t>(rng() % 3000) : ged::NoCutoff;
    p.w = banded ? std::min<std::int64_t>(p.lb, static_cast<std::int64_t>(rng() % 45)) : p.lb;
    if (p.lb - p.la > p.w) p.w = p.lb - p.la;  // the table follows the length test
    const std::int64_t shortened = static_cast<std::int64_t>(rng() % 3);
    p.laBeforeSuffix = p.la + shortened;
    p.lbBeforeSuffix = p.lb + shortened;
    p.s = static_cast<std::int64_t>(rng() % 4) * p.c.match;
    return t;
}

std::int64_t runTable(const ged::Problem& p, const ged::TableLayout& layout) {
    std::vector<std::uint8_t> storage(layout.bytes() + 64, 0xA7);
    return ged::RunTable(p, layout, storage.data());
}

TEST(CompgedKernels, EveryKernelGivesThePortable64BitTable) {
    std::array<std::uint8_t, 256> classes{};
    classes[' '] = ged::BlankClass;
    for (const char ch : std::string(".,-'")) classes[static_cast<std::uint8_t>(ch)] = ged::PunctuationClass;
    int vectorRuns = 0;
    std::mt19937_64 rng(21);
    for (int trial = 0; trial < 4000; ++trial) {
        const TableCase t = randomTableCase(rng, classes.data());
        const std::int64_t expected = runTable(t.p, ged::TableLayout::For(t.p, lix::simd::Level::Portable, false));
        for (const lix::simd::Level k : lix::simd::Levels) {
            if (!lix::simd::LevelRuns(k)) continue;
            const ged::TableLayout layout = ged::LayoutFor(t.p, k);
            vectorRuns += layout.kernel != lix::simd::Level::Portable;
            ASSERT_EQ(runTable(t.p, layout), expected)
                << "level " << lix::simd::LevelName(k) << " lanes " << ged::KernelLanes(layout.kernel) << " '" << t.a
                << "' / '" << t.b << "' w " << t.p.w << " cutoff " << t.p.cutoff << " narrow " << layout.narrow
                << " trial " << trial;
        }
    }
    EXPECT_GT(vectorRuns, 1000);  // most cases are within the 32-bit bound
    // The portable level always runs; SSE2 wherever the vector kernels are built.
    EXPECT_TRUE(lix::simd::LevelRuns(lix::simd::Level::Portable));
    EXPECT_EQ(lix::simd::LevelRuns(lix::simd::Level::Sse2), lix::simd::BuiltLevel >= lix::simd::Level::Sse2);
}

// The 32-bit bound: the costs every cell may take must be small, the
// others small or at least Clamp32, and the lengths times the largest cost
// below Reach32.
TEST(CompgedKernels, NarrowCellsOnlyWhereExact) {
    const ged::Costs defaults{100, 100, 100, 200, 200, 200, 50, 10, 20, 20, 20, 10, 30, 0};
    EXPECT_TRUE(ged::NarrowExact(defaults, ged::BlankClass | ged::PunctuationClass, 1000, 1000));
    EXPECT_TRUE(ged::NarrowExact(defaults, 0, 300000, 300000));
    EXPECT_FALSE(ged::NarrowExact(defaults, 0, 400000, 400000));
    ged::Costs c = defaults;
    c.append = cost::NotSet;
    c.swap = 2147483647;
    EXPECT_TRUE(ged::NarrowExact(c, 0, 1000, 1000));
    c.replace = 2147483647;
    EXPECT_FALSE(ged::NarrowExact(c, 0, 10, 10));
    c = defaults;
    c.dbl = -2147483647;
    EXPECT_FALSE(ged::NarrowExact(c, 0, 10, 10));
    c = defaults;
    c.blank = -2147483647;
    EXPECT_TRUE(ged::NarrowExact(c, ged::PunctuationClass, 10, 10));  // BLANK not offered
    EXPECT_FALSE(ged::NarrowExact(c, ged::BlankClass, 10, 10));
}

#if defined(LIX_TEST_XINUSE)
// The upper halves of the vector registers the processor reports in use
// (XGETBV with ECX = 1: bit 2 the upper halves of YMM0-15, bit 6 the upper
// halves of ZMM0-15), or -1 when it cannot tell.
int upperHalvesInUse() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(0xD, 1, &a, &b, &c, &d) == 0 || (a & 4) == 0) return -1;
    unsigned lo = 0, hi = 0;
    asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return static_cast<int>(lo & 0x44);
}

// A wide kernel hands back with the upper halves clear, whichever way the
// row ends (after the last block of lanes or after cells one by one): code
// compiled for SSE, the host's included, runs several times slower while
// they are set.
TEST(CompgedKernels, WideKernelsLeaveUpperHalvesClear) {
    if (upperHalvesInUse() < 0) GTEST_SKIP() << "the processor does not report the registers in use";
    std::array<std::uint8_t, 256> classes{};
    classes[' '] = ged::BlankClass;
    std::mt19937_64 rng(3);
    for (const lix::simd::Level k : {lix::simd::Level::Avx2, lix::simd::Level::Avx512bw}) {
        if (!lix::simd::LevelRuns(k)) continue;
        for (const std::size_t n : {std::size_t{64}, std::size_t{70}, std::size_t{300}}) {
            const std::string a = randomText(rng, n, "ab c"), b = edit(rng, a, "ab c");
            ged::Problem p{};
            p.a = reinterpret_cast<const std::uint8_t*>(a.data());
            p.la = static_cast<std::int64_t>(a.size());
            p.b = reinterpret_cast<const std::uint8_t*>(b.data());
            p.lb = static_cast<std::int64_t>(b.size());
            if (p.la > p.lb) {
                std::swap(p.a, p.b);
                std::swap(p.la, p.lb);
            }
            p.classes = classes.data();
            p.c = {100, 100, 100, 200, 200, 200, 50, 10, 20, 20, 20, 10, 30, 0};
            p.offered = ged::BlankClass;
            p.w = p.lb;
            p.cutoff = ged::NoCutoff;
            p.laBeforeSuffix = p.la;
            p.lbBeforeSuffix = p.lb;
            const ged::TableLayout layout = ged::LayoutFor(p, k);
            ASSERT_EQ(layout.kernel, k);
            std::vector<std::uint8_t> storage(layout.bytes() + 64);
            ged::RunTable(p, layout, storage.data());
            EXPECT_EQ(upperHalvesInUse(), 0) << "level " << lix::simd::LevelName(k) << " length " << n;
        }
    }
}
#endif

}  // namespace
