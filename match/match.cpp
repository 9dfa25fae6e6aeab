/*
 * Scores each query against every choice with the COMPLEV or COMPGED kernels and keeps, per query,
 * the pairs under the cutoff or the best k. MakePlan turns the options into a Plan, and Choices
 * prepares every choice once, groups the choices by prepared length and packs their bytes in group
 * order. MatchAll hands queries to threads; each thread has one Worker that prepares a query and
 * scores choices, and a Keeper for each query that holds the kept pairs and supplies a bound that
 * tightens as pairs are kept. For COMPLEV without ':', MatchQuery visits length groups nearest
 * first and stops once the length difference alone reaches the bound. A Worker holds references to
 * the Plan and Choices, so both must outlive it, and results are joined in query order whatever
 * the thread count.
 */
#include "match/match.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "match/query_masks.h"
#include "strings/common/trimmed_length.h"
#include "strings/compare/compged_core.h"
#include "strings/compare/descriptors.h"
#include "strings/compare/edit_arguments.h"
#include "strings/compare/levenshtein.h"

namespace lix::match {

const char* StatusText(Status status) noexcept {
    switch (status) {
        case Status::Ok: return "ok";
        case Status::InvalidCutoff: return "the cutoff is not a whole number from 1";
        case Status::InvalidCosts: return "the cost table is marked invalid (a failed COMPCOST call)";
        case Status::NoTables: return "the host's case map and class table are not given";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "unknown status";
}

namespace {

// The largest cutoff each scorer's entry takes; it stands in when no cutoff is given and decides
// whether the plan filters.
std::int64_t Ceiling(Scorer scorer) noexcept {
    return scorer == Scorer::Complev ? levenshtein::Unbounded : ged::NoCutoff;
}

// A working string on a text, as the entry reads its argument.
EditString Working(TextRef t) noexcept {
    EditString s;
    s.data = t.data;
    s.length = static_cast<std::int32_t>(t.length);
    return s;
}

// The plan's modifier lists applied to one string alone, and its trailing
// blanks dropped (plans without ':', where each string's letters act on it
// alone).
void PrepareAlone(const Plan& plan, EditString& s) noexcept {
    for (const std::string& list : plan.lists) {
        for (const char letter : list) ApplyEditLetter(letter, s, plan.tables.upper);
    }
    // Trimming runs after the modifiers, so it sees the bytes they produced.
    s.length = TrimmedLength(s.data, s.length);
}

// The plan's modifier lists applied to a pair, each list ending with its
// ':' step, as the entry applies them (trailing blanks still counted).
void PreparePair(const Plan& plan, EditString (&s)[2]) noexcept {
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
        for (const char letter : plan.lists[i]) {
            ApplyEditLetter(letter, s[0], plan.tables.upper);
            ApplyEditLetter(letter, s[1], plan.tables.upper);
        }
        // The ':' step runs once all of the list's letters have been applied to both strings, so
        // it acts on the modified lengths.
        if (plan.truncates[i]) TruncateToShorter(s[0].length, s[1].length);
    }
}

// Working storage of the entries' kernels for one comparison: blocks kept
// from one comparison to the next and handed out again after reset().
class Arena {
public:
    void reset() noexcept { used_ = 0; }
    void* allocate(std::uint64_t bytes) {
        // Whole 8-byte words plus one spare; for example, 20 bytes gives 3 + 1 = 4 words. A reused
        // block keeps old contents, so callers cannot count on zeroed memory.
        const std::size_t words = static_cast<std::size_t>((bytes + 7) / 8) + 1;
        // Each call takes the next slot; a slot's block is replaced only when it is too small, so
        // pointers stay valid until the next reset().
        if (used_ == blocks_.size()) {
            blocks_.emplace_back();
            sizes_.push_back(0);
        }
        if (sizes_[used_] < words) {
            blocks_[used_] = std::make_unique<std::uint64_t[]>(words);
            sizes_[used_] = words;
        }
        return blocks_[used_++].get();
    }

private:
    std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
    std::vector<std::size_t> sizes_;
    std::size_t used_ = 0;
};

// The best-first order of kept pairs: score, then choice.
bool Better(const Match& a, const Match& b) noexcept {
    // A lower score is better, and equal scores fall back to the lower choice index.
    return a.score != b.score ? a.score < b.score : a.choice < b.choice;
}

// One thread's state: the query being scored and the storage it reuses.
class Worker {
public:
    Worker(const Plan& plan, const Choices& choices) : plan_(plan), choices_(choices) {}

    void setQuery(TextRef query) {
        // Must run before score() or scoreGroup(). Pairwise plans keep only the raw query, because
        // each pair is prepared together in score().
        raw_ = query;
        query_ = Working(query);
        masked_ = false;
        if (plan_.pairwise) return;
        PrepareAlone(plan_, query_);
        // Masks are built only for 1 to 64 bytes, the lengths the bit-parallel path takes; the
        // case map is passed only when case is ignored, so the masks fold case.
        if (plan_.scorer == Scorer::Complev && query_.length >= 1 && query_.length <= 64) {
            BuildMasks(query_.data, query_.length, plan_.ignoreCase ? plan_.tables.upper : nullptr, masks_);
            masked_ = true;
        }
    }

    // The score of the query against choice i: the entry's answer when it
    // lies below `bound`, else at least `bound` (COMPLEV; COMPGED is always
    // scored under the plan's cutoff, as its band depends on it).
    std::int64_t score(std::uint32_t i, std::int64_t bound) {
        arena_.reset();
        auto allocate = [this](std::size_t bytes) { return arena_.allocate(bytes); };
        if (plan_.scorer == Scorer::Complev) {
            const auto b = static_cast<std::int32_t>(bound);
            if (!plan_.pairwise) {
                const Choices::Prepared& c = choices_.prepared(i);
                if (masked_) {
                    // Edit distance is at least the length difference, so b is returned unscored;
                    // for example, lengths 10 and 3 with b 5 give 7 ≥ 5, and the result is 5.
                    if (std::abs(query_.length - c.length) >= b) return b;
                    return MaskedDistance(masks_, c.data, c.length, b);
                }
                return Levenshtein(query_.data, query_.length, c.data, c.length, b, allocate);
            }
            EditString s[2] = {Working(raw_), Working(choices_.raw(i))};
            PreparePair(plan_, s);
            // Trailing blanks are counted by the ':' steps but dropped before scoring.
            for (EditString& e : s) e.length = TrimmedLength(e.data, e.length);
            return Levenshtein(s[0].data, s[0].length, s[1].data, s[1].length, b, allocate);
        }
        // COMPGED takes the plan's cutoff, not the caller's bound, and the level lambda always
        // reports the plan's fixed level.
        const ged::GedSetting setting{plan_.cutoff, plan_.ignoreCase, plan_.costs.word, plan_.tables.upper,
                                      plan_.tables.classes};
        const simd::Level level = plan_.level;
        auto levelNow = [level]() noexcept { return level; };
        std::int64_t value = 0;
        if (!plan_.pairwise) {
            const Choices::Prepared& c = choices_.prepared(i);
            const ged::GedStrings pair{{query_.data, c.data}, {query_.length, c.length},
                                       {names_[0], names_[1]}};
            ged::Distance(pair, setting, allocate, levelNow, value);
            return value;
        }
        EditString s[2] = {Working(raw_), Working(choices_.raw(i))};
        PreparePair(plan_, s);
        const ged::GedStrings pair{{s[0].data, s[1].data}, {s[0].length, s[1].length},
                                   {s[0].nameBuffer, s[1].nameBuffer}};
        ged::Distance(pair, setting, allocate, levelNow, value);
        return value;
    }

    // Scores the choices of group g under `bound`: each(choice, score),
    // choices in group order. Only for COMPLEV plans without ':'.
    template <class Each>
    void scoreGroup(const Choices::Group& g, std::int64_t bound, Each&& each) {
        const std::vector<std::uint32_t>& order = choices_.order();
        const auto b = static_cast<std::int32_t>(bound);
        std::uint32_t at = g.begin;
        // The whole group is ruled out by length alone, so every member is reported at the bound.
        if (std::abs(query_.length - g.length) >= b) {
            for (; at < g.end; ++at) each(order[at], bound);
            return;
        }
        if (masked_) {
            const int lanes = BatchLanes(plan_.level, masks_, g.length);
            // The batch path is used only when the group fills at least half the lanes; smaller
            // groups are scored one by one below.
            if (lanes > 0 && g.end - g.begin >= static_cast<std::uint32_t>(lanes) / 2) {
                const std::uint8_t* texts[64];
                std::int32_t out[64];
                while (at < g.end) {
                    const int count = static_cast<int>(std::min<std::uint32_t>(g.end - at, lanes));
                    for (int l = 0; l < lanes; ++l) {
                        // When fewer texts than lanes remain, the spare lanes repeat the last real
                        // text so every lane reads valid bytes; only the first count results are
                        // passed on. For example, with 8 lanes and 3 texts left, lanes 3 to 7 read
                        // text at+2.
                        texts[l] = choices_.sorted(at + static_cast<std::uint32_t>(std::min(l, count - 1))).data;
                    }
                    LaneDistances(plan_.level, masks_, texts, g.length, b, out);
                    for (int l = 0; l < count; ++l) each(order[at + l], out[l]);
                    at += count;
                }
                return;
            }
        }
        for (; at < g.end; ++at) each(order[at], scoreSorted(at, bound));
    }

    const EditString& query() const noexcept { return query_; }

private:
    // score() for the choice at place `at` of the groups' order (COMPLEV
    // plans without ':'), read from the packed copy.
    std::int64_t scoreSorted(std::uint32_t at, std::int64_t bound) {
        const Choices::Prepared& c = choices_.sorted(at);
        const auto b = static_cast<std::int32_t>(bound);
        if (masked_) return MaskedDistance(masks_, c.data, c.length, b);
        arena_.reset();
        auto allocate = [this](std::size_t bytes) { return arena_.allocate(bytes); };
        return Levenshtein(query_.data, query_.length, c.data, c.length, b, allocate);
    }

    template <class Allocate>
    std::int32_t Levenshtein(const std::uint8_t* a, std::int32_t la, const std::uint8_t* b, std::int32_t lb,
                             std::int32_t bound, Allocate& allocate) {
        return plan_.ignoreCase
                   ? levenshtein::CappedDistance(a, la, b, lb, bound, levenshtein::Folded{plan_.tables.upper}, allocate)
                   : levenshtein::CappedDistance(a, la, b, lb, bound, levenshtein::Identity{}, allocate);
    }

    const Plan& plan_;
    const Choices& choices_;
    TextRef raw_;
    EditString query_;
    bool masked_ = false;
    QueryMasks masks_;
    Arena arena_;
    std::uint8_t names_[2][NameBufferBytes];
};

// The pairs a query keeps: below the cutoff when there is one, the best k
// when k > 0, best first.
class Keeper {
public:
    Keeper(const Plan& plan, std::uint32_t query) : plan_(plan), query_(query) {}

    // The bound under which a COMPLEV score still matters: the cutoff, or
    // one above the worst of k kept pairs (a tie may still enter, by choice
    // order).
    std::int64_t bound() const noexcept {
        // For example, with k = 2, kept scores 3 and 5 and cutoff 10, the bound is 6, so a later 5
        // with a lower choice index can still displace the kept 5.
        if (plan_.k == 0 || kept_.size() < plan_.k) return plan_.cutoff;
        return std::min(plan_.cutoff, kept_.front().score + 1);
    }

    void offer(std::uint32_t choice, std::int64_t score) {
        // Unfiltered plans keep every pair, because scores then stop at the ceiling anyway.
        if (plan_.filtered && score >= plan_.cutoff) return;
        const Match m{query_, choice, score};
        // With k = 0 the pairs are kept in arrival order and sorted only in take().
        if (plan_.k == 0) {
            kept_.push_back(m);
            return;
        }
        if (kept_.size() < plan_.k) {
            kept_.push_back(m);
            std::push_heap(kept_.begin(), kept_.end(), Better);
        } else if (Better(m, kept_.front())) {
            std::pop_heap(kept_.begin(), kept_.end(), Better);
            kept_.back() = m;
            std::push_heap(kept_.begin(), kept_.end(), Better);
        }
    }

    std::vector<Match> take() {
        // Sorts best first and moves the vector out, which leaves the Keeper empty.
        std::sort(kept_.begin(), kept_.end(), Better);
        return std::move(kept_);
    }

private:
    const Plan& plan_;
    std::uint32_t query_;
    std::vector<Match> kept_;  // a heap, worst first, while k > 0
};

std::vector<Match> MatchQuery(Worker& w, const Plan& plan, const Choices& choices, std::uint32_t qi,
                              TextRef query) {
    w.setQuery(query);
    Keeper keeper(plan, qi);
    if (plan.scorer == Scorer::Complev && !plan.pairwise) {
        // Groups by their length's distance from the query's: the nearer
        // first, so that the k kept tighten the bound early; a group the
        // bound rules out rules out those after it.
        const std::vector<Choices::Group>& groups = choices.groups();
        const std::int32_t m = w.query().length;
        // Groups are in ascending length, so hi starts at the first group at least as long as the
        // query and lo at the one just shorter.
        auto firstAtLeast = std::lower_bound(groups.begin(), groups.end(), m,
                                             [](const Choices::Group& g, std::int32_t n) { return g.length < n; });
        std::ptrdiff_t hi = firstAtLeast - groups.begin();
        std::ptrdiff_t lo = hi - 1;
        const auto count = static_cast<std::ptrdiff_t>(groups.size());
        auto offer = [&keeper](std::uint32_t choice, std::int64_t score) { keeper.offer(choice, score); };
        while (lo >= 0 || hi < count) {
            // Nearer groups come first, and the longer side wins ties; for example, with m = 5 and
            // groups of lengths 3 and 7, the 7 comes first. Distances never shrink along this
            // walk, which makes the break below sound.
            const bool takeHi = lo < 0 || (hi < count && groups[hi].length - m <= m - groups[lo].length);
            const Choices::Group& g = takeHi ? groups[hi++] : groups[lo--];
            // The bound is read afresh for each group, since earlier groups may have tightened it.
            const std::int64_t bound = keeper.bound();
            const std::int64_t difference = std::abs(std::int64_t{g.length} - m);
            // Every pair from here on scores the bound or more, which keeps
            // nothing unless the bound is the unfiltered cutoff itself.
            if (difference >= bound && (plan.filtered || bound < plan.cutoff)) break;
            w.scoreGroup(g, bound, offer);
        }
    } else {
        for (std::uint32_t i = 0; i < choices.size(); ++i) {
            // Choices are taken in index order, and COMPGED is always scored under the plan's
            // cutoff.
            const std::int64_t bound = plan.scorer == Scorer::Complev ? keeper.bound() : plan.cutoff;
            keeper.offer(i, w.score(i, bound));
        }
    }
    return keeper.take();
}

}  // namespace

Status MakePlan(const Options& options, Plan& plan) {
    if (options.tables.upper == nullptr || options.tables.classes == nullptr) return Status::NoTables;
    // The plan is reset, so nothing from an earlier use survives.
    plan = Plan{};
    plan.scorer = options.scorer;
    plan.tables = options.tables;
    const std::int64_t ceiling = Ceiling(options.scorer);
    plan.cutoff = ceiling;
    if (options.cutoff) {
        // As the entry reads a cutoff argument.
        const double x = *options.cutoff;
        // Rejects NaN, infinities and anything below 1.
        if (!std::isfinite(x) || x < 1) return Status::InvalidCutoff;
        // A value above the ceiling leaves the cutoff at the ceiling without a wholeness check;
        // for example, 1e300 gives the ceiling.
        if (x <= static_cast<double>(ceiling)) {
            const auto whole = static_cast<std::int64_t>(x);
            // A fraction such as 2.5 is rejected.
            if (static_cast<double>(whole) != x) return Status::InvalidCutoff;
            plan.cutoff = whole;
        }
    }
    plan.filtered = plan.cutoff < ceiling;

    const FunctionDescriptor& function = options.scorer == Scorer::Complev ? Function::COMPLEV : Function::COMPGED;
    for (const std::string& list : options.modifiers) {
        std::string letters;
        bool truncate = false;
        for (const char byte : list) {
            // Each byte goes through the case map first, so lower-case letters are accepted.
            // Unknown letters are recorded in upper case and skipped.
            const std::uint8_t c = options.tables.upper[static_cast<std::uint8_t>(byte)];
            if (!function.knows(c)) {
                plan.unknownLetters.push_back(static_cast<char>(c));
                continue;
            }
            if (c == ' ') continue;
            if (c == ':') truncate = true;
            if (c == 'I' || c == 'N') plan.ignoreCase = true;
            letters.push_back(static_cast<char>(c));
        }
        plan.lists.push_back(std::move(letters));
        plan.truncates.push_back(truncate);
        // One list with ':' makes the whole plan pairwise.
        plan.pairwise = plan.pairwise || truncate;
    }
    plan.costs = options.costs;
    // Only COMPGED reads the costs, so only it fails on the invalid mark.
    if (options.scorer == Scorer::Compged && plan.costs.word[cost::minLengthCost] == cost::NotSet) {
        return Status::InvalidCosts;
    }
    plan.k = options.k;
    plan.workers = std::max(options.workers, 1u);
    // The kernels use the narrower of what the processor runs and the caller's cap.
    plan.level = std::min(simd::ProcessorLevel(), options.levelCap);
    return Status::Ok;
}

Choices::Choices(const Plan& plan, std::span<const TextRef> texts)
    : raw_(texts.begin(), texts.end()), prepared_(texts.size()) {
    // Choice indexes are stored as 32-bit values.
    if (texts.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("more than 2^32 - 1 choices");
    // Name buffers are needed only when choices are prepared alone and some list holds N.
    const bool names = !plan.pairwise && std::any_of(plan.lists.begin(), plan.lists.end(), [](const std::string& l) {
        return l.find('N') != std::string::npos;
    });
    if (names) names_.resize(texts.size() * NameBufferBytes);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EditString s = Working(texts[i]);
        if (!plan.pairwise) PrepareAlone(plan, s);
        // When preparation left the text in the local EditString's own buffer, it is copied to
        // choice i's slot so the pointer outlives s.
        if (s.data == s.nameBuffer) {
            std::uint8_t* kept = names_.data() + i * NameBufferBytes;
            std::memcpy(kept, s.nameBuffer, static_cast<std::size_t>(s.length));
            s.data = kept;
        }
        prepared_[i] = {s.data, s.length};
    }
    order_.resize(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
    // A stable sort keeps choice order within each length, the order groups promise; for example,
    // lengths [3,1,3,2] give order [1,3,0,2].
    std::stable_sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return prepared_[a].length < prepared_[b].length;
    });
    // Cuts the sorted order into runs of equal length; with the order above, the groups are
    // {1,0,1}, {2,1,2} and {3,2,4}.
    for (std::uint32_t at = 0; at < order_.size();) {
        const std::int32_t length = prepared_[order_[at]].length;
        std::uint32_t end = at;
        while (end < order_.size() && prepared_[order_[end]].length == length) ++end;
        groups_.push_back({length, at, end});
        at = end;
    }
    std::size_t total = 0;
    for (const Prepared& p : prepared_) total += static_cast<std::size_t>(std::max(p.length, 0));
    // The extra byte keeps the buffer non-empty even when every text is empty.
    packed_.resize(total + 1);
    sorted_.resize(order_.size());
    std::size_t used = 0;
    for (std::uint32_t at = 0; at < order_.size(); ++at) {
        const Prepared& p = prepared_[order_[at]];
        const auto n = static_cast<std::size_t>(std::max(p.length, 0));
        if (n > 0) std::memcpy(packed_.data() + used, p.data, n);
        sorted_[at] = {packed_.data() + used, p.length};
        used += n;
    }
}

