// COMPLEV through the FunctionTable against a textbook two-row dynamic
// programme in the same run: name-like pairs of 5 to 20 bytes, and pairs of
// 1,000 and 10,000 bytes, similar and dissimilar. Time per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/direct_call.h"

namespace {

using bench::DirectCall;

// The textbook programme: two rows of len(b) + 1 cells.
int Textbook(const std::string& a, const std::string& b, std::vector<int>& prev, std::vector<int>& cur) {
    prev.resize(b.size() + 1);
    cur.resize(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = static_cast<int>(i);
        const char c = a[i - 1];
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (c == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

struct Pair {
    std::string a, b;
};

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

std::string RandomText(std::mt19937_64& rng, std::size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = "etaoinshrdlucmfwypvbgkjqxz    "[rng() % 30];
    return s;
}

Pair LongPair(std::size_t n, bool similar) {
    std::mt19937_64 rng(n * 2 + similar);
    Pair p{RandomText(rng, n), {}};
    if (!similar) {
        p.b = RandomText(rng, n);
        return p;
    }
    p.b = p.a;
    for (std::size_t e = 0; e < n / 20; ++e) p.b[rng() % n] = static_cast<char>('a' + rng() % 26);
    return p;
}

void BM_ComplevNames(benchmark::State& state) {
    hostsim::Host& host = bench::attachedHost();
    std::vector<DirectCall> calls;
    for (const Pair& p : NamePairs()) calls.emplace_back(host, 23, std::vector{DirectCall::text(p.a), DirectCall::text(p.b)});
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calls[i]());
        i = (i + 1) % calls.size();
    }
}
BENCHMARK(BM_ComplevNames);

void BM_TextbookNames(benchmark::State& state) {
    const std::vector<Pair> pairs = NamePairs();
    std::vector<int> prev, cur;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Textbook(pairs[i].a, pairs[i].b, prev, cur));
        i = (i + 1) % pairs.size();
    }
}
BENCHMARK(BM_TextbookNames);

// Arguments: length, similar (1) or dissimilar (0).
void BM_ComplevLong(benchmark::State& state) {
    const Pair p = LongPair(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    DirectCall call(bench::attachedHost(), 23, {DirectCall::text(p.a), DirectCall::text(p.b)});
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_ComplevLong)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMicrosecond);

void BM_TextbookLong(benchmark::State& state) {
    const Pair p = LongPair(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::vector<int> prev, cur;
    for (auto _ : state) benchmark::DoNotOptimize(Textbook(p.a, p.b, prev, cur));
}
BENCHMARK(BM_TextbookLong)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMicrosecond);

// With a cutoff of 20 the band and the row-minimum exit do the work.
void BM_ComplevLongCutoff20(benchmark::State& state) {
    const Pair p = LongPair(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    DirectCall call(bench::attachedHost(), 23,
                    {DirectCall::text(p.a), DirectCall::text(p.b), DirectCall::number(20)});
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_ComplevLongCutoff20)->ArgsProduct({{1000, 10000}, {1, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace
