// COMPLEV through the FunctionTable from one thread and from two, through
// one host: each thread calls through call sites of its own, and its scratch
// storage comes from chunks of its own (ScratchServing::ThreadChunks), so the
// threads share nothing but the host's read-only tables. Items per second of
// the two-thread run over the one-thread run is what the second processor
// gives (at most 2).
//
//   BM_ComplevThreads/<set>/<length>/<cutoff>/real_time/threads:<n>
//
// Sets: those of bench/complev_pairs.h.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "bench/complev_pairs.h"
#include "bench/direct_call.h"
#include "hostsim/binding.h"
#include "module/entries.h"

namespace {

using bench::DirectCall;

// The one host of this program, bound for its whole run.
hostsim::Host& threadsHost() {
    static hostsim::Host* host = [] {
        hostsim::HostConfig config;
        config.scratch = hostsim::ScratchServing::ThreadChunks;
        auto* h = new hostsim::Host(config);
        const auto* binding = new hostsim::Binding(*h, bench::loadedModule());
        if (!binding->ok()) std::abort();
        return h;
    }();
    return *host;
}

// The pairs of a set and length, made once whichever thread asks first.
const std::vector<bench::Pair>& SharedPairs(int set, std::size_t n) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    return bench::Pairs(set, n);
}

// Arguments: set, length, cutoff (0: none).
void BM_ComplevThreads(benchmark::State& state) {
    hostsim::Host& host = threadsHost();
    const std::int64_t cutoff = state.range(2);
    std::vector<DirectCall> calls;  // this thread's call sites
    for (const bench::Pair& p : SharedPairs(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)))) {
        std::vector<DirectCall::Arg> args{DirectCall::text(p.a), DirectCall::text(p.b)};
        if (cutoff > 0) args.push_back(DirectCall::number(static_cast<double>(cutoff)));
        calls.emplace_back(host, lix::Slot::COMPLEV, std::move(args));
    }
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7 % calls.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls[i]());
        if (++i == calls.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Names; similar texts short enough for one machine word and longer ones
// that take scratch storage; a bounded long pair.
BENCHMARK(BM_ComplevThreads)
    ->Args({bench::Names, 0, 0})
    ->Args({bench::Similar, 64, 0})
    ->Args({bench::Similar, 1024, 0})
    ->Args({bench::Random, 4096, 20})
    ->Threads(1)
    ->Threads(2)
    ->UseRealTime();

}  // namespace
