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
// Sets: those of bench/complev_pairs.h. Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving and compare medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/complev_pairs.h"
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

using bench::Names;
using bench::Pair;
using bench::Pairs;
using bench::Random;
using bench::Similar;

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
