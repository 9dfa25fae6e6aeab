/*
 * Checks the PCG32I and PCG64I methods through the rngtest Generator wrapper. It covers how
 * seeding and keying move the LCG state and increment, and what loading a saved state takes. When
 * the pcg-cpp headers are present, it also checks that draws match pcg-cpp engines built from the
 * same state and increment. Each test builds fresh generators and reads their state back through
 * as<>().
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "rng/methods/method_states.h"
#include "rng_support.h"

#if defined(LIX_HAVE_PCG_CPP)
#include <pcg_random.hpp>
#endif

namespace {

using namespace lix::rng;
using rngtest::Generator;

TEST(Pcg, SeedingAndKeys) {
    Generator g(&SetUpPcg32i);
    g.ops().seed32(g.s(), 42);
    auto& s = g.as<Pcg32State>();
    EXPECT_EQ(s.lcgState, 43u);
    EXPECT_EQ(s.increment, 1u);
    // Key 7 sets the increment to 2·7 + 1 = 15 and moves the state from 43 to 57. The second
    // application keeps the increment at 15 and adds another 14, giving 71.
    EXPECT_EQ(g.ops().key32(g.s(), 7), 2);
    EXPECT_EQ(s.increment, 15u);
    EXPECT_EQ(s.lcgState, 57u);
    g.ops().key32(g.s(), 7);  // applied again: the state moves again
    EXPECT_EQ(s.lcgState, 71u);

    // Seeding sets the increment back to 1 and the state to seed + 1, so 0xFFFFFFFF wraps to 0.
    // Key 0 then gives increment 2·0 + 1 = 1 and leaves the state at 0.
    g.ops().seed32(g.s(), 0xFFFFFFFF);
    EXPECT_EQ(s.lcgState, 0u);  // the addition wraps
    EXPECT_EQ(g.ops().key32(g.s(), 0), 0);
    EXPECT_EQ(s.increment, 1u);
    EXPECT_EQ(g.ops().key64(g.s(), 0x100000000ull), 1);  // low half 0: nothing changes
    EXPECT_EQ(g.ops().keyDouble(g.s(), 4294967296.0), 1);
    EXPECT_EQ(s.increment, 1u);
    EXPECT_EQ(s.lcgState, 0u);
    // Both stream operations return 0 here and leave the state at 0.
    EXPECT_EQ(g.ops().stream32(g.s(), 5), 0);
    EXPECT_EQ(g.ops().stream64(g.s(), 5), 0);
    EXPECT_EQ(s.lcgState, 0u);

    Generator h(&SetUpPcg64i);
    h.ops().seed32(h.s(), 41);
    EXPECT_EQ(h.as<Pcg64State>().lcgState, 42u);
    EXPECT_EQ(h.ops().key32(h.s(), 3), 1);
    EXPECT_EQ(h.as<Pcg64State>().increment, 7u);
    EXPECT_EQ(h.ops().keyDouble(h.s(), -1.0), 1);  // two's complement: k = 2^64 - 1
    EXPECT_EQ(h.as<Pcg64State>().increment, 0xFFFFFFFFFFFFFFFFull);
}

TEST(Pcg, LoadStateTakesTheStateWordOnly) {
    Generator g(&SetUpPcg32i);
    g.ops().seed32(g.s(), 1);
    g.ops().key32(g.s(), 3);
    const std::uint8_t bytes[2] = {0x34, 0x12};
    // The two bytes are read low byte first, giving the state word 0x1234. The increment keeps the
    // 7 that key 3 gave.
    EXPECT_EQ(g.ops().loadState(g.s(), bytes, 2, 0), 4);
    EXPECT_EQ(g.as<Pcg32State>().lcgState, 0x1234u);
    EXPECT_EQ(g.as<Pcg32State>().increment, 7u);
}

#if defined(LIX_HAVE_PCG_CPP)
// pcg-cpp's RXS M XS engines with a settable increment, permuting the new
// state (output_previous false).
template <typename W>
using ReferencePcg = pcg_detail::engine<W, W, pcg_detail::rxs_m_xs_mixin<W, W>, false,
                                        pcg_detail::specific_stream<W>, pcg_detail::default_multiplier<W>>;

// A reference engine holding this state and increment.
template <typename W>
ReferencePcg<W> referenceWith(W state, W increment) {
    ReferencePcg<W> engine;
    std::stringstream text;
    // pcg-cpp reads an engine as multiplier, increment and state, so the multiplier written must
    // be the engine's own. A text it refuses leaves the stream failed, which the next line
    // reports.
    text << pcg_detail::default_multiplier<W>::multiplier() << ' ' << increment << ' ' << state;
    text >> engine;
    EXPECT_FALSE(text.fail());
    return engine;
}
#endif

TEST(Pcg, AgreesWithPcgCpp) {
#if defined(LIX_HAVE_PCG_CPP)
    std::mt19937_64 random(99);
    for (int trial = 0; trial < 50; ++trial) {
        Generator g32(&SetUpPcg32i);
        Generator g64(&SetUpPcg64i);
        // Seeds and keys are forced odd with | 1. Odd trials also key both generators, so the
        // reference then runs with a non-default increment.
        g32.ops().seed32(g32.s(), static_cast<std::uint32_t>(random()) | 1);
        g64.ops().seed64(g64.s(), random() | 1);
        if (trial % 2 == 1) {
            g32.ops().key32(g32.s(), static_cast<std::uint32_t>(random()) | 1);
            g64.ops().key64(g64.s(), random() | 1);
        }
        const auto& s32 = g32.as<Pcg32State>();
        const auto& s64 = g64.as<Pcg64State>();
        auto r32 = referenceWith<std::uint32_t>(s32.lcgState, s32.increment);
        auto r64 = referenceWith<std::uint64_t>(s64.lcgState, s64.increment);
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(g32.next32(), r32()) << trial << ' ' << i;
            ASSERT_EQ(g64.next64(), r64()) << trial << ' ' << i;
        }
    }
#else
    GTEST_SKIP() << "pcg-cpp headers not installed";
#endif
}

}  // namespace
