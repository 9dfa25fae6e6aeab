// Matching at table scale: a column of queries against a list of choices,
// scored as COMPLEV(query, choice, ...) or COMPGED(query, choice, ...)
// would score each pair, keeping the best k a query or every pair below
// the cutoff, without the whole matrix.
//
// Every score equals the entry's answer for the same texts, cutoff, modifier
// lists and cost table. A query is prepared once (modifiers, trailing
// blanks, and for COMPLEV the match vectors of its bytes), the choices once
// for all queries (modifiers, trailing blanks, grouped by length). A COMPLEV
// query of up to 64 bytes is scored by bit-parallel columns (Myers, Hyyrö)
// against several choices of one length at once, a choice a vector lane;
// longer queries, modifier lists with ':' (which tie the two strings of a
// pair together) and every COMPGED pair go through the entries' own kernels
// (strings/compare/).
//
// Texts are handed in by pointer and length and never copied or written, so
// that a caller holding arrays of texts passes views of them. The library
// runs outside the module: it allocates, and it starts threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "strings/compare/cost_table.h"
#include "strings/simd/level.h"

namespace lix::match {

// One text: its bytes and their number. A negative length counts as 0, as
// the entries read it; lengths are read as signed 32-bit counts.
struct TextRef {
    const std::uint8_t* data = nullptr;
    std::int64_t length = 0;
};

enum class Scorer : std::uint8_t { Complev, Compged };

// The host's single-byte tables the entries read: the UppercaseMap (case
// folding, the modifier letters, name literals) and the CharClassTable
// (COMPGED's blank and punctuation classes). 256 bytes each.
struct Tables {
    const std::uint8_t* upper = nullptr;
    const std::uint8_t* classes = nullptr;
};

struct Options {
    Scorer scorer = Scorer::Complev;
    // The cutoff argument, as the entry takes it (a whole number from 1; above
    // the entry's largest cutoff it is that one). None: no limit. Pairs
    // scoring the cutoff or more are left out: the entry's answer does not
    // tell them apart.
    std::optional<double> cutoff;
    // Modifier lists (I, L, N, :, blank; either case), applied in order as the
    // entry applies its character arguments.
    std::vector<std::string> modifiers;
    // COMPGED's cost table, as COMPCOST leaves it in the session (word 0
    // 4294967295: invalid, as after a failed COMPCOST call).
    CostTable costs = DefaultCostTable;
    // The best k choices a query, best first (ties in choice order); 0: every
    // pair that the cutoff keeps.
    std::size_t k = 0;
    // Threads the queries are split over (0 counts as 1). The output does
    // not depend on it.
    unsigned workers = 1;
    // The widest vector level the kernels may use (further capped by what
    // the processor runs).
    simd::Level levelCap = simd::TopLevel;
    Tables tables;
};

enum class Status : std::uint8_t {
    Ok,
    InvalidCutoff,  // the entry returns 120836 for this cutoff
    InvalidCosts,   // the cost table is marked invalid: COMPGED returns 120833
    NoTables,       // Options::tables not given
};

const char* StatusText(Status status) noexcept;

// One kept pair: indexes into the queries and the choices, and the score
// (the entry's answer, a whole number; COMPGED's may be negative).
struct Match {
    std::uint32_t query;
    std::uint32_t choice;
    std::int64_t score;
};

// The options checked and digested once: the cutoff as the entry reads it,
// the modifier letters, the costs.
struct Plan {
    Scorer scorer = Scorer::Complev;
    std::int64_t cutoff = 0;     // the entry's cutoff (its largest when none is given)
    bool filtered = false;       // a cutoff below the largest: pairs scoring it are left out
    bool ignoreCase = false;     // I or N in some list
    bool pairwise = false;       // ':' in some list: each pair is prepared together
    std::vector<std::string> lists;  // each list's known letters, upper case, blanks dropped
    std::vector<bool> truncates;     // whether list i held ':'
    std::string unknownLetters;      // letters the entry would report and ignore (upper case)
    CostTable costs = DefaultCostTable;
    std::size_t k = 0;
    unsigned workers = 1;
    simd::Level level = simd::Level::Portable;  // the level the kernels use
    Tables tables;
};

Status MakePlan(const Options& options, Plan& plan);

// The choices prepared once for every query of a plan.
class Choices {
public:
    Choices(const Plan& plan, std::span<const TextRef> texts);
    std::size_t size() const noexcept { return raw_.size(); }

    // A prepared text: after the modifiers and without trailing blanks
    // (when the plan is not pairwise; else the text as given).
    struct Prepared {
        const std::uint8_t* data;
        std::int32_t length;
    };
    const Prepared& prepared(std::size_t i) const noexcept { return prepared_[i]; }
    const TextRef& raw(std::size_t i) const noexcept { return raw_[i]; }

    // Choices of one prepared length, in choice order.
    struct Group {
        std::int32_t length;
        std::uint32_t begin, end;  // into order()
    };
    const std::vector<Group>& groups() const noexcept { return groups_; }
    const std::vector<std::uint32_t>& order() const noexcept { return order_; }
    // The prepared text at place `at` of order(): the groups' texts are kept
    // one after the other in that order, so that a group is read straight
    // through rather than scattered over the caller's memory.
    const Prepared& sorted(std::uint32_t at) const noexcept { return sorted_[at]; }

private:
    std::vector<TextRef> raw_;
    std::vector<Prepared> prepared_;
    std::vector<std::uint8_t> names_;  // decoded name literals, 32 bytes a choice when N is used
    std::vector<Group> groups_;
    std::vector<std::uint32_t> order_;
    std::vector<std::uint8_t> packed_;
    std::vector<Prepared> sorted_;
};

// Scores of one query against every choice, in choice order: exactly the
// entry's answers. One thread.
std::vector<std::int64_t> ScoreAll(const Plan& plan, TextRef query, const Choices& choices);

// The kept pairs of every query against the choices, by query, each
// query's best first (ties in choice order), at most k a query when k > 0.
// Out of memory in any thread: std::bad_alloc here, once every thread ended.
std::vector<Match> MatchAll(const Plan& plan, std::span<const TextRef> queries, const Choices& choices);

// MakePlan, Choices and MatchAll in one: Status::Ok with `out` filled, or
// the reason nothing was scored.
Status Run(const Options& options, std::span<const TextRef> queries, std::span<const TextRef> choices,
           std::vector<Match>& out);

}  // namespace lix::match