std::vector<std::int64_t> ScoreAll(const Plan& plan, TextRef query, const Choices& choices) {
    // Every choice is scored under the plan's cutoff, and nothing is dropped or sorted.
    std::vector<std::int64_t> scores(choices.size());
    Worker w(plan, choices);
    w.setQuery(query);
    if (plan.scorer == Scorer::Complev && !plan.pairwise) {
        for (const Choices::Group& g : choices.groups()) {
            w.scoreGroup(g, plan.cutoff, [&scores](std::uint32_t i, std::int64_t s) { scores[i] = s; });
        }
    } else {
        for (std::uint32_t i = 0; i < choices.size(); ++i) scores[i] = w.score(i, plan.cutoff);
    }
    return scores;
}

std::vector<Match> MatchAll(const Plan& plan, std::span<const TextRef> queries, const Choices& choices) {
    std::vector<std::vector<Match>> byQuery(queries.size());
    if (queries.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("more than 2^32 - 1 queries");
    // Each thread claims the next unclaimed query index, so the queries are spread dynamically.
    std::atomic<std::size_t> next{0};
    // A thread that fails (out of memory) stops the others at their next
    // query; the first failure is thrown again here.
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    std::mutex failureLock;
    auto work = [&]() {
        try {
            Worker w(plan, choices);
            // The failed flag is checked before each query, so the other threads stop after the
            // one in hand.
            for (std::size_t q = next++; q < queries.size() && !failed; q = next++) {
                byQuery[q] = MatchQuery(w, plan, choices, static_cast<std::uint32_t>(q), queries[q]);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            // Only the first exception is kept; later ones are discarded.
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    // No more threads than queries are started; one or none runs on the calling thread.
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(plan.workers, queries.size()));
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
        for (std::thread& t : pool) t.join();
    }
    // Thrown only after every thread has joined, while no worker still touches byQuery.
    if (failure) std::rethrow_exception(failure);
    std::size_t total = 0;
    for (const std::vector<Match>& v : byQuery) total += v.size();
    std::vector<Match> out;
    out.reserve(total);
    // Concatenated by query index, so the output does not depend on which thread scored what.
    for (const std::vector<Match>& v : byQuery) out.insert(out.end(), v.begin(), v.end());
    return out;
}

Status Run(const Options& options, std::span<const TextRef> queries, std::span<const TextRef> choices,
           std::vector<Match>& out) {
    Plan plan;
    // A plan failure returns before any choice is prepared, leaving out untouched.
    if (const Status status = MakePlan(options, plan); status != Status::Ok) return status;
    // The prepared choices point into the caller's texts, which must stay alive through MatchAll.
    const Choices prepared(plan, choices);
    out = MatchAll(plan, queries, prepared);
    return Status::Ok;
}

}  // namespace lix::match
