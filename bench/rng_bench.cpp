// Nanoseconds per draw of every generator method, called through its
// GeneratorMethod record as the host calls it, beside reference generators
// compiled with the same flags: the standard library's Mersenne twisters,
// Random123's Threefry and pcg-cpp's RXS M XS engines.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "host/host.h"
#include "hostsim/message_log.h"
#include "hostsim/services.h"
#include "rng/generator_method.h"
#include "rng/hardware.h"
#include "rng/methods/methods.h"

#if defined(LIX_HAVE_RANDOM123)
#include <Random123/threefry.h>
#endif
#if defined(LIX_HAVE_PCG_CPP)
#include <pcg_random.hpp>
#endif

namespace {

using lix::rng::GeneratorMethod;
using lix::rng::MethodOperations;

// A substitute host for the whole run: RDRAND asks it whether the
// instruction exists, and set-up messages go through its filter.
struct BenchHost {
    BenchHost() : services(log) {
        vector.fill(nullptr);
        vector[lix::HostVectorWord::HostServices] = services.record();
        lix::host::hostPointers() = {vector.data(), services.record()};
        // Answer the processor query from a fixed value, so RDRAND's draws
        // measure the instruction and the module, not this host's CPUID.
        services.setHardwareRandom(lix::rng::HardwareAvailable());
    }
    hostsim::MessageLog log;
    hostsim::Services services;
    std::array<void*, lix::HostVectorWords> vector{};
};
BenchHost& host() {
    static BenchHost instance;
    return instance;
}

struct Method {
    GeneratorMethod record{};
    alignas(16) std::array<std::uint8_t, lix::rng::MethodStateAreaBytes> state{};
};

std::unique_ptr<Method> seeded(lix::rng::SetUpRoutine setUp) {
    host();
    auto m = std::make_unique<Method>();
    setUp(&m->record);
    const MethodOperations& ops = m->record.operations;
    if (m->record.outputBits > 32) {
        ops.seed64(m->state.data(), 12345);
    } else {
        ops.seed32(m->state.data(), 12345);
    }
    if ((m->record.flags & (lix::rng::MethodFlag::Key32 | lix::rng::MethodFlag::Key64)) != 0)
        ops.key32(m->state.data(), 7);  // SUBKEY would otherwise step by 0
    return m;
}

void next32(benchmark::State& state, lix::rng::SetUpRoutine setUp) {
    auto m = seeded(setUp);
    const auto op = m->record.operations.next32;
    void* s = m->state.data();
    for (auto _ : state) benchmark::DoNotOptimize(op(s));
}

void next64(benchmark::State& state, lix::rng::SetUpRoutine setUp) {
    auto m = seeded(setUp);
    const auto op = m->record.operations.next64;
    void* s = m->state.data();
    for (auto _ : state) benchmark::DoNotOptimize(op(s));
}

void uniform(benchmark::State& state, lix::rng::SetUpRoutine setUp) {
    auto m = seeded(setUp);
    const auto op = m->record.operations.uniform;
    void* s = m->state.data();
    for (auto _ : state) benchmark::DoNotOptimize(op(s));
}

// What RDRAND's draws are made of: the host's processor query and the instruction.
void hardwareAvailable(benchmark::State& state) {
    host();
    for (auto _ : state) benchmark::DoNotOptimize(lix::rng::HardwareAvailable());
}
void hardwareDraw64(benchmark::State& state) {
    host();
    for (auto _ : state) benchmark::DoNotOptimize(lix::rng::HardwareDraw64());
}

// ------------------------------------------------------------ references

template <typename Engine>
void engineDraw(benchmark::State& state) {
    Engine engine(12345);
    for (auto _ : state) benchmark::DoNotOptimize(engine());
}

template <typename Engine>
void engineUniform(benchmark::State& state) {
    Engine engine(12345);
    std::uniform_real_distribution<double> uniformDistribution;
    for (auto _ : state) benchmark::DoNotOptimize(uniformDistribution(engine));
}

#if defined(LIX_HAVE_RANDOM123)
// Random123's block function in the same counter mode: one block per N words.
template <typename Ctr, typename Key, Ctr (*Block)(Ctr, Key)>
struct CounterMode {
    Ctr counter{};
    Key key{};
    Ctr block{};
    unsigned index = 0;
    auto operator()() {
        constexpr unsigned n = sizeof(counter.v) / sizeof(counter.v[0]);
        if (index == 0) block = Block(counter, key);
        const auto word = block.v[index];
        if (++index == n) {
            index = 0;
            ++counter.v[0];
        }
        return word;
    }
};
threefry2x32_ctr_t block2x32(threefry2x32_ctr_t c, threefry2x32_key_t k) { return threefry2x32_R(20, c, k); }
threefry2x64_ctr_t block2x64(threefry2x64_ctr_t c, threefry2x64_key_t k) { return threefry2x64_R(20, c, k); }
threefry4x64_ctr_t block4x64(threefry4x64_ctr_t c, threefry4x64_key_t k) { return threefry4x64_R(20, c, k); }

template <typename Mode>
void random123Draw(benchmark::State& state) {
    Mode mode;
    mode.key.v[0] = 12345;
    for (auto _ : state) benchmark::DoNotOptimize(mode());
}
#endif

#if defined(LIX_HAVE_PCG_CPP)
template <typename W>
using RxsMxs = pcg_detail::engine<W, W, pcg_detail::rxs_m_xs_mixin<W, W>, false,
                                  pcg_detail::specific_stream<W>, pcg_detail::default_multiplier<W>>;
#endif

[[maybe_unused]] const bool registered = [] {
    for (const auto& entry : lix::rng::Methods) {
        const std::string name = entry.name;
        benchmark::RegisterBenchmark((name + "/next32").c_str(), next32, entry.setUp);
        benchmark::RegisterBenchmark((name + "/next64").c_str(), next64, entry.setUp);
        benchmark::RegisterBenchmark((name + "/uniform").c_str(), uniform, entry.setUp);
    }
    benchmark::RegisterBenchmark("HardwareAvailable", hardwareAvailable);
    benchmark::RegisterBenchmark("HardwareDraw64", hardwareDraw64);
    benchmark::RegisterBenchmark("std::mt19937/next32", engineDraw<std::mt19937>);
    benchmark::RegisterBenchmark("std::mt19937/uniform", engineUniform<std::mt19937>);
    benchmark::RegisterBenchmark("std::mt19937_64/next64", engineDraw<std::mt19937_64>);
    benchmark::RegisterBenchmark("std::mt19937_64/uniform", engineUniform<std::mt19937_64>);
#if defined(LIX_HAVE_RANDOM123)
    benchmark::RegisterBenchmark(
        "Random123 threefry2x32/next32",
        random123Draw<CounterMode<threefry2x32_ctr_t, threefry2x32_key_t, &block2x32>>);
    benchmark::RegisterBenchmark(
        "Random123 threefry2x64/next64",
        random123Draw<CounterMode<threefry2x64_ctr_t, threefry2x64_key_t, &block2x64>>);
    benchmark::RegisterBenchmark(
        "Random123 threefry4x64/next64",
        random123Draw<CounterMode<threefry4x64_ctr_t, threefry4x64_key_t, &block4x64>>);
#endif
#if defined(LIX_HAVE_PCG_CPP)
    benchmark::RegisterBenchmark("pcg-cpp rxs_m_xs 32/next32", engineDraw<RxsMxs<std::uint32_t>>);
    benchmark::RegisterBenchmark("pcg-cpp rxs_m_xs 64/next64", engineDraw<RxsMxs<std::uint64_t>>);
    benchmark::RegisterBenchmark("pcg-cpp pcg32/next32", engineDraw<pcg32>);
    benchmark::RegisterBenchmark("pcg-cpp pcg64/next64", engineDraw<pcg64>);
#endif
    return true;
}();

}  // namespace
