// PCG32I and PCG64I: permuted congruential generators whose output is the
// RXS M XS permutation of the new state, as wide as the state (O'Neill,
// "PCG: A family of simple fast space-efficient statistically good
// algorithms for random number generation", 2014; the constants are those
// of the reference library's rxs_m_xs output and default multipliers).
// The key sets the increment.
#include "rng/method_ops.h"
#include "rng/methods/method_states.h"
#include "rng/methods/methods.h"

namespace lix::rng {

namespace {

// One step's constants: LCG multiplier m; permutation x ^= x >> ((x >> t) + b),
// x *= p, x ^= x >> f.
template <typename W>
struct PcgConstants;
template <>
struct PcgConstants<std::uint32_t> {
    static constexpr std::uint32_t multiplier = 747796405u;
    static constexpr unsigned topShift = 28;
    static constexpr unsigned shiftBase = 4;
    static constexpr std::uint32_t permutationMultiplier = 277803737u;
    static constexpr unsigned finalShift = 22;
};
template <>
struct PcgConstants<std::uint64_t> {
    static constexpr std::uint64_t multiplier = 6364136223846793005ull;  // 0x5851F42D4C957F2D
    static constexpr unsigned topShift = 59;
    static constexpr unsigned shiftBase = 5;
    static constexpr std::uint64_t permutationMultiplier = 12605985483714917081ull;  // 0xAEF17502108EF2D9
    static constexpr unsigned finalShift = 43;
};

// The state is advanced first and its new value permuted, so the first
// output already depends on the increment.
template <typename S>
auto step(void* state) noexcept {
    auto& s = *static_cast<S*>(state);
    using W = decltype(s.lcgState);
    using C = PcgConstants<W>;
    s.lcgState = static_cast<W>(s.lcgState * C::multiplier + s.increment);
    W x = s.lcgState;
    x ^= x >> ((x >> C::topShift) + C::shiftBase);
    x = static_cast<W>(x * C::permutationMultiplier);
    x ^= x >> C::finalShift;
    return x;
}

template <typename S, typename W>
void seed(void* state, W s) noexcept {
    auto& p = *static_cast<S*>(state);
    p.lcgState = static_cast<W>(s + 1);
    p.increment = 1;
}

// A key k sets the increment to 2k + 1 and adds 2k to the state; applying
// it again adds 2k once more.
template <typename S, typename W>
void key(void* state, W k) noexcept {
    auto& p = *static_cast<S*>(state);
    p.increment = static_cast<W>(2 * k + 1);
    p.lcgState = static_cast<W>(p.lcgState + 2 * k);
}

std::uint32_t nextPcg32(void* state) noexcept { return step<Pcg32State>(state); }
std::uint64_t nextPcg64(void* state) noexcept { return step<Pcg64State>(state); }

constexpr char Pcg32Name[] = "PCG32I";
constexpr char Pcg64Name[] = "PCG64I";

constexpr MethodOperations pcg32Operations() {
    MethodOperations ops{};
    setStateOperations<Pcg32Name, sizeof(Pcg32State)>(ops);
    ops.loadState = &loadState<sizeof(Pcg32State::lcgState)>;
    setSeeds32<&seed<Pcg32State, std::uint32_t>>(ops);
    setKeys32<&key<Pcg32State, std::uint32_t>>(ops);
    setNoStreams(ops);
    setOutputs32<&nextPcg32>(ops);
    return ops;
}

constexpr MethodOperations pcg64Operations() {
    MethodOperations ops{};
    setStateOperations<Pcg64Name, sizeof(Pcg64State)>(ops);
    ops.loadState = &loadState<sizeof(Pcg64State::lcgState)>;
    setSeeds64<&seed<Pcg64State, std::uint64_t>>(ops);
    setKeys64<&key<Pcg64State, std::uint64_t>>(ops);
    setNoStreams(ops);
    setOutputs64<&nextPcg64>(ops);
    return ops;
}

constexpr MethodDefinition Pcg32{
    .name = Pcg32Name,
    .description = "32-bit PCG32i",
    .loadableBytes = sizeof(Pcg32State::lcgState),
    .outputBits = 32,
    .flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable | MethodFlag::Seed32 |
             MethodFlag::Key32 | MethodFlag::Output32,
    .maxSeed = 0xFFFFFFFFu,
    .maxKey = 0x7FFFFFFFu,
    .operations = pcg32Operations(),
};
constexpr MethodDefinition Pcg64{
    .name = Pcg64Name,
    .description = "64-bit PCG64i",
    .loadableBytes = sizeof(Pcg64State::lcgState),
    .outputBits = 64,
    .flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable | MethodFlag::Seed64 |
             MethodFlag::Key64 | MethodFlag::Output64,
    .maxSeed = ~std::uint64_t{0},
    .maxKey = 0x7FFFFFFFFFFFFFFFull,
    .operations = pcg64Operations(),
};

}  // namespace

void SetUpPcg32i(GeneratorMethod* method) noexcept { SetUpMethod(method, Pcg32); }
void SetUpPcg64i(GeneratorMethod* method) noexcept { SetUpMethod(method, Pcg64); }

}  // namespace lix::rng
