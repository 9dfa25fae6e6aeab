// MT1998, MT32 and MTHYBRID (MT19937 with the 1998 or 2002 table
// initialisation, or a choice of the two by the seed) and MT64
// (MT19937-64). Keys and stream numbers re-hash every table word with
// MurmurHash3. Parameters from Matsumoto and Nishimura, "Mersenne Twister:
// A 623-dimensionally equidistributed uniform pseudorandom number
// generator" (1998), and the authors' reference codes mt19937ar.c (2002)
// and mt19937-64.c (2004).
#include "rng/methods/mersenne_twister.h"

#include <bit>

#include "rng/method_ops.h"
#include "rng/methods/method_states.h"
#include "rng/methods/methods.h"


namespace lix::rng {

namespace {

// ----------------------------------------------------------- MT19937

constexpr int Mt32Middle = 397;
constexpr std::uint32_t Mt32Matrix = 0x9908B0DFu;
constexpr std::uint32_t Mt32Upper = 0x80000000u;
constexpr std::uint32_t Mt32Lower = 0x7FFFFFFFu;
constexpr std::uint32_t Mt1998Multiplier = 69069;         // Knuth's multiplier, the 1998 fill
constexpr std::uint32_t Mt2002Multiplier = 1812433253u;   // the 2002 fill (init_genrand)
constexpr std::uint32_t MtHybridMask = 0x1FFF;            // multiples of 8192 take the 2002 fill
constexpr std::uint32_t KeyTag = 15;
constexpr std::uint32_t StreamTag = 255;

constexpr std::uint32_t twist32(std::uint32_t current, std::uint32_t next, std::uint32_t far) {
    const std::uint32_t y = (current & Mt32Upper) | (next & Mt32Lower);
    return far ^ (y >> 1) ^ ((0u - (y & 1)) & Mt32Matrix);
}

void regenerate32(std::uint32_t* t) noexcept {
    constexpr int n = Mt32Words;
    constexpr int m = Mt32Middle;
    int k = 0;
    for (; k < n - m; ++k) t[k] = twist32(t[k], t[k + 1], t[k + m]);
    for (; k < n - 1; ++k) t[k] = twist32(t[k], t[k + 1], t[k + m - n]);
    t[n - 1] = twist32(t[n - 1], t[0], t[m - 1]);
}

// Word k of the new table needs the old words k and k + 1 and word k + m
// (mod n): old while k < n - m, already new after that. A run of L words
// k .. k + L - 1 therefore twists together when word k + L is still old
// and the far words k + m .. k + m + L - 1 are either all old (all below n)
// or all new (all below k); the few words where the far run would straddle
// the end of the table are done one at a time.
#if defined(LIX_SIMD_X86)

// Four words of MT19937 at k: y = upper bit of t[k] | lower bits of t[k + 1];
// t[k] = far ^ (y >> 1) ^ (matrix if y is odd).
inline void twist32x4(std::uint32_t* t, int k, int far) noexcept {
    const __m128i upper = _mm_set1_epi32(static_cast<int>(Mt32Upper));
    const __m128i lower = _mm_set1_epi32(static_cast<int>(Mt32Lower));
    const __m128i matrix = _mm_set1_epi32(static_cast<int>(Mt32Matrix));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k + 1));
    const __m128i farWords = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + far));
    const __m128i y = _mm_or_si128(_mm_and_si128(current, upper), _mm_and_si128(next, lower));
    const __m128i odd = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(y, one));
    const __m128i word = _mm_xor_si128(_mm_xor_si128(farWords, _mm_srli_epi32(y, 1)), _mm_and_si128(odd, matrix));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + k), word);
}

void regenerate32Vector(std::uint32_t* t) noexcept {
    constexpr int n = Mt32Words;
    constexpr int m = Mt32Middle;
    int k = 0;
    for (; k + 4 <= n - m; k += 4) twist32x4(t, k, k + m);
    for (; k < n - m; ++k) t[k] = twist32(t[k], t[k + 1], t[k + m]);
    for (; k + 4 <= n - 1; k += 4) twist32x4(t, k, k + m - n);
    for (; k < n - 1; ++k) t[k] = twist32(t[k], t[k + 1], t[k + m - n]);
    t[n - 1] = twist32(t[n - 1], t[0], t[m - 1]);
}

