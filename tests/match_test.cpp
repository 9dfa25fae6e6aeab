// The matching library against the entries: every score it gives equals
// what COMPLEV or COMPGED, called through the loaded module, answers for the
// same pair, cutoff and modifier lists (and COMPCOST's table), at every
// vector level; the best k and the pairs below the cutoff are those the
// entries' answers give.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hostsim/tables.h"
#include "match/match.h"
#include "session/session_record.h"
#include "strings/simd/level.h"
#include "test_support.h"

namespace lix::match {
static bool operator==(const Match& a, const Match& b) {
    return a.query == b.query && a.choice == b.choice && a.score == b.score;
}
[[maybe_unused]] static void PrintTo(const Match& m, std::ostream* os) {
    *os << "(" << m.query << ", " << m.choice << ", " << m.score << ")";
}
}  // namespace lix::match

namespace {

using lix::match::Match;
using lix::match::Options;
using lix::match::Scorer;
using lix::match::Status;
using lix::match::TextRef;
using lixtest::N;
using lixtest::T;

TextRef Ref(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::int64_t>(s.size())}; }
std::vector<TextRef> Refs(const std::vector<std::string>& v) {
    std::vector<TextRef> r;
    for (const std::string& s : v) r.push_back(Ref(s));
    return r;
}

Options Base(Scorer scorer) {
    Options o;
    o.scorer = scorer;
    o.tables = {hostsim::latin1::uppercaseMap().data(), hostsim::latin1::charClassTable().data()};
    return o;
}

// Name-like texts: syllables in either case, blanks before and after,
// punctuation, name literals, now and then a long one (past one 64-bit
// word) or an empty one.
std::string RandomName(std::mt19937_64& rng) {
    static const char* const syllables[] = {"an", "ber", "ka", "LI", "mo", "Ro", "sch", "th", "u", "ie", "o'", "-", ".", " "};
    const unsigned shape = rng() % 20;
    if (shape == 0) return "";
    std::string s;
    const std::size_t parts = shape == 1 ? 30 + rng() % 20 : 2 + rng() % 6;
    for (std::size_t i = 0; i < parts; ++i) s += syllables[rng() % std::size(syllables)];
    if (shape == 2) s = "'" + s + "'n";  // a name literal (when no quote inside spoils it)
    if (shape == 3) s = "  " + s;
    if (shape == 4) s += "   ";
    return s;
}

// A near copy: a few bytes changed, dropped, doubled or swapped.
std::string Edited(std::mt19937_64& rng, std::string s) {
    for (int e = static_cast<int>(rng() % 3); e >= 0 && !s.empty(); --e) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 4) {
            case 0: s[at] = "aeKt ."[rng() % 6]; break;
            case 1: s.erase(at, 1); break;
            case 2: s.insert(at, 1, s[at]); break;
            default:
                if (at + 1 < s.size()) std::swap(s[at], s[at + 1]);
        }
    }
    return s;
}

class Matching : public lixtest::ModuleHost {
protected:
    // The entry's answer for one pair.
    std::int64_t entry(Scorer scorer, const std::string& q, const std::string& c, std::optional<double> cutoff,
                       const std::vector<std::string>& lists) {
        std::vector<hostsim::Value> args{T(q), T(c)};
        if (cutoff) args.push_back(N(*cutoff));
        for (const std::string& l : lists) args.push_back(T(l));
        const hostsim::CallResult r = call(scorer == Scorer::Complev ? "COMPLEV" : "COMPGED", args);
        EXPECT_EQ(r.status, lix::StatusOk) << lixtest::show(args);
        return static_cast<std::int64_t>(r.number.value_or(-1));
    }

    // The session's cost table after COMPCOST with these arguments.
    lix::CostTable compcost(const std::vector<hostsim::Value>& args) {
        EXPECT_EQ(call("COMPCOST", args).status, lix::StatusOk);
        const auto* session = static_cast<const lix::SessionContext*>(host.session().slot(lix::SessionContextSlot));
        lix::CostTable t{};
        std::copy(session->costTable, session->costTable + lix::cost::Words, t.word);
        return t;
    }

