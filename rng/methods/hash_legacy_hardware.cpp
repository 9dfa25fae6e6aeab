// MH3 (the MurmurHash3 64-bit finaliser iterated on one word), RANUNI (the
// legacy multiplicative congruential generator, multiplier 397204094 modulo
// the prime 2^31 - 1) and RDRAND (the processor's hardware generator; no state).
#include "rng/hardware.h"
#include "rng/method_ops.h"
#include "rng/methods/method_states.h"
#include "rng/methods/methods.h"

namespace lix::rng {

namespace {

// -------------------------------------------------------------------- MH3

void seedMh3(void* state, std::uint64_t s) noexcept { static_cast<Mh3State*>(state)->stateWord = s; }

// fmix64 is a bijection that maps 0 to 0, so a non-zero word never becomes 0.
std::uint64_t nextMh3(void* state) noexcept {
    std::uint64_t& w = static_cast<Mh3State*>(state)->stateWord;
    w = fmix64(w);
    return w;
}

// ----------------------------------------------------------------- RANUNI

constexpr std::uint32_t RanuniModulus = 0x7FFFFFFFu;  // 2^31 - 1, prime
constexpr std::uint64_t RanuniMultiplier = 397204094;

void seedRanuni(void* state, std::uint32_t s) noexcept {
    static_cast<RanuniState*>(state)->stateWord = s;
}

// stateWord * 397204094 mod (2^31 - 1), folding the 64-bit product at bit 31.
std::uint32_t nextRanuni(void* state) noexcept {
    std::uint32_t& w = static_cast<RanuniState*>(state)->stateWord;
    const std::uint64_t p = w * RanuniMultiplier;
    auto r = static_cast<std::uint32_t>((p & RanuniModulus) + (p >> 31));
    if (r >= RanuniModulus) r -= RanuniModulus;
    w = r;
    return r;
}

// The native uniform: the new state over 2^31 - 1.
double ranuniUniformNative(void* state) noexcept {
    return static_cast<std::int32_t>(nextRanuni(state)) / 2147483647.0;
}

// RANUNI's outputs have 31 bits; the 32-bit conversions see them in the top
// 31 bits of a word, so each keeps its range ([0, 1), (0, 1), ...) instead
// of covering only its lower half.
std::uint32_t ranuniWord32(void* state) noexcept { return nextRanuni(state) << 1; }

// ----------------------------------------------------------------- RDRAND

std::uint32_t nextRdrand32(void*) noexcept { return HardwareAvailable() ? HardwareDraw32() : 0; }
std::uint64_t nextRdrand64(void*) noexcept { return HardwareAvailable() ? HardwareDraw64() : 0; }

// ---------------------------------------------------------------- methods

constexpr char Mh3Name[] = "MH3";
constexpr char RanuniName[] = "RANUNI";
constexpr char RdrandName[] = "RDRAND";

constexpr MethodOperations mh3Operations() {
    MethodOperations ops{};
    setStateOperations<Mh3Name, sizeof(Mh3State)>(ops);
    ops.loadState = &loadState<sizeof(Mh3State::stateWord)>;
    setSeeds64<&seedMh3>(ops);
    setNoKeys(ops);
    setNoStreams(ops);
    setOutputs64<&nextMh3>(ops);
    return ops;
}

constexpr MethodOperations ranuniOperations() {
    MethodOperations ops{};
    setStateOperations<RanuniName, sizeof(RanuniState)>(ops);
    ops.loadState = &loadStateUnsupported;
    setSeeds32<&seedRanuni>(ops);
    setNoKeys(ops);
    setNoStreams(ops);
    setOutputs32<&nextRanuni, &ranuniWord32>(ops);
    ops.uniformNative = &ranuniUniformNative;
    return ops;
}

// No state: seeds, keys, streams and loading refuse; the dumps do nothing;
// every conversion is offered.
constexpr MethodOperations rdrandOperations() {
    MethodOperations ops{};
    ops.stateSize = &stateSize<RdrandName, 0>;
    ops.dumpWords32 = &dumpNothing;
    ops.dumpWords64 = &dumpNothing;
    ops.loadState = &refuse<const void*, std::int64_t, std::int32_t>;
    ops.seed32 = &refuse<std::uint32_t>;
    ops.seed64 = &refuse<std::uint64_t>;
    ops.seedDouble = &refuse<double>;
    setNoKeys(ops);
    setNoStreams(ops);
    setOutputs32<&nextRdrand32>(ops);
    setOutputs64<&nextRdrand64>(ops);
    ops.next32 = &nextRdrand32;
    return ops;
}

constexpr MethodDefinition Mh3{
    .name = Mh3Name,
    .description = "64-bit Murmur Hash 3",
    .loadableBytes = sizeof(Mh3State::stateWord),
    .outputBits = 64,
    .flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable | MethodFlag::Seed64 |
             MethodFlag::Output64,
    .maxSeed = ~std::uint64_t{0},
    .maxKey = 0,
    .operations = mh3Operations(),
};
constexpr MethodDefinition Ranuni{
    .name = RanuniName,
    .description = "",
    .loadableBytes = 0,
    .outputBits = 31,
    .flags = MethodFlag::HasState | MethodFlag::Seed32 | MethodFlag::Output32,
    .maxSeed = 0xFFFFFFFFu,
    .maxKey = 0,
    .operations = ranuniOperations(),
};
constexpr MethodDefinition Rdrand{
    .name = RdrandName,
    .description = "Intel RDRAND",
    .loadableBytes = 0,
    .outputBits = 0,
    .flags = MethodFlag::Described | MethodFlag::Output32 | MethodFlag::Output64 | MethodFlag::Legacy,
    .maxSeed = 0,
    .maxKey = 0,
    .operations = rdrandOperations(),
};

}  // namespace

void SetUpMh3(GeneratorMethod* method) noexcept { SetUpMethod(method, Mh3); }
void SetUpRanuni(GeneratorMethod* method) noexcept { SetUpMethod(method, Ranuni); }
void SetUpRdrand(GeneratorMethod* method) noexcept { SetUpMethod(method, Rdrand); }

}  // namespace lix::rng
