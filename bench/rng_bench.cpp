// Nanoseconds per draw of every generator method, called through its
// GeneratorMethod record as the host calls it, beside reference generators
// compiled with the same flags: the standard library's Mersenne twisters,
// Random123's Threefry, pcg-cpp's RXS M XS engines and the published
// xorshift generators. Each reference is measured twice: called directly
// (inlined into the loop) and through a function pointer taking its state,
// which is what a generator method's operation slot costs.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>

#include "host/host.h"
#include "hostsim/binding.h"
#include "hostsim/linked_module.h"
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
    // Builds the host vector with every word null except the host-services record, then binds the
    // linked module through it. The binding sits in an optional so it can be made here, after the
    // vector is filled, rather than in the member initializers.
    BenchHost() : services(log) {
        vector.fill(nullptr);
        vector[lix::HostVectorWord::HostServices] = services.record();
        binding.emplace(vector.data(), hostsim::linkedModule());
        // Answer the processor query from a fixed value, so RDRAND's draws
        // measure the instruction and the module, not this host's CPUID.
        services.setHardwareRandom(lix::rng::HardwareAvailable());
    }
    // Declared before services, which is constructed from it; vector is likewise declared before
    // binding. So each is made before the member that uses it and destroyed after it.
    hostsim::MessageLog log;
    hostsim::Services services;
    std::array<void*, lix::HostVectorWords> vector{};
    std::optional<hostsim::Binding> binding;
};
// A function-local static, made on the first call. seeded() and the hardware benchmarks call it
// first, so the module is bound before any method or instruction is used.
BenchHost& host() {
    static BenchHost instance;
    return instance;
}

// A method's record with the state area its operations work on, 16-byte aligned; seeded() keeps it
// on the heap.
struct Method {
    GeneratorMethod record{};
    alignas(16) std::array<std::uint8_t, lix::rng::MethodStateAreaBytes> state{};
};

// Lets setUp fill the record, then seeds with 12345. Methods whose outputs exceed 32 bits use
// seed64, so outputBits 64 takes seed64 and 32 takes seed32. Methods flagged with either key size
// then get key 7 through key32.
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

// The operation and state pointer are read once, outside the loop, so each iteration is one
// indirect call through the record's slot. next64 and uniform below time their slots the same way.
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
    // Constructed with the same seed as the methods and called directly, so the compiler can
    // inline the draw into the loop.
    Engine engine(12345);
    for (auto _ : state) benchmark::DoNotOptimize(engine());
}

// One draw of an engine whose state is behind the pointer, as an operation slot has it.
template <typename Engine>
std::uint64_t drawThrough(void* engine) noexcept {
    // Widens each draw to 64 bits, so 32-bit engines share the signature of the 64-bit ones.
    return static_cast<std::uint64_t>((*static_cast<Engine*>(engine))());
}

// The same engine called through a function pointer the compiler cannot see through.
template <typename Engine>
void engineThroughPointer(benchmark::State& state) {
    Engine engine(12345);
    std::uint64_t (*op)(void*) noexcept = &drawThrough<Engine>;
    // Hiding the pointer's value from the optimizer keeps each call indirect, as a call through an
    // operation slot is.
    benchmark::DoNotOptimize(op);
    for (auto _ : state) benchmark::DoNotOptimize(op(&engine));
}

// The published xorshift generators (Vigna, 2014), each word seeded by a
// splitmix-like step from the seed.
std::uint64_t spread(std::uint64_t& x) {
    // Advances x by a fixed odd increment, then mixes the sum with two xor-shift-multiply rounds.
    // x is a reference, so repeated calls on one seed variable give successive, different words.
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct Xorshift64Star {
    explicit Xorshift64Star(std::uint64_t seed) : x(spread(seed)) {}
    std::uint64_t x;
    std::uint64_t operator()() {
        // Three shifts scramble the single state word. The draw is that word times a constant,
        // wrapping modulo 2^64, while the stored state stays unmultiplied.
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 2685821657736338717ull;
    }
};

struct Xorshift128Plus {
    // Both words come from the same local seed, and brace initialization evaluates left to right,
    // so s[0] gets the first spread word and s[1] the second.
    explicit Xorshift128Plus(std::uint64_t seed) : s{spread(seed), spread(seed)} {}
    std::uint64_t s[2];
    std::uint64_t operator()() {
        std::uint64_t s1 = s[0];
        const std::uint64_t s0 = s[1];
        s[0] = s0;
        s1 ^= s1 << 23;
        // Stores the new second word and returns it plus s0, the old second word, which has just
        // become the first.
        return (s[1] = (s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26))) + s0;
    }
};

// Keeps N words in a ring indexed by p. Wrapping with & (N - 1) needs N to be a power of two, as
// 16 and 64 are: at N = 16, p = 15 steps to 16 & 15 = 0.
template <int N, int A, int B, int C, std::uint64_t M>
struct XorshiftStar {
    explicit XorshiftStar(std::uint64_t seed) {
        for (auto& w : s) w = spread(seed);
    }
    std::uint64_t s[N];
    int p = 0;
    std::uint64_t operator()() {
        std::uint64_t s0 = s[p];
        std::uint64_t s1 = s[p = (p + 1) & (N - 1)];
        s1 ^= s1 << A;
        s1 ^= s1 >> B;
        s0 ^= s0 >> C;
        // The combined value replaces the word at the new p, and only the returned copy is
        // multiplied by M.
        return (s[p] = s0 ^ s1) * M;
    }
};
using Xorshift1024Star = XorshiftStar<16, 31, 11, 30, 1181783497276652981ull>;
using Xorshift4096Star = XorshiftStar<64, 25, 3, 49, 8372773778140471301ull>;