    // Compares the library with the entries over queries x choices for the
    // options, at every level that runs here.
    void compare(Options o, const std::vector<std::string>& queries, const std::vector<std::string>& choices) {
        std::vector<std::vector<std::int64_t>> expected;
        for (const std::string& q : queries) {
            expected.emplace_back();
            for (const std::string& c : choices) expected.back().push_back(entry(o.scorer, q, c, o.cutoff, o.modifiers));
        }
        std::string what = std::string(o.scorer == Scorer::Complev ? "COMPLEV" : "COMPGED") + " cutoff " +
                                 (o.cutoff ? std::to_string(*o.cutoff) : "none") + " lists";
        for (const std::string& l : o.modifiers) what += " '" + l + "'";
        for (const lix::simd::Level level : lix::simd::Levels) {
            if (!lix::simd::LevelRuns(level)) continue;
            o.levelCap = level;
            lix::match::Plan plan;
            ASSERT_EQ(lix::match::MakePlan(o, plan), Status::Ok);
            const std::vector<TextRef> choiceRefs = Refs(choices);
            const lix::match::Choices prepared(plan, choiceRefs);
            for (std::size_t q = 0; q < queries.size(); ++q) {
                const std::vector<std::int64_t> got = lix::match::ScoreAll(plan, Ref(queries[q]), prepared);
                for (std::size_t c = 0; c < choices.size(); ++c) {
                    ASSERT_EQ(got[c], expected[q][c]) << what << " level " << lix::simd::LevelName(level) << " '"
                                                      << queries[q] << "' / '" << choices[c] << "'";
                }
            }
            for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
                for (const unsigned workers : {1u, 2u, 3u, 8u}) {
                    plan.k = k;
                    plan.workers = workers;
                    const std::vector<TextRef> queryRefs = Refs(queries);
                    const std::vector<Match> got = lix::match::MatchAll(plan, queryRefs, prepared);
                    ASSERT_EQ(got, Kept(expected, plan)) << what << " level " << lix::simd::LevelName(level) << " k "
                                                         << k << " workers " << workers;
                }
            }
        }
    }

    // What the entries' answers keep: below the cutoff when it limits, best
    // first, ties in choice order, k a query.
    static std::vector<Match> Kept(const std::vector<std::vector<std::int64_t>>& scores, const lix::match::Plan& plan) {
        std::vector<Match> out;
        for (std::size_t q = 0; q < scores.size(); ++q) {
            std::vector<Match> row;
            for (std::size_t c = 0; c < scores[q].size(); ++c) {
                if (plan.filtered && scores[q][c] >= plan.cutoff) continue;
                row.push_back({static_cast<std::uint32_t>(q), static_cast<std::uint32_t>(c), scores[q][c]});
            }
            std::stable_sort(row.begin(), row.end(), [](const Match& a, const Match& b) { return a.score < b.score; });
            if (plan.k > 0 && row.size() > plan.k) row.resize(plan.k);
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }
};

}  // namespace

