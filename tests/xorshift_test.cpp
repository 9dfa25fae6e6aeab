/*
 * Tests the xorshift-family generator methods through the rngtest Generator wrapper, which holds a
 * method's state and calls its operation table. The tests check how seeding fills the state words,
 * that every seeding entry converges on the same stream, that key and stream calls leave the state
 * alone, and how loadState treats the state. A final test checks that all-zero words stay bounded.
 */
#include <gtest/gtest.h>

#include "rng/methods/method_states.h"
#include "rng/murmur.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;
using rngtest::Generator;

// XOR64, XOR128, XOR1024, XOR4096 and XORGENS; the loops below run each test body once per method.
const SetUpRoutine XorMethods[] = {&SetUpXor64, &SetUpXor128, &SetUpXor1024, &SetUpXor4096, &SetUpXorgens};

TEST(Xorshift, SeedingFillsTheWords) {
    Generator g(&SetUpXor128);
    g.ops().seed64(g.s(), 42);
    EXPECT_EQ(g.as<Xor128State>().words[0], 42u);
    // Seeding 42 keeps 42 as the first word; the second is the hashed value the test pins down.
    EXPECT_EQ(g.as<Xor128State>().words[1], 0x203EA4C5049AD615ull);
    // All ones: the second word is fmix64(0) = 0, and the state is still not zero.
    g.ops().seed64(g.s(), ~0ull);
    EXPECT_EQ(g.as<Xor128State>().words[1], 0u);
    EXPECT_NE(g.next64(), 0u);

    Generator x(&SetUpXor1024);
    x.ops().seed64(x.s(), 42);
    // The last of the 16 words is fmix64(seed + 15); seeding also starts the word index at 0.
    EXPECT_EQ(x.as<Xor1024State>().words[15], fmix64(42 + 15));
    EXPECT_EQ(x.as<Xor1024State>().wordIndex, 0);

    Generator xg(&SetUpXorgens);
    xg.ops().seed64(xg.s(), 42);
    // XORGENS parks its index at 63 after seeding, and the first step wraps it to 0.
    EXPECT_EQ(xg.as<XorgensState>().wordIndex, 63);
    xg.next64();
    EXPECT_EQ(xg.as<XorgensState>().wordIndex, 0);
}

TEST(Xorshift, SeedsOfEveryWidth) {
    rngtest::Host host;
    // seed32 with 0 draws this debug seed, so that case also lands on seed 42.
    host.services.setDouble("qkbug.RNGSEED", 42);
    for (SetUpRoutine setUp : XorMethods) {
        Generator expected(setUp);
        expected.ops().seed64(expected.s(), 42);
        const std::uint64_t first = expected.next64();
        Generator g(setUp);
        SCOPED_TRACE(g.method.name);
        for (int way = 0; way < 5; ++way) {
            int result = 0;
            switch (way) {
                case 0: result = g.ops().seed32(g.s(), 42); break;
                case 1: result = g.ops().seedDouble(g.s(), 42.0); break;
                case 2: result = g.ops().seed32(g.s(), 0); break;  // drawn: the debug seed
                case 3: result = g.ops().seed64(g.s(), 0); break;
                case 4: result = g.ops().seedDouble(g.s(), -1.0); break;
            }
            // Every way must reproduce the first output of seed64(42). Only seed64 with 0 reports
            // 2; the others report 1.
            EXPECT_EQ(result, way == 3 ? 2 : 1);
            EXPECT_EQ(g.next64(), first) << "way " << way;
        }
        // next32 is the top half of one step.
        g.ops().seed64(g.s(), 42);
        EXPECT_EQ(g.next32(), first >> 32);
    }
}

TEST(Xorshift, KeysStreamsAndLoading) {
    for (SetUpRoutine setUp : XorMethods) {
        Generator g(setUp);
        SCOPED_TRACE(g.method.name);
        g.ops().seed64(g.s(), 7);
        const auto before = g.state;
        EXPECT_EQ(g.ops().key64(g.s(), 5), 0);
        EXPECT_EQ(g.ops().key32(g.s(), 5), 0);
        EXPECT_EQ(g.ops().keyDouble(g.s(), 5.0), 0);
        EXPECT_EQ(g.ops().stream64(g.s(), 5), 0);
        // Keys and streams return 0 and change nothing in these methods.
        EXPECT_EQ(g.state, before);
    }
    Generator xg(&SetUpXorgens);
    xg.ops().seed64(xg.s(), 7);
    const auto before = xg.state;
    const std::uint8_t bytes[8] = {1};
    // XORGENS rejects an 8-byte load with -1, and a 0-byte load returns 0; neither changes the
    // state.
    EXPECT_EQ(xg.ops().loadState(xg.s(), bytes, 8, 0), -1);
    EXPECT_EQ(xg.ops().loadState(xg.s(), bytes, 0, 0), 0);
    EXPECT_EQ(xg.state, before);

    // The word index of XOR1024 is kept by loading.
    Generator x(&SetUpXor1024);
    x.ops().seed64(x.s(), 7);
    for (int i = 0; i < 5; ++i) x.next64();
    // After five steps the load returns 3 and leaves the word index at 5.
    EXPECT_EQ(x.ops().loadState(x.s(), bytes, 8, 2), 3);
    EXPECT_EQ(x.as<Xor1024State>().wordIndex, 5);
}

// All-zero words (only loadState makes them) are a fixed point: every
// output is 0. uniform64Open, which draws again on 0, gives up with 0.0.
TEST(Xorshift, AllZeroWordsAreBounded) {
    const std::uint8_t zeros[8] = {};
    // XORGENS is left out of this all-zero check.
    for (SetUpRoutine setUp : {&SetUpXor64, &SetUpXor128, &SetUpXor1024, &SetUpXor4096}) {
        Generator g(setUp);
        SCOPED_TRACE(g.method.name);
        g.ops().seed64(g.s(), 7);
        g.ops().loadState(g.s(), zeros, 8, 2);
        EXPECT_EQ(g.next64(), 0u);
        EXPECT_EQ(g.ops().uniform(g.s()), 0.0);
        EXPECT_EQ(g.ops().uniform64Open(g.s()), 0.0);
        EXPECT_EQ(g.ops().uniform53Open(g.s()), 0.0);
        EXPECT_EQ(g.ops().uniformFull(g.s()), 0.0);
    }
}

}  // namespace