// Each draw is a double from the default [0, 1) distribution, so the time includes the
// distribution's conversion of engine output.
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
    // The seed goes into key word 0, converted to that word's type; the counter starts at zero.
    explicit CounterMode(std::uint64_t seed = 0) {
        key.v[0] = static_cast<std::remove_reference_t<decltype(key.v[0])>>(seed);
    }
    Ctr counter{};
    Key key{};
    Ctr block{};
    unsigned index = 0;
    // A block is computed only when index is 0, then handed out one word per call. After its last
    // word, index returns to 0 and counter word 0 goes up by one. With 2x64, draws 1 and 2 share
    // one block and draw 3 computes the next.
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
// Each block function runs Threefry with 20 rounds.
threefry2x32_ctr_t block2x32(threefry2x32_ctr_t c, threefry2x32_key_t k) { return threefry2x32_R(20, c, k); }
threefry2x64_ctr_t block2x64(threefry2x64_ctr_t c, threefry2x64_key_t k) { return threefry2x64_R(20, c, k); }
threefry4x64_ctr_t block4x64(threefry4x64_ctr_t c, threefry4x64_key_t k) { return threefry4x64_R(20, c, k); }

template <typename Mode>
void random123Draw(benchmark::State& state) {
    Mode mode(12345);
    for (auto _ : state) benchmark::DoNotOptimize(mode());
}
using Random123Fry2x32 = CounterMode<threefry2x32_ctr_t, threefry2x32_key_t, &block2x32>;
using Random123Fry2x64 = CounterMode<threefry2x64_ctr_t, threefry2x64_key_t, &block2x64>;
using Random123Fry4x64 = CounterMode<threefry4x64_ctr_t, threefry4x64_key_t, &block4x64>;
#endif

#if defined(LIX_HAVE_PCG_CPP)
// pcg-cpp's engine template with RXS M XS output, over a state of the same width W as the output.
template <typename W>
using RxsMxs = pcg_detail::engine<W, W, pcg_detail::rxs_m_xs_mixin<W, W>, false,
                                  pcg_detail::specific_stream<W>, pcg_detail::default_multiplier<W>>;
#endif

// Registration happens in this variable's initializer, so nothing else calls it. Each entry of
// Methods gets three benchmarks, name/next32, name/next64 and name/uniform, each passed that
// entry's setUp. The reference engines follow, most with a by-pointer twin.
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
    benchmark::RegisterBenchmark("Random123 threefry2x32/next32", random123Draw<Random123Fry2x32>);
    benchmark::RegisterBenchmark("Random123 threefry2x64/next64", random123Draw<Random123Fry2x64>);
    benchmark::RegisterBenchmark("Random123 threefry4x64/next64", random123Draw<Random123Fry4x64>);
    benchmark::RegisterBenchmark("Random123 threefry2x32 by pointer/next32",
                                 engineThroughPointer<Random123Fry2x32>);
    benchmark::RegisterBenchmark("Random123 threefry2x64 by pointer/next64",
                                 engineThroughPointer<Random123Fry2x64>);
    benchmark::RegisterBenchmark("Random123 threefry4x64 by pointer/next64",
                                 engineThroughPointer<Random123Fry4x64>);
#endif
#if defined(LIX_HAVE_PCG_CPP)
    benchmark::RegisterBenchmark("pcg-cpp rxs_m_xs 32/next32", engineDraw<RxsMxs<std::uint32_t>>);
    benchmark::RegisterBenchmark("pcg-cpp rxs_m_xs 64/next64", engineDraw<RxsMxs<std::uint64_t>>);
    benchmark::RegisterBenchmark("pcg-cpp pcg32/next32", engineDraw<pcg32>);
    benchmark::RegisterBenchmark("pcg-cpp pcg64/next64", engineDraw<pcg64>);
    benchmark::RegisterBenchmark("pcg-cpp rxs_m_xs 32 by pointer/next32",
                                 engineThroughPointer<RxsMxs<std::uint32_t>>);
    benchmark::RegisterBenchmark("pcg-cpp rxs_m_xs 64 by pointer/next64",
                                 engineThroughPointer<RxsMxs<std::uint64_t>>);
#endif
    benchmark::RegisterBenchmark("std::mt19937 by pointer/next32", engineThroughPointer<std::mt19937>);
    benchmark::RegisterBenchmark("std::mt19937_64 by pointer/next64", engineThroughPointer<std::mt19937_64>);
    benchmark::RegisterBenchmark("xorshift64*/next64", engineDraw<Xorshift64Star>);
    benchmark::RegisterBenchmark("xorshift128+/next64", engineDraw<Xorshift128Plus>);
    benchmark::RegisterBenchmark("xorshift1024*/next64", engineDraw<Xorshift1024Star>);
    benchmark::RegisterBenchmark("xorshift4096*/next64", engineDraw<Xorshift4096Star>);
    benchmark::RegisterBenchmark("xorshift64* by pointer/next64", engineThroughPointer<Xorshift64Star>);
    benchmark::RegisterBenchmark("xorshift128+ by pointer/next64", engineThroughPointer<Xorshift128Plus>);
    benchmark::RegisterBenchmark("xorshift1024* by pointer/next64", engineThroughPointer<Xorshift1024Star>);
    benchmark::RegisterBenchmark("xorshift4096* by pointer/next64", engineThroughPointer<Xorshift4096Star>);
    return true;
}();

}  // namespace