namespace {

// The modifier lists and cutoffs every scorer is tried with.
const std::vector<std::vector<std::string>> ModifierCases = {
    {}, {"i"}, {"L"}, {"n"}, {":"}, {"Il"}, {"l:"}, {"i", ":"}, {":", "N"}, {"x i"}, {" ", "LN:"}};
const std::vector<std::optional<double>> CutoffCases = {std::nullopt, 1, 2, 3, 5, 40, 999999, 5000000};

// Queries and choices: random names, near copies of each other, equal
// lengths many (so that lanes fill), the extremes.
void Texts(std::uint64_t seed, std::vector<std::string>& queries, std::vector<std::string>& choices) {
    std::mt19937_64 rng(seed);
    queries = {"", "   ", "a", std::string(64, 'k'), std::string(65, 'k') + "x"};
    for (int i = 0; i < 9; ++i) queries.push_back(RandomName(rng));
    choices = {"", "a", "A", std::string(63, 'k'), std::string(70, 'k')};
    for (int i = 0; i < 45; ++i) {
        choices.push_back(rng() % 2 ? Edited(rng, queries[rng() % queries.size()]) : RandomName(rng));
    }
}

TEST_F(Matching, ComplevEqualsTheEntry) {
    std::vector<std::string> queries, choices;
    Texts(1, queries, choices);
    for (const auto& lists : ModifierCases) {
        for (const auto& cutoff : CutoffCases) {
            Options o = Base(Scorer::Complev);
            o.cutoff = cutoff;
            o.modifiers = lists;
            compare(o, queries, choices);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Matching, CompgedEqualsTheEntry) {
    std::vector<std::string> queries, choices;
    Texts(2, queries, choices);
    const std::vector<std::optional<double>> cutoffs = {std::nullopt, 1, 50, 150, 400, 4294967295.0, 1e12};
    for (const auto& lists : ModifierCases) {
        for (const auto& cutoff : cutoffs) {
            Options o = Base(Scorer::Compged);
            o.cutoff = cutoff;
            o.modifiers = lists;
            compare(o, queries, choices);
            if (HasFatalFailure()) return;
        }
    }
}

// Tables set by COMPCOST: blanks and punctuation dropped (cost 0), every
// operation offered, negative costs, MATCH above 0.
TEST_F(Matching, CompgedWithTheSessionsTable) {
    std::vector<std::string> queries, choices;
    Texts(3, queries, choices);
    const std::vector<std::vector<hostsim::Value>> tables = {
        {T("BLANK"), N(0), T("PUNCTUATION"), N(0)},
        {T("INSERT"), N(7), T("DELETE"), N(9), T("APPEND"), N(3), T("TRUNCATE"), N(2), T("DOUBLE"), N(1),
         T("SINGLE"), N(1), T("SWAP"), N(4), T("BLANK"), N(5), T("PUNCTUATION"), N(6), T("MATCH"), N(1)},
        {T("REPLACE"), N(-5), T("MATCH"), N(-1), T("FINSERT"), N(3)},
    };
    for (const auto& args : tables) {
        const lix::CostTable table = compcost(args);
        for (const auto& lists : {std::vector<std::string>{}, std::vector<std::string>{"i"},
                                  std::vector<std::string>{"L:"}}) {
            for (const auto& cutoff : {std::optional<double>{}, std::optional<double>{30}}) {
                Options o = Base(Scorer::Compged);
                o.costs = table;
                o.cutoff = cutoff;
                o.modifiers = lists;
                compare(o, queries, choices);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Many choices of a query's length, so that every batch of lanes is full
// and several run, with a k that keeps tightening the bound.
TEST_F(Matching, FullLanes) {
    std::mt19937_64 rng(4);
    std::vector<std::string> queries = {"Johannsen", "schmidt", "kowalczyk-nowak", "a"};
    std::vector<std::string> choices;
    for (int i = 0; i < 200; ++i) choices.push_back(Edited(rng, queries[rng() % queries.size()]));
    for (const auto& cutoff : {std::optional<double>{}, std::optional<double>{3}}) {
        Options o = Base(Scorer::Complev);
        o.cutoff = cutoff;
        o.modifiers = {"i"};
        compare(o, queries, choices);
    }
}

TEST(MatchPlan, RefusesWhatTheEntryRefuses) {
    struct Case { Scorer scorer; std::optional<double> cutoff; bool invalidTable; Status expected; };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {Scorer::Complev, 0.5, false, Status::InvalidCutoff},
        {Scorer::Complev, 2.5, false, Status::InvalidCutoff},
        {Scorer::Complev, 0, false, Status::InvalidCutoff},
        {Scorer::Complev, inf, false, Status::InvalidCutoff},
        {Scorer::Complev, std::numeric_limits<double>::quiet_NaN(), false, Status::InvalidCutoff},
        {Scorer::Complev, 1, false, Status::Ok},
        {Scorer::Complev, 5000000, false, Status::Ok},
        {Scorer::Compged, 2.5, false, Status::InvalidCutoff},
        {Scorer::Compged, 1e12, false, Status::Ok},
        {Scorer::Compged, std::nullopt, true, Status::InvalidCosts},
        {Scorer::Complev, std::nullopt, true, Status::Ok},  // COMPLEV reads no table
    };
    for (const Case& c : cases) {
        Options o = Base(c.scorer);
        o.cutoff = c.cutoff;
        if (c.invalidTable) o.costs.word[lix::cost::minLengthCost] = lix::cost::NotSet;
        lix::match::Plan plan;
        EXPECT_EQ(lix::match::MakePlan(o, plan), c.expected) << (c.cutoff ? *c.cutoff : -1);
    }
    Options o;
    lix::match::Plan plan;
    EXPECT_EQ(lix::match::MakePlan(o, plan), Status::NoTables);
}

TEST(MatchPlan, CutoffAndLetters) {
    Options o = Base(Scorer::Complev);
    o.cutoff = 5000000;
    o.modifiers = {"i x", ":"};
    lix::match::Plan plan;
    ASSERT_EQ(lix::match::MakePlan(o, plan), Status::Ok);
    EXPECT_EQ(plan.cutoff, 999999);
    EXPECT_FALSE(plan.filtered);  // the largest cutoff limits nothing
    EXPECT_TRUE(plan.ignoreCase);
    EXPECT_TRUE(plan.pairwise);
    EXPECT_EQ(plan.unknownLetters, "X");
}

}  // namespace
