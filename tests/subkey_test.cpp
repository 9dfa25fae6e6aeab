#include <gtest/gtest.h>

#include "rng/methods/method_states.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;
using rngtest::Generator;

TEST(Subkey, StepsDownByTheKey) {
    Generator g(&SetUpSubkey32);
    g.ops().seed32(g.s(), 100);
    g.ops().key32(g.s(), 7);
    EXPECT_EQ(g.next32(), 93u);
    EXPECT_EQ(g.next32(), 86u);
    EXPECT_EQ(g.next32(), 79u);
    EXPECT_EQ(g.next64(), 0x4800000041ull);  // 72 and 65
    EXPECT_EQ(g.as<Subkey32State>().stateWord, 65u);

    Generator h(&SetUpSubkey64);
    h.ops().seed64(h.s(), 100);
    h.ops().key64(h.s(), 0x100000000ull);
    EXPECT_EQ(h.next32(), 0xFFFFFFFFu);  // top half of 100 - 2^32
}

TEST(Subkey, SeedingKeepsTheDecrement) {
    Generator g(&SetUpSubkey32);
    g.ops().seed32(g.s(), 1);
    g.ops().key32(g.s(), 3);
    g.ops().seed32(g.s(), 50);
    EXPECT_EQ(g.next32(), 47u);
}

TEST(Subkey, KeysOfOtherWidths) {
    Generator g(&SetUpSubkey32);
    g.ops().seed32(g.s(), 1);
    g.ops().key32(g.s(), 3);
    EXPECT_EQ(g.ops().key64(g.s(), 0), 0);  // refused: the decrement stays
    EXPECT_EQ(g.as<Subkey32State>().decrement, 3u);
    EXPECT_EQ(g.ops().key64(g.s(), 0x100000000ull), 1);  // applied: low half 0
    EXPECT_EQ(g.as<Subkey32State>().decrement, 0u);
    EXPECT_EQ(g.ops().keyDouble(g.s(), -2.0), 1);
    EXPECT_EQ(g.as<Subkey32State>().decrement, 0xFFFFFFFEu);
    EXPECT_EQ(g.ops().keyDouble(g.s(), 4294967296.0), 1);
    EXPECT_EQ(g.as<Subkey32State>().decrement, 0u);

    Generator h(&SetUpSubkey64);
    h.ops().seed64(h.s(), 1);
    EXPECT_EQ(h.ops().keyDouble(h.s(), 18446744073709551616.0), 1);
    EXPECT_EQ(h.as<Subkey64State>().decrement, 0u);
    EXPECT_EQ(h.ops().key32(h.s(), 9), 1);
    EXPECT_EQ(h.as<Subkey64State>().decrement, 9u);
}

// With decrement 0 every output is the state word: uniform32Open gives the
// same value each time, 0.0 (after 99 draws) when the word is 0, and
// uniform64Open gives up with 0.0 on a word that is 0 or rounds to 1.0.
TEST(Subkey, FixedStatesAreBounded) {
    Generator g(&SetUpSubkey32);
    g.as<Subkey32State>().decrement = 0;
    g.ops().seed32(g.s(), 0x80000000u);
    EXPECT_EQ(g.ops().uniform32Open(g.s()), 0.5);
    EXPECT_EQ(g.ops().uniform32Open(g.s()), 0.5);
    g.as<Subkey32State>().stateWord = 0;
    EXPECT_EQ(g.ops().uniform32Open(g.s()), 0.0);

    Generator h(&SetUpSubkey64);
    h.as<Subkey64State>().decrement = 0;
    for (std::uint64_t word : {0ull, 0xFFFFFFFFFFFFFC00ull, ~0ull}) {
        h.as<Subkey64State>().stateWord = word;
        EXPECT_EQ(h.ops().uniform64Open(h.s()), 0.0) << word;
        EXPECT_EQ(h.ops().uniform(h.s()), 0.0) << word;
    }
    h.as<Subkey64State>().stateWord = 1ull << 63;
    EXPECT_EQ(h.ops().uniform64Open(h.s()), 0.5);
}

}  // namespace
