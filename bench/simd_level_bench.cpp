// What the choice of a vector level costs a call: COUNTC, FINDC and COMPGED
// just below and just above the lengths where they turn to a vector kernel
// (and so read the host setting "OSENV.KRO_SIMD_LEVEL"), with the setting
// missing, holding the top level, or capping at "sse2", and the longer calls
// over which that read spreads. Arguments: the text length, then the
// setting (0 missing, 1 "avx512", 2 "sse2").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/direct_call.h"
#include "module/entries.h"

namespace {

using bench::DirectCall;

// `n` bytes of lower-case letters, none of them 'z'.
std::string Letters(std::int64_t n) {
    std::string s(static_cast<std::size_t>(n), 'a');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 5) % 25);
    return s;
}

hostsim::Host& HostWithSetting(std::int64_t setting) {
    hostsim::Host& host = bench::boundHost();
    host.removeSetting("OSENV.KRO_SIMD_LEVEL");
    if (setting == 1) host.setText("OSENV.KRO_SIMD_LEVEL", "avx512");
    if (setting == 2) host.setText("OSENV.KRO_SIMD_LEVEL", "sse2");
    return host;
}

void Lengths(benchmark::internal::Benchmark* b, std::initializer_list<std::int64_t> lengths) {
    for (const std::int64_t n : lengths) {
        for (const std::int64_t setting : {0, 1, 2}) b->Args({n, setting});
    }
}

void BM_CountcNearVector(benchmark::State& state) {
    hostsim::Host& host = HostWithSetting(state.range(1));
    DirectCall call(host, lix::Slot::COUNTC, {DirectCall::text(Letters(state.range(0))), DirectCall::text("aeio")});
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_CountcNearVector)->Apply([](auto* b) { Lengths(b, {47, 48, 64, 256, 4096}); });

// A byte the text lacks: the whole text is scanned.
void BM_FindcNearVector(benchmark::State& state) {
    hostsim::Host& host = HostWithSetting(state.range(1));
    DirectCall call(host, lix::Slot::FINDC, {DirectCall::text(Letters(state.range(0))), DirectCall::text("z")});
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_FindcNearVector)->Apply([](auto* b) { Lengths(b, {48, 49, 112, 256, 4096}); });

// Two texts of n bytes that differ in every fifth byte.
void BM_CompgedNearVector(benchmark::State& state) {
    hostsim::Host& host = HostWithSetting(state.range(1));
    const std::string a = Letters(state.range(0));
    std::string b = a;
    for (std::size_t i = 0; i < b.size(); i += 5) b[i] = 'z';
    DirectCall call(host, lix::Slot::COMPGED, {DirectCall::text(a), DirectCall::text(b)});
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_CompgedNearVector)->Apply([](auto* b) { Lengths(b, {31, 32, 64, 256}); });

}  // namespace