#else

void regenerate32Vector(std::uint32_t* t) noexcept { regenerate32(t); }

#endif

constexpr std::uint32_t temper32(std::uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

bool allZero(const std::uint32_t* t) noexcept {
    std::uint32_t any = 0;
    for (int k = 0; k < Mt32Words; ++k) any |= t[k];
    return any == 0;
}

// The tempered table words, skipping zeros. An all-zero table is a fixed
// point of the twister (every word stays 0), so skipping would never end:
// such a table is given the one-bit state the reference initialisation
// guarantees (top bit of table[0]) and regenerated.
std::uint32_t mt32Next32(void* state) noexcept {
    auto* s = static_cast<Mt32State*>(state);
    for (;;) {
        if (static_cast<std::uint32_t>(s->index) >= Mt32Words) {
            regenerate32Vector(s->table);
            s->index = 0;
        }
        const std::uint32_t y = temper32(s->table[s->index++]);
        if (y != 0) return y;
        if (allZero(s->table)) {
            s->table[0] = Mt32Upper;
            s->index = Mt32Words;
        }
    }
}

// u * 2.328306436538696e-10, the largest double below 2^-32.
double mt32UniformNative(void* state) noexcept {
    return mt32Next32(state) * std::bit_cast<double>(0x3DEFFFFFFFFFFFFFull);
}

void fill1998(void* state, std::uint32_t s) noexcept {
    auto* mt = static_cast<Mt32State*>(state);
    mt->table[0] = s;
    for (int k = 1; k < Mt32Words; ++k) mt->table[k] = Mt1998Multiplier * mt->table[k - 1];
    mt->index = Mt32Words;
}

void fill2002(void* state, std::uint32_t s) noexcept {
    auto* mt = static_cast<Mt32State*>(state);
    mt->table[0] = s;
    for (int k = 1; k < Mt32Words; ++k) {
        const std::uint32_t prev = mt->table[k - 1];
        mt->table[k] = Mt2002Multiplier * (prev ^ (prev >> 30)) + static_cast<std::uint32_t>(k);
    }
    mt->index = Mt32Words;
}

void fillHybrid(void* state, std::uint32_t s) noexcept {
    if ((s & MtHybridMask) != 0) {
        fill1998(state, s);
    } else {
        fill2002(state, s);
    }
}

template <std::uint32_t Tag>
void rehash32(void* state, std::uint32_t value) noexcept {
    auto* mt = static_cast<Mt32State*>(state);
    for (int i = 0; i < Mt32Words; ++i)
        mt->table[i] = murmurTripleHash32(static_cast<std::uint32_t>(i), Tag, value, mt->table[i]);
}

// --------------------------------------------------------- MT19937-64

constexpr int Mt64Middle = 156;
constexpr std::uint64_t Mt64Matrix = 0xB5026F5AA96619E9ull;
constexpr std::uint64_t Mt64Upper = 0xFFFFFFFF80000000ull;
constexpr std::uint64_t Mt64Lower = 0x7FFFFFFFull;
constexpr std::uint64_t Mt64Multiplier = 6364136223846793005ull;

constexpr std::uint64_t twist64(std::uint64_t current, std::uint64_t next, std::uint64_t far) {
    const std::uint64_t y = (current & Mt64Upper) | (next & Mt64Lower);
    return far ^ (y >> 1) ^ ((0ull - (y & 1)) & Mt64Matrix);
}

void regenerate64(std::uint64_t* t) noexcept {
    constexpr int n = Mt64Words;
    constexpr int m = Mt64Middle;
    int k = 0;
    for (; k < n - m; ++k) t[k] = twist64(t[k], t[k + 1], t[k + m]);
    for (; k < n - 1; ++k) t[k] = twist64(t[k], t[k + 1], t[k + m - n]);
    t[n - 1] = twist64(t[n - 1], t[0], t[m - 1]);
}

// The same runs of MT19937-64, two words at a time.
#if defined(LIX_SIMD_X86)

// Two words of MT19937-64 at k, as twist32x4.
inline void twist64x2(std::uint64_t* t, int k, int far) noexcept {
    const __m128i upper = _mm_set1_epi64x(static_cast<long long>(Mt64Upper));
    const __m128i lower = _mm_set1_epi64x(static_cast<long long>(Mt64Lower));
    const __m128i matrix = _mm_set1_epi64x(static_cast<long long>(Mt64Matrix));
    const __m128i one = _mm_set1_epi64x(1);
    const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k + 1));
    const __m128i farWords = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + far));
    const __m128i y = _mm_or_si128(_mm_and_si128(current, upper), _mm_and_si128(next, lower));
    const __m128i odd = _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(y, one));
    const __m128i word = _mm_xor_si128(_mm_xor_si128(farWords, _mm_srli_epi64(y, 1)), _mm_and_si128(odd, matrix));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + k), word);
}

