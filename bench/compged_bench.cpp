// COMPGED through the FunctionTable, as a host calls it, beside a textbook
// three-row dynamic programme with the same costs (the DefaultCostTable and
// every operation of the table) in the same run.
//
//   names:  nanoseconds per call for name-like pairs of 5 to 20 bytes
//   long:   nanoseconds per table cell (1,000 x 1,000) for near pairs,
//           without a cutoff and with cutoffs that narrow the band
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/direct_call.h"
#include "host/records.h"
#include "hostsim/host.h"
#include "module/entries.h"
#include "strings/compare/cost_table.h"

namespace {

using hostsim::Value;

// ------------------------------------------------------------ the host side

// A host with the module attached, its session context made, and one
// ArgumentBlock of two texts and an optional cutoff, called directly
// through FunctionTable slot 22.
class Caller {
public:
    Caller() {
        module_ = hostsim::loadModule(hostsim::defaultModulePath());
        if (!module_.ok() || !host_.attach(module_)) {
            std::fprintf(stderr, "cannot attach the module\n");
            std::abort();
        }
        host_.call("COMPGED", {Value::text("a"), Value::text("b")});  // makes the session context
        entry_ = reinterpret_cast<lix::NumericEntry>(host_.functionTable()[lix::Slot::COMPGED]);
        block_.resize(lix::argumentBlockSize(3));
    }

    double operator()(const std::string& s1, const std::string& s2, double cutoff) {
        auto* block = reinterpret_cast<lix::ArgumentBlock*>(block_.data());
        block->context = host_.session().context();
        block->form = lix::Form::Function;
        block->siteKind = 'F';
        block->argCount = cutoff > 0 ? 3 : 2;
        lix::ArgumentEntry* e = lix::argumentEntries(block);
        set(e[0], values_[0], s1);
        set(e[1], values_[1], s2);
        e[2].kind = lix::ArgKind::Numeric;
        e[2].value = &cutoff;
        double result = 0;
        if (entry_(block, &result) != lix::StatusOk) std::abort();
        // Blocks larger than a scratch chunk go back when the host's call
        // ends; this caller plays that part.
        if (host_.scratchDepth() > 0) host_.scratchPool()->release(host_.scratchPool(), nullptr);
        return result;
    }

    const std::uint8_t* classes() {
        return static_cast<const std::uint8_t*>(host_.vector()[lix::HostVectorWord::CharClassTable]);
    }

private:
    static void set(lix::ArgumentEntry& e, lix::CharacterValue& v, const std::string& s) {
        v = {};
        v.maxLength = v.length = static_cast<std::int64_t>(s.size());
        v.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(s.data()));
        e.kind = lix::ArgKind::Character;
        e.marks = 0;
        e.value = &v;
    }

    hostsim::LoadedModule module_;
    hostsim::Host host_{bench::benchConfig()};
    lix::NumericEntry entry_ = nullptr;
    std::vector<std::uint8_t> block_;
    lix::CharacterValue values_[2]{};
};

Caller& caller() {
    static Caller c;
    return c;
}

// ------------------------------------------------------------ the reference

// The generalised edit distance by the textbook programme: string 1 across,
// string 2 down, three rows, every operation of the cost table tried at
// every cell, no affixes, band or early exit.
class Textbook {
public:
    explicit Textbook(const std::uint8_t* classes) : classes_(classes) {}

    std::int64_t operator()(const std::string& s1, const std::string& s2) {
        using namespace lix::cost;
        const std::int64_t* t = lix::DefaultCostTable.word;
        const auto* a = reinterpret_cast<const std::uint8_t*>(s1.data());
        const auto* b = reinterpret_cast<const std::uint8_t*>(s2.data());
        const std::size_t la = s1.size(), lb = s2.size();
        for (auto& r : rows_) r.assign(la + 1, 0);
        auto blank = [&](std::uint8_t c) { return (classes_[c] & lix::CharClass::Blank) != 0; };
        auto punct = [&](std::uint8_t c) { return (classes_[c] & lix::CharClass::Punctuation) != 0; };
        auto lengthCost = [&](std::uint8_t c, std::int64_t base) {
            if (blank(c)) base = std::min(base, t[Blank]);
            if (punct(c)) base = std::min(base, t[Punctuation]);
            return base;
        };
        std::vector<std::int64_t>& first = rows_[0];
        for (std::size_t j = 1; j <= la; ++j) first[j] = first[j - 1] + lengthCost(a[j - 1], t[FInsert]);
        for (std::size_t i = 1; i <= lb; ++i) {
            std::vector<std::int64_t>& C = rows_[i % 3];
            const std::vector<std::int64_t>& P = rows_[(i - 1) % 3];
            const std::vector<std::int64_t>& Q = rows_[(i + 1) % 3];
            const std::uint8_t bi = b[i - 1];
            C[0] = P[0] + lengthCost(bi, t[FDelete]);
            for (std::size_t j = 1; j <= la; ++j) {
                const std::uint8_t aj = a[j - 1];
                std::int64_t v = P[j - 1] + (aj == bi ? t[Match] : (i == 1 || j == 1 ? t[FReplace] : t[Replace]));
                v = std::min(v, C[j - 1] + lengthCost(aj, t[Insert]));
                v = std::min(v, P[j] + lengthCost(bi, t[Delete]));
                if (j > lb && i == lb) v = std::min(v, C[j - 1] + t[Append]);
                if (i > la && j == la) v = std::min(v, P[j] + t[Truncate]);
                if (blank(aj) && blank(bi)) v = std::min(v, P[j - 1] + t[Blank]);
                if (punct(aj) && punct(bi)) v = std::min(v, P[j - 1] + t[Punctuation]);
                if (i > 1 && j > 1 && aj == b[i - 2] && a[j - 2] == bi) v = std::min(v, Q[j - 2] + t[Swap]);
                if (i > 1 && aj == bi && bi == b[i - 2]) v = std::min(v, Q[j - 1] + t[Single]);
                if (j > 1 && aj == bi && aj == a[j - 2]) v = std::min(v, P[j - 2] + t[Double]);
                C[j] = v;
            }
        }
        return rows_[lb % 3][la];
    }

private:
    const std::uint8_t* classes_;
    std::vector<std::int64_t> rows_[3];
};

