#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rng/method_ops.h"
#include "rng/methods/method_states.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;

constexpr std::uint8_t Poison = 0xA5;

std::uint64_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t j) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + 8 * j, 8);
    return w;
}

// Loads `given` bytes (1, 2, 3, ...) into an N-byte loadable part that sits
// in a larger poisoned state; returns the state and checks the bytes
// after the loadable part are untouched.
std::vector<std::uint8_t> load(std::size_t n, std::size_t given, std::int32_t mode, std::int32_t expected) {
    std::vector<std::uint8_t> state(n + 16, Poison);
    std::vector<std::uint8_t> bytes(given);
    for (std::size_t i = 0; i < given; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(LoadState(state.data(), n, bytes.data(), static_cast<std::int64_t>(given), mode), expected)
        << "n " << n << " given " << given << " mode " << mode;
    for (std::size_t i = n; i < state.size(); ++i) EXPECT_EQ(state[i], Poison) << "byte " << i;
    return state;
}

TEST(LoadState, NothingGiven) {
    std::vector<std::uint8_t> state(24, Poison);
    const std::uint8_t byte = 1;
    EXPECT_EQ(LoadState(state.data(), 16, &byte, 0, 0), 0);
    EXPECT_EQ(LoadState(state.data(), 16, &byte, -5, 2), 0);
    EXPECT_EQ(state, std::vector<std::uint8_t>(24, Poison));
}

TEST(LoadState, WholeStateCopied) {
    for (std::size_t given : {16u, 40u}) {
        const auto state = load(16, given, 0, 2);
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(state[i], i + 1);
    }
}

TEST(LoadState, RepeatedToFill) {
    for (std::int32_t mode : {2, 3}) {
        const auto state = load(16, 3, mode, 3);
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(state[i], i % 3 + 1) << i;
    }
}

TEST(LoadState, CopiedRestKept) {
    const auto state = load(16, 5, 1, 1);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(state[i], i + 1);
    for (std::size_t i = 5; i < 16; ++i) EXPECT_EQ(state[i], Poison);
}

// Without mode bits 1 and 2 (modes 0 and 4): the first word's rest is
// zeroed and each later word is fmix64 of the word g places before it.
TEST(LoadState, ExtendedByMixing) {
    for (std::int32_t mode : {0, 4}) {
        auto state = load(32, 5, mode, 4);
        EXPECT_EQ(wordAt(state, 0), 0x0504030201ull);
        for (std::size_t j = 1; j < 4; ++j) EXPECT_EQ(wordAt(state, j), fmix64(wordAt(state, j - 1)));
    }
    // Twenty bytes: two whole words, so g = 2, and the partial third word is overwritten.
    auto state = load(48, 20, 0, 4);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(state[i], i + 1);
    for (std::size_t j = 2; j < 6; ++j) EXPECT_EQ(wordAt(state, j), fmix64(wordAt(state, j - 2))) << j;
    // A four-byte state has one four-byte word.
    state = load(4, 1, 0, 4);
    EXPECT_EQ(state[0], 1);
    EXPECT_EQ(state[1], 0);
    EXPECT_EQ(state[3], 0);
}

// Through a method: MT64 loads its table and keeps its index.
TEST(LoadState, Mt64TableOnly) {
    rngtest::Generator g(&SetUpMt64);
    g.ops().seed64(g.s(), 5489);
    g.next64();
    const std::int32_t index = g.as<Mt64State>().index;
    std::array<std::uint8_t, 2600> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(g.ops().loadState(g.s(), bytes.data(), static_cast<std::int64_t>(bytes.size()), 0), 2);
    EXPECT_EQ(g.as<Mt64State>().index, index);
    EXPECT_EQ(std::memcmp(g.state.data(), bytes.data(), 2496), 0);
    EXPECT_EQ(g.method.loadableBytes, 2496u);
}

}  // namespace