void regenerate64Vector(std::uint64_t* t) noexcept {
    constexpr int n = Mt64Words;
    constexpr int m = Mt64Middle;
    int k = 0;
    for (; k + 2 <= n - m; k += 2) twist64x2(t, k, k + m);
    for (; k < n - m; ++k) t[k] = twist64(t[k], t[k + 1], t[k + m]);
    for (; k + 2 <= n - 1; k += 2) twist64x2(t, k, k + m - n);
    for (; k < n - 1; ++k) t[k] = twist64(t[k], t[k + 1], t[k + m - n]);
    t[n - 1] = twist64(t[n - 1], t[0], t[m - 1]);
}

#else

void regenerate64Vector(std::uint64_t* t) noexcept { regenerate64(t); }

#endif

constexpr std::uint64_t temper64(std::uint64_t y) {
    y ^= (y >> 29) & 0x5555555555555555ull;
    y ^= (y << 17) & 0x71D67FFFEDA60000ull;
    y ^= (y << 37) & 0xFFF7EEE000000000ull;
    y ^= y >> 43;
    return y;
}

std::uint64_t mt64Next64(void* state) noexcept {
    auto* s = static_cast<Mt64State*>(state);
    if (static_cast<std::uint32_t>(s->index) >= Mt64Words) {
        regenerate64Vector(s->table);
        s->index = 0;
    }
    return temper64(s->table[s->index++]);
}

void fill64(void* state, std::uint64_t s) noexcept {
    auto* mt = static_cast<Mt64State*>(state);
    mt->table[0] = s;
    for (int k = 1; k < Mt64Words; ++k) {
        const std::uint64_t prev = mt->table[k - 1];
        mt->table[k] = Mt64Multiplier * (prev ^ (prev >> 62)) + static_cast<std::uint64_t>(k);
    }
    mt->index = Mt64Words;
    mt->unused = 0;
}

template <std::uint64_t Tag>
void rehash64(void* state, std::uint64_t value) noexcept {
    auto* mt = static_cast<Mt64State*>(state);
    for (int i = 0; i < Mt64Words; ++i) {
        const std::uint64_t words[3] = {static_cast<std::uint64_t>(i), Tag, value};
        mt->table[i] = murmurWordHash64(words, 3, mt->table[i]);
    }
}

// ------------------------------------------------------------ methods

constexpr std::uint64_t Mt32Flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable |
                                    MethodFlag::Seed32 | MethodFlag::Key32 | MethodFlag::Stream32 |
                                    MethodFlag::Output32 | MethodFlag::Legacy;
constexpr std::uint64_t Mt64Flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable |
                                    MethodFlag::Seed64 | MethodFlag::Key64 | MethodFlag::Stream64 |
                                    MethodFlag::Output64;