// ------------------------------------------------------------ the inputs

struct Pair {
    std::string s1, s2;
};

// A neighbour of s: replacements, swaps, doubled and dropped letters, blanks.
std::string misspell(std::mt19937_64& rng, std::string s, int edits, const std::string& alphabet) {
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 5) {
            case 0: s[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: if (at + 1 < s.size()) std::swap(s[at], s[at + 1]); break;
            case 2: s.insert(at, 1, s[at]); break;
            case 3: if (s.size() > 1) s.erase(at, 1); break;
            default: s.insert(at, 1, ' '); break;
        }
    }
    return s;
}

// Names of 5 to 20 bytes, each against a misspelling of itself (0 to 3 edits).
const std::vector<Pair>& namePairs() {
    static const std::vector<Pair> pairs = [] {
        std::mt19937_64 rng(17);
        const std::string letters = "abcdefghijklmnopqrstuvwxyz";
        std::vector<Pair> v;
        for (int k = 0; k < 512; ++k) {
            std::string name;
            const std::size_t n = 5 + rng() % 14;
            for (std::size_t i = 0; i < n; ++i) {
                if (i > 0 && rng() % 7 == 0) name.push_back(' ');
                name.push_back(letters[rng() % letters.size()]);
            }
            name[0] = static_cast<char>(name[0] - 32);
            std::string other = misspell(rng, name, static_cast<int>(rng() % 4), letters);
            if (other.size() > 20) other.resize(20);
            v.push_back({name, other});
        }
        return v;
    }();
    return pairs;
}

// 1,000-byte texts against copies with `edits` scattered edits.
const std::vector<Pair>& longPairs(int edits) {
    static std::vector<Pair> cache[64];
    std::vector<Pair>& pairs = cache[edits];
    if (pairs.empty()) {
        std::mt19937_64 rng(29 + static_cast<std::uint64_t>(edits));
        const std::string alphabet = "abcdefghijklmnopqrstuvwxyz    ,.";
        for (int k = 0; k < 4; ++k) {
            std::string s(1000, ' ');
            for (char& c : s) c = alphabet[rng() % alphabet.size()];
            std::string t = misspell(rng, s, edits, "abcdefghijklmnopqrstuvwxyz");
            t.resize(1000, 'x');
            pairs.push_back({s, t});
        }
    }
    return pairs;
}

// ------------------------------------------------------------ benchmarks

void BM_CompgedNames(benchmark::State& state) {
    const double cutoff = static_cast<double>(state.range(0));
    const std::vector<Pair>& pairs = namePairs();
    std::size_t k = 0;
    for (auto _ : state) {
        const Pair& p = pairs[k++ % pairs.size()];
        benchmark::DoNotOptimize(caller()(p.s1, p.s2, cutoff));
    }
    state.SetLabel(cutoff > 0 ? "cutoff " + std::to_string(state.range(0)) : "no cutoff");
}
BENCHMARK(BM_CompgedNames)->Arg(0)->Arg(200);

void BM_TextbookNames(benchmark::State& state) {
    Textbook textbook(caller().classes());
    const std::vector<Pair>& pairs = namePairs();
    std::size_t k = 0;
    for (auto _ : state) {
        const Pair& p = pairs[k++ % pairs.size()];
        benchmark::DoNotOptimize(textbook(p.s1, p.s2));
    }
}
BENCHMARK(BM_TextbookNames);

// Time per cell of the whole 1,000 x 1,000 table, whatever part is computed.
void perCell(benchmark::State& state, const std::vector<Pair>& pairs) {
    const double cells = static_cast<double>(pairs[0].s1.size() * pairs[0].s2.size());
    state.counters["per_cell"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CompgedLong(benchmark::State& state) {
    const int edits = static_cast<int>(state.range(0));
    const double cutoff = static_cast<double>(state.range(1));
    const std::vector<Pair>& pairs = longPairs(edits);
    std::size_t k = 0;
    for (auto _ : state) {
        const Pair& p = pairs[k++ % pairs.size()];
        benchmark::DoNotOptimize(caller()(p.s1, p.s2, cutoff));
    }
    perCell(state, pairs);
    std::string answers;
    for (const Pair& p : pairs) answers += " " + std::to_string(static_cast<long long>(caller()(p.s1, p.s2, cutoff)));
    state.SetLabel(std::to_string(edits) + " edits, " +
                   (cutoff > 0 ? "cutoff " + std::to_string(state.range(1)) : "no cutoff") + ":" + answers);
}
BENCHMARK(BM_CompgedLong)
    ->Args({20, 0})
    ->Args({20, 4000})
    ->Args({20, 1000})
    ->Args({60, 0})
    ->Args({60, 1000})
    ->Unit(benchmark::kMicrosecond);

void BM_TextbookLong(benchmark::State& state) {
    Textbook textbook(caller().classes());
    const std::vector<Pair>& pairs = longPairs(static_cast<int>(state.range(0)));
    std::size_t k = 0;
    for (auto _ : state) {
        const Pair& p = pairs[k++ % pairs.size()];
        benchmark::DoNotOptimize(textbook(p.s1, p.s2));
    }
    perCell(state, pairs);
}
BENCHMARK(BM_TextbookLong)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
