// XOR64, XOR128, XOR1024, XOR4096 (Marsaglia's xorshift with Vigna's
// scrambled outputs: "An experimental exploration of Marsaglia's xorshift
// generators, scrambled" and "Further scramblings of Marsaglia's xorshift
// generators", 2014) and XORGENS (Brent's xorgens4096 with a Weyl sequence,
// "Some long-period random number generators using shifts and xors", 2007).
// Seed only: no key, no stream number. Seeds are spread over the words with
// the MurmurHash3 64-bit finaliser.
#include <atomic>

#include "rng/method_ops.h"
#include "rng/methods/method_states.h"
#include "rng/methods/methods.h"

namespace lix::rng {

namespace {

// ------------------------------------------------------------ xorshift64*

constexpr std::uint64_t Xor64Multiplier = 0x2545F4914F6CDD1Dull;

void seedXor64(void* state, std::uint64_t s) noexcept { static_cast<Xor64State*>(state)->words[0] = s; }

std::uint64_t nextXor64(void* state) noexcept {
    std::uint64_t& x = static_cast<Xor64State*>(state)->words[0];
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * Xor64Multiplier;
}

// ----------------------------------------------------------- xorshift128+

void seedXor128(void* state, std::uint64_t s) noexcept {
    auto& x = *static_cast<Xor128State*>(state);
    x.words[0] = s;
    x.words[1] = fmix64(s + 1);
}

std::uint64_t nextXor128(void* state) noexcept {
    auto& x = *static_cast<Xor128State*>(state);
    std::uint64_t a = x.words[0];
    const std::uint64_t b = x.words[1];
    a ^= a << 23;
    const std::uint64_t n = a ^ b ^ (a >> 17) ^ (b >> 26);
    // Two separate 8-byte stores: merged into one 16-byte store, they would
    // stall the next call's 8-byte loads of the same words (a compiler-only
    // fence keeps the compiler from merging them).
    x.words[1] = n;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    x.words[0] = b;
    return n + b;
}

// ------------------------------------------- xorshift1024* and 4096*

template <int N>
void seedXorStar(void* state, std::uint64_t s) noexcept {
    auto& x = *static_cast<XorStarState<N>*>(state);
    x.words[0] = s;
    for (int i = 1; i < N; ++i) x.words[i] = fmix64(s + static_cast<std::uint64_t>(i));
    x.wordIndex = 0;
    x.unused = 0;
}

template <int N, unsigned A, unsigned B, unsigned C, std::uint64_t Multiplier>
std::uint64_t nextXorStar(void* state) noexcept {
    static_assert((N & (N - 1)) == 0, "the word count is a power of two");
    auto& x = *static_cast<XorStarState<N>*>(state);
    // The index is stored first: it is the first thing the next draw loads.
    const int p = x.wordIndex & (N - 1);
    const int q = (p + 1) & (N - 1);
    x.wordIndex = q;
    const std::uint64_t s0 = x.words[p];
    std::uint64_t s1 = x.words[q];
    s1 ^= s1 << A;
    const std::uint64_t word = s1 ^ s0 ^ (s1 >> B) ^ (s0 >> C);
    x.words[q] = word;
    return word * Multiplier;
}

constexpr auto nextXor1024 = &nextXorStar<16, 31, 11, 30, 0x106689D45497FDB5ull>;
constexpr auto nextXor4096 = &nextXorStar<64, 25, 3, 49, 0x74321163EEC4A005ull>;

// ---------------------------------------------------------------- xorgens

constexpr int XorgensLag = 53;  // second lag: the tap 64 - 53 = 11 words ahead
constexpr std::uint64_t WeylIncrement = 0x61C8864680B583EBull;
constexpr unsigned WeylShift = 27;
constexpr int XorgensSeedingSteps = 256;

// The xorshift that spreads a seed: v ^= v << 10; v ^= v >> 15; v ^= v << 4; v ^= v >> 13.
constexpr std::uint64_t xs(std::uint64_t v) noexcept {
    v ^= v << 10;
    v ^= v >> 15;
    v ^= v << 4;
    v ^= v >> 13;
    return v;
}

// One step of the recurrence (shifts 33, 26, 27, 29), without the Weyl part.
std::uint64_t xorgensStep(XorgensState& x) noexcept {
    const int i = (x.wordIndex + 1) & (XorgensWords - 1);
    x.wordIndex = i;
    std::uint64_t t = x.words[i];
    t ^= t << 33;
    t ^= t >> 26;
    std::uint64_t v = x.words[(i + XorgensWords - XorgensLag) & (XorgensWords - 1)];
    v ^= v << 27;
    v ^= v >> 29;
    v ^= t;
    x.words[i] = v;
    return v;
}

void seedXorgens(void* state, std::uint64_t s) noexcept {
    auto& x = *static_cast<XorgensState*>(state);
    std::uint64_t v = s;
    for (int k = 0; k < 64; ++k) v = xs(v);
    std::uint64_t w = v;
    for (int k = 0; k < XorgensWords; ++k) {
        v = xs(v);
        w += WeylIncrement;
        x.words[k] = v + w;
    }
    x.wordIndex = XorgensWords - 1;
    x.unused = 0;
    for (int k = 0; k < XorgensSeedingSteps; ++k) xorgensStep(x);
    x.weyl = w;
}

std::uint64_t nextXorgens(void* state) noexcept {
    auto& x = *static_cast<XorgensState*>(state);
    const std::uint64_t v = xorgensStep(x);
    x.weyl += WeylIncrement;
    return v + (x.weyl ^ (x.weyl >> WeylShift));
}

// ---------------------------------------------------------------- methods

constexpr char Xor64Name[] = "XOR64";
constexpr char Xor128Name[] = "XOR128";
constexpr char Xor1024Name[] = "XOR1024";
constexpr char Xor4096Name[] = "XOR4096";
constexpr char XorgensName[] = "XORGENS";

template <typename S, const char* Name, std::size_t Loadable, Fill64Fn Seed, Next64Fn Next>
constexpr MethodOperations xorOperations() {
    MethodOperations ops{};
    setStateOperations<Name, sizeof(S)>(ops);
    if constexpr (Loadable != 0) {
        ops.loadState = &loadState<Loadable>;
    } else {
        ops.loadState = &loadStateUnsupported;
    }
    setSeeds64<Seed>(ops);
    setNoKeys(ops);
    setNoStreams(ops);
    setOutputs64<Next>(ops);
    return ops;
}

constexpr std::uint64_t LoadableFlags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable |
                                        MethodFlag::Seed64 | MethodFlag::Output64;
constexpr std::uint64_t XorgensFlags =
    MethodFlag::Described | MethodFlag::HasState | MethodFlag::Seed64 | MethodFlag::Output64;
constexpr std::uint64_t Max64 = ~std::uint64_t{0};

constexpr MethodDefinition Xor64{
    .name = Xor64Name,
    .description = "64-bit XORSHIFT64*",
    .loadableBytes = sizeof(Xor64State::words),
    .outputBits = 64,
    .flags = LoadableFlags,
    .maxSeed = Max64,
    .maxKey = 0,
    .operations = xorOperations<Xor64State, Xor64Name, sizeof(Xor64State::words), &seedXor64, &nextXor64>(),
};
constexpr MethodDefinition Xor128{
    .name = Xor128Name,
    .description = "64-bit XORSHIFT128+",
    .loadableBytes = sizeof(Xor128State::words),
    .outputBits = 64,
    .flags = LoadableFlags,
    .maxSeed = Max64,
    .maxKey = 0,
    .operations = xorOperations<Xor128State, Xor128Name, sizeof(Xor128State::words), &seedXor128, &nextXor128>(),
};
constexpr MethodDefinition Xor1024{
    .name = Xor1024Name,
    .description = "64-bit XORSHIFT1024*",
    .loadableBytes = sizeof(Xor1024State::words),
    .outputBits = 64,
    .flags = LoadableFlags,
    .maxSeed = Max64,
    .maxKey = 0,
    .operations =
        xorOperations<Xor1024State, Xor1024Name, sizeof(Xor1024State::words), &seedXorStar<16>, nextXor1024>(),
};
constexpr MethodDefinition Xor4096{
    .name = Xor4096Name,
    .description = "64-bit XORSHIFT4096*",
    .loadableBytes = sizeof(Xor4096State::words),
    .outputBits = 64,
    .flags = LoadableFlags,
    .maxSeed = Max64,
    .maxKey = 0,
    .operations =
        xorOperations<Xor4096State, Xor4096Name, sizeof(Xor4096State::words), &seedXorStar<64>, nextXor4096>(),
};
constexpr MethodDefinition Xorgens{
    .name = XorgensName,
    .description = "64-bit XORGENS*",
    .loadableBytes = 0,
    .outputBits = 64,
    .flags = XorgensFlags,
    .maxSeed = Max64,
    .maxKey = 0,
    .operations = xorOperations<XorgensState, XorgensName, 0, &seedXorgens, &nextXorgens>(),
};

}  // namespace

void SetUpXor64(GeneratorMethod* method) noexcept { SetUpMethod(method, Xor64); }
void SetUpXor128(GeneratorMethod* method) noexcept { SetUpMethod(method, Xor128); }
void SetUpXor1024(GeneratorMethod* method) noexcept { SetUpMethod(method, Xor1024); }
void SetUpXor4096(GeneratorMethod* method) noexcept { SetUpMethod(method, Xor4096); }
void SetUpXorgens(GeneratorMethod* method) noexcept { SetUpMethod(method, Xorgens); }

}  // namespace lix::rng
