// COMPLEV through the FunctionTable (what a host pays per call) beside peers
// on the same data in the same run: the textbook two-row programme of
// tests/reference, and, when they were found at configuration, edlib (global
// mode, distance only, with the same bound k) and WFA2 (edit distance,
// score only, maximum score = the cutoff).
//
//   BM_Complev/<set>/<length>/<cutoff>   the module; cutoff 0 passes none
//   BM_Edlib/<set>/<length>/<cutoff>     edlib, k = cutoff (-1 without)
//   BM_Wfa/<set>/<length>/<cutoff>       WFA2, maximum score = cutoff
//   BM_Textbook/<set>/<length>           the textbook programme
//
// Sets: 0 random pairs (independent texts over 26 letters and blanks),
// 1 similar pairs (a text against a copy with one replacement in twenty
// bytes), 2 names (5 to 20 bytes against one or two typing errors; length
// ignored). Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving and compare medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/direct_call.h"
#include "module/entries.h"
#include "tests/reference/levenshtein.h"

#if defined(LIX_HAVE_EDLIB)
#include <edlib.h>
#endif
#if defined(LIX_HAVE_WFA2)
#include <bindings/cpp/WFAligner.hpp>
#endif

namespace {

using bench::DirectCall;

enum Set : int { Random = 0, Similar = 1, Names = 2 };

struct Pair {
    std::string a, b;
};

std::string RandomText(std::mt19937_64& rng, std::size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = "etaoinshrdlucmfwypvbgkjqxz    "[rng() % 30];
    return s;
}

// Names of 5 to 20 bytes and a variant of each with one or two typing errors.
std::vector<Pair> NamePairs() {
    const char* first[] = {"Anna", "Bartholomew", "Christina", "Dmitri", "Eleanor", "Francesca",
                           "Gwendolyn", "Hiroshi", "Isabella", "Jonathan", "Katarzyna", "Leopold"};
    const char* last[] = {"Smith", "Okonkwo", "Fitzgerald", "Nakamura", "Andersson", "Hernandez",
                          "Kowalski", "Papadopoulos", "Nguyen", "Oyelaran", "Lindqvist", "Moreau"};
    std::mt19937_64 rng(42);
    std::vector<Pair> pairs;
    for (int i = 0; i < 512; ++i) {
        std::string name = std::string(first[rng() % 12]) + " " + last[rng() % 12];
        if (name.size() > 20) name.resize(20);
        std::string typo = name;
        for (int e = 0; e < 1 + static_cast<int>(rng() % 2); ++e) {
            const std::size_t at = rng() % typo.size();
            switch (rng() % 3) {
                case 0: typo[at] = static_cast<char>('a' + rng() % 26); break;
                case 1: typo.insert(at, 1, static_cast<char>('a' + rng() % 26)); break;
                default: typo.erase(at, 1); break;
            }
        }
        pairs.push_back({name, typo});
    }
    return pairs;
}

// Pairs of one set and length: several, so that a run is not one lucky pair.
const std::vector<Pair>& Pairs(int set, std::size_t n) {
    static std::vector<std::pair<std::pair<int, std::size_t>, std::vector<Pair>>> cache;
    for (auto& [key, pairs] : cache)
        if (key == std::pair{set, n}) return pairs;
    std::vector<Pair> pairs;
    if (set == Names) {
        pairs = NamePairs();
    } else {
        std::mt19937_64 rng(n * 2 + static_cast<std::size_t>(set));
        const int count = n >= 16384 ? 2 : 4;
        for (int k = 0; k < count; ++k) {
            Pair p{RandomText(rng, n), {}};
            if (set == Random) {
                p.b = RandomText(rng, n);
            } else {
                p.b = p.a;
                for (std::size_t e = 0; e < std::max<std::size_t>(n / 20, 1); ++e)
                    p.b[rng() % n] = static_cast<char>('a' + rng() % 26);
            }
            // Neither text ends in a blank: the module would trim it, the peers not.
            p.a.back() = 'e';
            p.b.back() = 'e';
            pairs.push_back(std::move(p));
        }
    }
    cache.push_back({{set, n}, std::move(pairs)});
    return cache.back().second;
}

void Label(benchmark::State& state, int set, std::int64_t cutoff) {
    static const char* const names[] = {"random", "similar", "names"};
    state.SetLabel(std::string(names[set]) + (cutoff > 0 ? " cutoff " + std::to_string(cutoff) : ""));
}

// Arguments: set, length, cutoff (0: none).
void BM_Complev(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    const std::int64_t cutoff = state.range(2);
    std::vector<DirectCall> calls;
    for (const Pair& p : Pairs(set, static_cast<std::size_t>(state.range(1)))) {
        std::vector<DirectCall::Arg> args{DirectCall::text(p.a), DirectCall::text(p.b)};
        if (cutoff > 0) args.push_back(DirectCall::number(static_cast<double>(cutoff)));
        calls.emplace_back(bench::boundHost(), lix::Slot::COMPLEV, std::move(args));
    }
    hostsim::Host& host = bench::boundHost();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls[i]());
        // Blocks larger than a scratch chunk go back when the host's call
        // ends; this caller plays that part.
        if (host.scratchDepth() > 0) host.scratchPool()->release(host.scratchPool(), nullptr);
        if (++i == calls.size()) i = 0;
    }
    Label(state, set, cutoff);
}

