// SUBKEY32 and SUBKEY64: the arithmetic sequence that starts at the seed and
// steps down by the key, modulo 2^32 or 2^64. Fully predictable; meant for
// testing what consumes the numbers.
#include "rng/method_ops.h"
#include "rng/methods/method_states.h"
#include "rng/methods/methods.h"

namespace lix::rng {

namespace {

template <typename S>
auto step(void* state) noexcept {
    auto& s = *static_cast<S*>(state);
    s.stateWord -= s.decrement;
    return s.stateWord;
}

// Seeding never touches the decrement.
template <typename S, typename W>
void seed(void* state, W s) noexcept {
    static_cast<S*>(state)->stateWord = s;
}

// A key replaces the decrement; a converted key whose low bits are 0 sets it to 0.
template <typename S, typename W>
void key(void* state, W k) noexcept {
    static_cast<S*>(state)->decrement = k;
}

std::uint32_t nextSubkey32(void* state) noexcept { return step<Subkey32State>(state); }
std::uint64_t nextSubkey64(void* state) noexcept { return step<Subkey64State>(state); }

constexpr char Subkey32Name[] = "SUBKEY32";
constexpr char Subkey64Name[] = "SUBKEY64";
constexpr bool ZeroKeyApplies = true;

constexpr MethodOperations subkey32Operations() {
    MethodOperations ops{};
    setStateOperations<Subkey32Name, sizeof(Subkey32State)>(ops);
    ops.loadState = &loadState<sizeof(Subkey32State::stateWord)>;
    setSeeds32<&seed<Subkey32State, std::uint32_t>>(ops);
    setKeys32<&key<Subkey32State, std::uint32_t>, ZeroKeyApplies>(ops);
    setNoStreams(ops);
    setOutputs32<&nextSubkey32>(ops);
    return ops;
}

constexpr MethodOperations subkey64Operations() {
    MethodOperations ops{};
    setStateOperations<Subkey64Name, sizeof(Subkey64State)>(ops);
    ops.loadState = &loadState<sizeof(Subkey64State::stateWord)>;
    setSeeds64<&seed<Subkey64State, std::uint64_t>>(ops);
    setKeys64<&key<Subkey64State, std::uint64_t>, ZeroKeyApplies>(ops);
    setNoStreams(ops);
    setOutputs64<&nextSubkey64>(ops);
    return ops;
}

constexpr MethodDefinition Subkey32{
    .name = Subkey32Name,
    .description = "32-bit Subtract Key",
    .loadableBytes = sizeof(Subkey32State::stateWord),
    .outputBits = 32,
    .flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable | MethodFlag::Seed32 |
             MethodFlag::Key32 | MethodFlag::Output32,
    .maxSeed = 0xFFFFFFFFu,
    .maxKey = 0xFFFFFFFFu,
    .operations = subkey32Operations(),
};
constexpr MethodDefinition Subkey64{
    .name = Subkey64Name,
    .description = "64-bit Subtract Key",
    .loadableBytes = sizeof(Subkey64State::stateWord),
    .outputBits = 64,
    .flags = MethodFlag::Described | MethodFlag::HasState | MethodFlag::Loadable | MethodFlag::Seed64 |
             MethodFlag::Key64 | MethodFlag::Output64,
    .maxSeed = ~std::uint64_t{0},
    .maxKey = ~std::uint64_t{0},
    .operations = subkey64Operations(),
};

}  // namespace

void SetUpSubkey32(GeneratorMethod* method) noexcept { SetUpMethod(method, Subkey32); }
void SetUpSubkey64(GeneratorMethod* method) noexcept { SetUpMethod(method, Subkey64); }

}  // namespace lix::rng
