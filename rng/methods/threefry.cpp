// FRY2X32, FRY2X64 and FRY4X64: counter-based methods that hand out the
// words of Threefry blocks of an incrementing multi-word counter. The seed
// becomes the key; keys and stream numbers are mixed in with the MurmurHash3
// finalisers (stream numbers into the counter's high word for the two-word
// forms, into the third key word for FRY4X64).
#include "rng/methods/threefry.h"

#include "rng/method_ops.h"
#include "rng/methods/method_states.h"
#include "rng/methods/methods.h"

namespace lix::rng {

namespace {

// The block of the current counter and key, by state type. These and
// computeBlock are inlined into the draw so that the block goes straight
// from registers into the state (see threefry.h).
[[gnu::always_inline]] inline std::array<std::uint32_t, 2> blockOf(const Fry2x32State& s) noexcept {
    return threefryBlock2x32({s.counter[0], s.counter[1]}, {s.keyWords[0], s.keyWords[1]});
}
[[gnu::always_inline]] inline std::array<std::uint64_t, 2> blockOf(const Fry2x64State& s) noexcept {
    return threefryBlock2x64({s.counter[0], s.counter[1]}, {s.keyWords[0], s.keyWords[1]});
}
[[gnu::always_inline]] inline std::array<std::uint64_t, 4> blockOf(const Fry4x64State& s) noexcept {
    return threefryBlock4x64({s.counter[0], s.counter[1], s.counter[2], s.counter[3]},
                        {s.keyWords[0], s.keyWords[1], s.keyWords[2], s.keyWords[3]});
}

template <typename S>
constexpr int wordsOf = static_cast<int>(sizeof(S::block) / sizeof(S::block[0]));

template <typename S>
[[gnu::always_inline]] inline void computeBlock(S& s) noexcept {
    const auto block = blockOf(s);
    for (int i = 0; i < wordsOf<S>; ++i) s.block[i] = block[static_cast<std::size_t>(i)];
}

// The next word of the block sequence: block(c)[0], block(c)[1], ...,
// block(c + 1)[0], ...; the counter is one multi-word number that carries
// into its next word and wraps to 0 after its largest value.
template <typename S>
auto drawWord(void* state) noexcept {
    auto& s = *static_cast<S*>(state);
    constexpr int n = wordsOf<S>;
    auto index = s.blockIndex;
    if (index == 0 || index >= n) {
        computeBlock(s);
        index = 0;
    }
    const auto word = s.block[index];
    if (++index >= n) {
        index = 0;
        for (int i = 0; i < n && ++s.counter[i] == 0; ++i) {
        }
    }
    s.blockIndex = index;
    return word;
}

// Moves to word p of the sequence whose low counter word starts at 0.
template <typename S, typename P>
void position(void* state, P p) noexcept {
    auto& s = *static_cast<S*>(state);
    constexpr P n = wordsOf<S>;
    s.counter[0] = p / n;
    s.blockIndex = p % n;
    if (s.blockIndex != 0) computeBlock(s);
}

// Seeding sets the key from the seed, the counter to 1 and empties the block.
template <typename S>
void restart(S& s) noexcept {
    for (auto& c : s.counter) c = 0;
    s.counter[0] = 1;
    for (auto& b : s.block) b = 0;
    s.blockIndex = 0;
}

void seedFry2x32(void* state, std::uint32_t seed) noexcept {
    auto& s = *static_cast<Fry2x32State*>(state);
    s.keyWords[0] = seed;
    s.keyWords[1] = fmix32(seed + 1);
    restart(s);
}

void seedFry2x64(void* state, std::uint64_t seed) noexcept {
    auto& s = *static_cast<Fry2x64State*>(state);
    s.keyWords[0] = seed;
    s.keyWords[1] = fmix64(seed + 1);
    restart(s);
}

void seedFry4x64(void* state, std::uint64_t seed) noexcept {
    auto& s = *static_cast<Fry4x64State*>(state);
    s.keyWords[0] = seed;
    for (int i = 1; i < 4; ++i) s.keyWords[i] = fmix64(seed + static_cast<std::uint64_t>(i));
    restart(s);
}

// Keys are mixed into the second key word.
void keyFry2x32(void* state, std::uint32_t k) noexcept {
    static_cast<Fry2x32State*>(state)->keyWords[1] ^= fmix32(k);
}
template <typename S>
void keyFry64(void* state, std::uint64_t k) noexcept {
    static_cast<S*>(state)->keyWords[1] ^= fmix64(k);
}

// Stream numbers replace the counter's high word (two-word forms) or are
// mixed into the third key word (FRY4X64).
void streamFry2x32(void* state, std::uint32_t t) noexcept {
    static_cast<Fry2x32State*>(state)->counter[1] = fmix32(t);
}
void streamFry2x64(void* state, std::uint64_t t) noexcept {
    static_cast<Fry2x64State*>(state)->counter[1] = fmix64(t);
}
void streamFry4x64(void* state, std::uint64_t t) noexcept {
    static_cast<Fry4x64State*>(state)->keyWords[2] ^= fmix64(t);
}

std::uint32_t nextFry2x32(void* state) noexcept { return drawWord<Fry2x32State>(state); }
std::uint64_t nextFry2x64(void* state) noexcept { return drawWord<Fry2x64State>(state); }
std::uint64_t nextFry4x64(void* state) noexcept { return drawWord<Fry4x64State>(state); }

constexpr char Fry2x32Name[] = "FRY2X32";
constexpr char Fry2x64Name[] = "FRY2X64";
constexpr char Fry4x64Name[] = "FRY4X64";

constexpr MethodOperations fry2x32Operations() {
    MethodOperations ops{};
    setStateOperations<Fry2x32Name, sizeof(Fry2x32State)>(ops);
    ops.loadState = &loadState<sizeof(Fry2x32State::counter)>;
    setSeeds32<&seedFry2x32>(ops);
    setKeys32<&keyFry2x32>(ops);
    setStreams32<&streamFry2x32>(ops);
    ops.position32 = &position<Fry2x32State, std::uint32_t>;
    setOutputs32<&nextFry2x32>(ops);
    return ops;
}

template <typename S, const char* Name, Fill64Fn Seed, Apply64Fn Stream, Next64Fn Next>
constexpr MethodOperations fry64Operations() {
    MethodOperations ops{};
    setStateOperations<Name, sizeof(S)>(ops);
    ops.loadState = &loadState<sizeof(S::counter)>;
    setSeeds64<Seed>(ops);
    setKeys64<&keyFry64<S>>(ops);
    setStreams64<Stream>(ops);
    ops.position64 = &position<S, std::uint64_t>;
    setOutputs64<Next>(ops);
    return ops;
}

constexpr std::uint64_t Fry32Flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable |
                                     MethodFlag::Seed32 | MethodFlag::Key32 | MethodFlag::Stream32 |
                                     MethodFlag::Position32 | MethodFlag::Output32;
constexpr std::uint64_t Fry64Flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable |
                                     MethodFlag::Seed64 | MethodFlag::Key64 | MethodFlag::Stream64 |
                                     MethodFlag::Position64 | MethodFlag::Output64;
constexpr std::uint64_t Max64 = ~std::uint64_t{0};

constexpr MethodDefinition Fry2x32{
    .name = Fry2x32Name,
    .description = "32-bit Random123 2x32-bit Threefry",
    .loadableBytes = sizeof(Fry2x32State::counter),
    .outputBits = 32,
    .flags = Fry32Flags,
    .maxSeed = 0xFFFFFFFFu,
    .maxKey = 0xFFFFFFFFu,
    .operations = fry2x32Operations(),
};
constexpr MethodDefinition Fry2x64{
    .name = Fry2x64Name,
    .description = "64-bit Random123 2x64-bit Threefry",
    .loadableBytes = sizeof(Fry2x64State::counter),
    .outputBits = 64,
    .flags = Fry64Flags,
    .maxSeed = Max64,
    .maxKey = Max64,
    .operations = fry64Operations<Fry2x64State, Fry2x64Name, &seedFry2x64, &streamFry2x64, &nextFry2x64>(),
};
constexpr MethodDefinition Fry4x64{
    .name = Fry4x64Name,
    .description = "64-bit Random123 4x64-bit Threefry",
    .loadableBytes = sizeof(Fry4x64State::counter),
    .outputBits = 64,
    .flags = Fry64Flags,
    .maxSeed = Max64,
    .maxKey = Max64,
    .operations = fry64Operations<Fry4x64State, Fry4x64Name, &seedFry4x64, &streamFry4x64, &nextFry4x64>(),
};
static_assert(Fry2x32.loadableBytes == 8 && Fry2x64.loadableBytes == 16 && Fry4x64.loadableBytes == 32);

}  // namespace

void SetUpFry2x32(GeneratorMethod* method) noexcept { SetUpMethod(method, Fry2x32); }
void SetUpFry2x64(GeneratorMethod* method) noexcept { SetUpMethod(method, Fry2x64); }
void SetUpFry4x64(GeneratorMethod* method) noexcept { SetUpMethod(method, Fry4x64); }

}  // namespace lix::rng