void BM_Textbook(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    const std::vector<Pair>& pairs = Pairs(set, static_cast<std::size_t>(state.range(1)));
    std::vector<int> prev, cur;  // kept from call to call, as a caller of it would
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference::levenshtein(pairs[i].a, pairs[i].b, nullptr, prev, cur));
        if (++i == pairs.size()) i = 0;
    }
    Label(state, set, 0);
}

#if defined(LIX_HAVE_EDLIB)
void BM_Edlib(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    const std::int64_t cutoff = state.range(2);
    const std::vector<Pair>& pairs = Pairs(set, static_cast<std::size_t>(state.range(1)));
    const EdlibAlignConfig config =
        edlibNewAlignConfig(cutoff > 0 ? static_cast<int>(cutoff) : -1, EDLIB_MODE_NW, EDLIB_TASK_DISTANCE, nullptr, 0);
    std::size_t i = 0;
    for (auto _ : state) {
        EdlibAlignResult r = edlibAlign(pairs[i].a.data(), static_cast<int>(pairs[i].a.size()), pairs[i].b.data(),
                                        static_cast<int>(pairs[i].b.size()), config);
        benchmark::DoNotOptimize(r.editDistance);
        edlibFreeAlignResult(r);
        if (++i == pairs.size()) i = 0;
    }
    Label(state, set, cutoff);
}
#endif

#if defined(LIX_HAVE_WFA2)
void BM_Wfa(benchmark::State& state) {
    const int set = static_cast<int>(state.range(0));
    const std::int64_t cutoff = state.range(2);
    const std::vector<Pair>& pairs = Pairs(set, static_cast<std::size_t>(state.range(1)));
    wfa::WFAlignerEdit aligner(wfa::WFAligner::Score, wfa::WFAligner::MemoryHigh);
    if (cutoff > 0) aligner.setMaxAlignmentScore(static_cast<int>(cutoff));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(aligner.alignEnd2End(pairs[i].a.data(), static_cast<int>(pairs[i].a.size()),
                                                      pairs[i].b.data(), static_cast<int>(pairs[i].b.size())));
        if (++i == pairs.size()) i = 0;
    }
    Label(state, set, cutoff);
}
#endif

// The cases: names, bounded pairs that peers answer under the same bound,
// long texts without a cutoff, and length scaling from 64 B to 64 KB at
// fixed cutoffs.
template <class Register>
void Cases(Register addOnce, bool textbook) {
    std::vector<std::vector<std::int64_t>> seen;
    auto add = [&](std::vector<std::int64_t> args) {
        if (std::find(seen.begin(), seen.end(), args) != seen.end()) return;
        seen.push_back(args);
        addOnce(args);
    };
    add({Names, 0, 0});
    // Bounded pairs.
    add({Random, 4096, 512});
    add({Random, 65536, 8192});
    add({Similar, 1024, 20});
    add({Random, 256, 20});
    // Without a cutoff.
    for (std::int64_t n : {1024, 4096, 16384, 65536}) {
        add({Similar, n, 0});
        if (!textbook || n <= 16384) add({Random, n, 0});
    }
    // Fixed cutoff, growing length.
    for (std::int64_t n : {64, 256, 1024, 4096, 16384, 65536}) {
        add({Random, n, 20});
        add({Similar, n, 20});
        add({Similar, n, 200});
    }
}

const int registered = [] {
    auto unit = [](benchmark::internal::Benchmark* b, const std::vector<std::int64_t>& args) {
        b->Args(args)->Unit(args[1] >= 16384 ? benchmark::kMillisecond : benchmark::kMicrosecond);
    };
    Cases([&](std::vector<std::int64_t> a) { unit(benchmark::RegisterBenchmark("BM_Complev", BM_Complev), a); },
          false);
    Cases(
        [&](std::vector<std::int64_t> a) {
            if (a[2] != 0) return;  // the textbook programme has no bound
            if (a[1] > 4096) return;
            unit(benchmark::RegisterBenchmark("BM_Textbook", BM_Textbook), a);
        },
        true);
#if defined(LIX_HAVE_EDLIB)
    Cases([&](std::vector<std::int64_t> a) { unit(benchmark::RegisterBenchmark("BM_Edlib", BM_Edlib), a); }, false);
#endif
#if defined(LIX_HAVE_WFA2)
    // Without a bound WFA2 takes time and memory quadratic in the distance:
    // only the bounded and the similar cases.
    Cases(
        [&](std::vector<std::int64_t> a) {
            if (a[2] == 0 && a[0] == Random) return;
            unit(benchmark::RegisterBenchmark("BM_Wfa", BM_Wfa), a);
        },
        false);
#endif
    return 0;
}();

}  // namespace
