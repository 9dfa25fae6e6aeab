// COMPGED and COMPLEV over the text pairs of a file, each pair one call
// through the FunctionTable with one ArgumentBlock, as a host's loop makes
// them. The Python package's benchmarks (bench/python_compged.py,
// bench/python_workers_bench.py) write the pairs and run this beside their
// own vectorised calls over the same pairs.
//
//   LIX_BENCH_PAIRS=FILE compged_pairs_bench    FILE: one pair a line, TAB between
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/direct_call.h"
#include "host/records.h"
#include "module/entries.h"

namespace {

struct Pair {
    std::string s1, s2;
};

std::vector<Pair> ReadPairs(const char* path) {
    std::vector<Pair> pairs;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        pairs.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return pairs;
}


// Arguments: the entry's slot.
void BM_Pairs(benchmark::State& state) {
    const char* path = std::getenv("LIX_BENCH_PAIRS");
    if (path == nullptr) {
        state.SkipWithError("LIX_BENCH_PAIRS names no file of pairs");
        return;
    }
    const std::vector<Pair> pairs = ReadPairs(path);
    hostsim::Host& host = bench::boundHost();
    const auto entry = reinterpret_cast<lix::NumericEntry>(host.functionTable()[state.range(0)]);
    std::vector<std::uint64_t> storage(lix::argumentBlockSize(2) / 8 + 1);
    auto* block = reinterpret_cast<lix::ArgumentBlock*>(storage.data());
    block->context = host.session().context();
    block->form = lix::Form::Function;
    block->siteKind = 'F';
    block->argCount = 2;
    lix::ArgumentEntry* e = lix::argumentEntries(block);
    lix::CharacterValue values[2]{};
    double sum = 0;
    for (auto _ : state) {
        for (const Pair& p : pairs) {
            block->siteState = 0;
            bench::SetText(e[0], values[0], p.s1);
            bench::SetText(e[1], values[1], p.s2);
            double result = 0;
            if (entry(block, &result) != lix::StatusOk) std::abort();
            sum += result;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(pairs.size()));
}
BENCHMARK(BM_Pairs)->Name("BM_CompgedPairs")->Arg(lix::Slot::COMPGED)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pairs)->Name("BM_ComplevPairs")->Arg(lix::Slot::COMPLEV)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