constexpr std::uint64_t Mt32LoadableBytes = sizeof(Mt32State::table);
constexpr std::uint64_t Mt64LoadableBytes = sizeof(Mt64State::table);
static_assert(Mt32LoadableBytes == 2496 && Mt64LoadableBytes == 2496);

constexpr char Mt1998Name[] = "MT1998";
constexpr char Mt32Name[] = "MT32";
constexpr char MtHybridName[] = "MTHYBRID";
constexpr char Mt64Name[] = "MT64";

template <const char* Name, Fill32Fn Fill>
constexpr MethodOperations mt32Operations() {
    MethodOperations ops{};
    setStateOperations<Name, sizeof(Mt32State)>(ops);
    ops.loadState = &loadState<Mt32LoadableBytes>;
    setSeeds32<Fill>(ops);
    setKeys32<&rehash32<KeyTag>>(ops);
    setStreams32<&rehash32<StreamTag>>(ops);
    setOutputs32<&mt32Next32>(ops);
    ops.uniformNative = &mt32UniformNative;
    return ops;
}

constexpr MethodOperations mt64Operations() {
    MethodOperations ops{};
    setStateOperations<Mt64Name, sizeof(Mt64State)>(ops);
    ops.loadState = &loadState<Mt64LoadableBytes>;
    setSeeds64<&fill64>(ops);
    setKeys64<&rehash64<KeyTag>>(ops);
    setStreams64<&rehash64<StreamTag>>(ops);
    setOutputs64<&mt64Next64>(ops);
    return ops;
}

constexpr MethodDefinition Mt1998{
    .name = Mt1998Name,
    .description = "1998 32-bit Mersenne Twister",
    .loadableBytes = Mt32LoadableBytes,
    .outputBits = 32,
    .flags = Mt32Flags,
    .maxSeed = 0xFFFFFFFFu,
    .maxKey = 0xFFFFFFFFu,
    .operations = mt32Operations<Mt1998Name, &fill1998>(),
};
constexpr MethodDefinition Mt32{
    .name = Mt32Name,
    .description = "2002 32-bit Mersenne Twister",
    .loadableBytes = Mt32LoadableBytes,
    .outputBits = 32,
    .flags = Mt32Flags,
    .maxSeed = 0xFFFFFFFFu,
    .maxKey = 0xFFFFFFFFu,
    .operations = mt32Operations<Mt32Name, &fill2002>(),
};
constexpr MethodDefinition MtHybrid{
    .name = MtHybridName,
    .description = "Hybrid 1998/2002 32-bit Mersenne Twister",
    .loadableBytes = Mt32LoadableBytes,
    .outputBits = 32,
    .flags = Mt32Flags,
    .maxSeed = 0xFFFFFFFFu,
    .maxKey = 0xFFFFFFFFu,
    .operations = mt32Operations<MtHybridName, &fillHybrid>(),
};
constexpr MethodDefinition Mt64{
    .name = Mt64Name,
    .description = "64-bit Mersenne Twister",
    .loadableBytes = Mt64LoadableBytes,
    .outputBits = 64,
    .flags = Mt64Flags,
    .maxSeed = ~std::uint64_t{0},
    .maxKey = ~std::uint64_t{0},
    .operations = mt64Operations(),
};

}  // namespace

void RegenerateMt32Portable(std::uint32_t* table) noexcept { regenerate32(table); }
void RegenerateMt64Portable(std::uint64_t* table) noexcept { regenerate64(table); }
void RegenerateMt32Vector(std::uint32_t* table) noexcept { regenerate32Vector(table); }
void RegenerateMt64Vector(std::uint64_t* table) noexcept { regenerate64Vector(table); }

void SetUpMt1998(GeneratorMethod* method) noexcept { SetUpMethod(method, Mt1998); }
void SetUpMt32(GeneratorMethod* method) noexcept { SetUpMethod(method, Mt32); }
void SetUpMtHybrid(GeneratorMethod* method) noexcept { SetUpMethod(method, MtHybrid); }
void SetUpMt64(GeneratorMethod* method) noexcept { SetUpMethod(method, Mt64); }

}  // namespace lix::rng
