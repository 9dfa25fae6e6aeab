/*
 * Checks the Mersenne twister methods through rngtest::Generator, which holds a method's
 * operations and its state bytes. Known outputs pin down seed fills, keys and streams.
 * Million-output runs against std::mt19937 and std::mt19937_64 check regeneration, with each
 * standard engine fed the same table through its stream extraction. Further tests cover the 0, 1
 * and 2 results of seeding, keying and stream calls, refused calls leaving state untouched, the
 * all-zero table, uniform conversions of the largest output, vector against portable regeneration,
 * and zero seeds drawn from the seed sources.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <sstream>

#include "rng/method_ops.h"
#include "rng/methods/mersenne_twister.h"
#include "rng/methods/method_states.h"
#include "rng_support.h"

namespace {

using lix::rng::Mt32State;
using lix::rng::Mt64State;
using rngtest::Generator;

// Inverse of MT19937's tempering, to plant a chosen output in a table.
std::uint32_t untemper32(std::uint32_t y) {
    // The top 18 bits pass through the last tempering step unchanged, so xoring y >> 18 in once
    // more restores the word.
    y ^= y >> 18;
    // A single xor undoes the masked shift by 15, because the masked bits shifted again fall
    // outside the mask.
    y ^= (y << 15) & 0xEFC60000u;
    // x starts as y and is rebuilt from y on each pass, so every round fixes more low bits of the
    // pre-image.
    std::uint32_t x = y;
    for (int i = 0; i < 5; ++i) x = y ^ ((x << 7) & 0x9D2C5680u);  // seven more bits each round
    // x ^ x>>11 ^ x>>22 inverts y ^= y >> 11, since the two shifted terms together reach back
    // across all 32 bits.
    return x ^ (x >> 11) ^ (x >> 22);
}

// The standard library's engine, given exactly this table (index 624).
std::mt19937 engineWithTable(const Mt32State& s) {
    // Extraction reads the engine's words as blank-separated text, so writing each table word and
    // a blank hands it the same table.
    std::stringstream text;
    for (std::uint32_t w : s.table) text << w << ' ';
    std::mt19937 engine;
    text >> engine;
    return engine;
}
std::mt19937_64 engineWithTable(const Mt64State& s) {
    std::stringstream text;
    for (std::uint64_t w : s.table) text << w << ' ';
    std::mt19937_64 engine;
    text >> engine;
    return engine;
}

// One row of expected values: the method, the seed, an optional key and stream, and the first
// outputs in order.
struct Known32 {
    lix::rng::SetUpRoutine setUp;
    std::uint32_t seed;
    std::uint32_t key;     // 0: none
    std::uint32_t stream;  // 0: none
    std::vector<std::uint32_t> first;
};

TEST(MersenneTwister, Known32BitOutputs) {
    using namespace lix::rng;
    const Known32 cases[] = {
        {&SetUpMt32, 5489, 0, 0, {3499211612u, 581869302u, 3890346734u}},
        {&SetUpMt1998, 4357, 0, 0, {3510405877u, 4290933890u, 2191955339u}},
        {&SetUpMtHybrid, 8192, 0, 0, {1156523123u, 1056510191u}},
        {&SetUpMtHybrid, 8193, 0, 0, {293599470u, 541809473u}},
        {&SetUpMt32, 5489, 1, 0, {2013684548u, 1665026597u}},
        {&SetUpMt32, 5489, 0, 1, {435602929u, 105639374u}},
    };
    for (const Known32& c : cases) {
        // SCOPED_TRACE labels any failure with the method and seed, because the rows share one
        // loop.
        Generator g(c.setUp);
        SCOPED_TRACE(std::string(g.method.name) + " seed " + std::to_string(c.seed));
        EXPECT_EQ(g.ops().seed32(g.s(), c.seed), 2);
        // The stream is applied before the key, and either call returns 2 when it is used.
        if (c.stream != 0) {
            EXPECT_EQ(g.ops().stream32(g.s(), c.stream), 2);
        }
        if (c.key != 0) {
            EXPECT_EQ(g.ops().key32(g.s(), c.key), 2);
        }
        for (std::uint32_t expected : c.first) EXPECT_EQ(g.next32(), expected);
    }
}

// For MT32 and MT64 seeded with 5489, the ten-thousandth output is the value the C++ standard
// requires of default-constructed std::mt19937 and std::mt19937_64.
TEST(MersenneTwister, TenThousandthOutputs) {
    Generator mt32(&lix::rng::SetUpMt32);
    mt32.ops().seed32(mt32.s(), 5489);
    // Starting at 1 discards 9999 outputs, so the next call is the ten-thousandth.
    for (int i = 1; i < 10000; ++i) mt32.next32();
    EXPECT_EQ(mt32.next32(), 4123659995u);

    Generator mt64(&lix::rng::SetUpMt64);
    EXPECT_EQ(mt64.ops().seed64(mt64.s(), 5489), 2);
    EXPECT_EQ(mt64.next64(), 14514284786278117030ull);
    EXPECT_EQ(mt64.next64(), 4620546740167642908ull);
    // Starts at 3 because two outputs were already drawn above.
    for (int i = 3; i < 10000; ++i) mt64.next64();
    EXPECT_EQ(mt64.next64(), 9981545732273789042ull);
}

TEST(MersenneTwister, Mt64KeyRehashesWithFullSeed) {
    Generator g(&lix::rng::SetUpMt64);
    g.ops().seed64(g.s(), 5489);
    // The keyed outputs must differ from the unkeyed 5489 outputs checked in the previous test.
    EXPECT_EQ(g.ops().key64(g.s(), 1), 2);
    EXPECT_EQ(g.next64(), 6936987810591046093ull);
    EXPECT_EQ(g.next64(), 15960607415961747451ull);
}

TEST(MersenneTwister, HybridChoosesFillBySeed) {
    // The neighbouring seeds 8192 and 8193 give different table words, marking where MTHYBRID
    // switches fills; after seeding, the index is 624.
    Generator g(&lix::rng::SetUpMtHybrid);
    g.ops().seed32(g.s(), 8192);
    EXPECT_EQ(g.as<Mt32State>().table[1], 4046233601u);  // 2002 fill
    g.ops().seed32(g.s(), 8193);
    EXPECT_EQ(g.as<Mt32State>().table[1], 565882317u);   // 1998 fill
    EXPECT_EQ(g.as<Mt32State>().index, 624);
}

// The 32-bit twisters against std::mt19937 given the same table, and MT64
// against std::mt19937_64, over a million outputs from several seeds, also
// after keys and stream numbers (which only change the table).
TEST(MersenneTwister, AgreesWithStandardEngines) {
    using namespace lix::rng;
    const std::uint32_t seeds[] = {1, 5489, 8192, 0xFFFFFFFFu, 123456789};
    for (auto setUp : {&SetUpMt1998, &SetUpMt32, &SetUpMtHybrid}) {
        for (std::uint32_t seed : seeds) {
            Generator g(setUp);
            SCOPED_TRACE(std::string(g.method.name) + " seed " + std::to_string(seed));
            g.ops().seed32(g.s(), seed);
            // For this seed, a stream and a key change the table before the standard engine copies
            // it.
            if (seed == 123456789) {
                g.ops().stream32(g.s(), 77);
                g.ops().key32(g.s(), 0xDEADBEEF);
            }
            std::mt19937 engine = engineWithTable(g.as<Mt32State>());
            if (setUp == &SetUpMt32 && seed != 123456789) {
                // Engines compare equal only when their whole state matches, so this checks the
                // fill itself and not only its outputs.
                EXPECT_EQ(engine, std::mt19937(seed));  // the 2002 fill is the standard seeding
            }
            for (int i = 0; i < 1'000'000; ++i) {
                std::uint32_t expected = engine();
                while (expected == 0) expected = engine();  // next32 skips zeros
                // ASSERT stops at the first mismatch, so a broken run reports one output rather
                // than a million.
                ASSERT_EQ(g.next32(), expected) << "output " << i;
            }
        }
    }
    for (std::uint64_t seed : {1ull, 5489ull, 0xFFFFFFFFFFFFFFFFull, 0x123456789ABCDEFull}) {
        Generator g(&SetUpMt64);
        SCOPED_TRACE("MT64 seed " + std::to_string(seed));
        g.ops().seed64(g.s(), seed);
        // The standard engine seeds itself here; after the stream and key, it is rebuilt from the
        // changed table instead.
        std::mt19937_64 engine(seed);
        if (seed == 0x123456789ABCDEFull) {
            g.ops().stream64(g.s(), 0x1234567890ull);
            g.ops().key64(g.s(), 0xFEDCBA9876543210ull);
            engine = engineWithTable(g.as<Mt64State>());
        }
        for (int i = 0; i < 1'000'000; ++i) ASSERT_EQ(g.next64(), engine()) << "output " << i;
    }
}

TEST(MersenneTwister, SeedResultsAndConversions) {
    using namespace lix::rng;
    Generator a(&SetUpMt32);
    Generator b(&SetUpMt32);
    // seed64 folds the halves; seedDouble keeps a whole number within the limit.
    EXPECT_EQ(a.ops().seed64(a.s(), 0x0000000100001234ull), 1);
    b.ops().seed32(b.s(), 0x1235);
    EXPECT_EQ(a.next32(), b.next32());
    // A whole number within range returns 1 and acts like seed32 of that value.
    EXPECT_EQ(a.ops().seedDouble(a.s(), 5489.0), 1);
    b.ops().seed32(b.s(), 5489);
    EXPECT_EQ(a.next32(), b.next32());

    Generator c(&SetUpMt64);
    Generator d(&SetUpMt64);
    // On MT64, seed32 and seedDouble also return 1, yet give the same first output as seed64 of
    // 5489.
    EXPECT_EQ(c.ops().seed32(c.s(), 5489), 1);
    EXPECT_EQ(c.next64(), 14514284786278117030ull);
    EXPECT_EQ(c.ops().seedDouble(c.s(), 5489.0), 1);
    EXPECT_EQ(c.next64(), 14514284786278117030ull);
    // A double beyond 2^64 goes through the seed conversion: mantissa 0.5 gives 1.
    c.ops().seedDouble(c.s(), 18446744073709551616.0);
    d.ops().seed64(d.s(), 1);
    EXPECT_EQ(c.next64(), d.next64());
}

TEST(MersenneTwister, RefusedAndIdleKeysAndStreams) {
    using namespace lix::rng;
    struct Case {
        SetUpRoutine setUp;
        int op;  // 0 key32, 1 key64, 2 keyDouble, 3 stream32, 4 stream64
        double value;
        int result;
    };
    // The bit pattern the method treats as a missing value; the zero-seed test below refers to it
    // as missing too.
    const double missing = std::bit_cast<double>(0xFFFFD10000000000ull);
    // Zero keys return 0. Wider values whose low 32 bits are zero, such as 2^32 on MT32 or 2^64 as
    // a double on MT64, return 1. A zero stream at the native width returns 2. Every row must
    // leave the state unchanged.
    const Case cases[] = {
        {&SetUpMt32, 0, 0, 0},           {&SetUpMt32, 1, 0, 0},
        {&SetUpMt32, 1, 4294967296.0, 1}, {&SetUpMt32, 2, 0, 0},
        {&SetUpMt32, 2, missing, 0},      {&SetUpMt32, 2, 4294967296.0, 1},
        {&SetUpMt32, 3, 0, 2},            {&SetUpMt32, 4, 4294967296.0, 1},
        {&SetUpMt64, 0, 0, 0},            {&SetUpMt64, 1, 0, 0},
        {&SetUpMt64, 2, 0, 0},            {&SetUpMt64, 2, 18446744073709551616.0, 1},
        {&SetUpMt64, 3, 0, 1},            {&SetUpMt64, 4, 0, 2},
    };
    for (const Case& c : cases) {
        Generator g(c.setUp);
        // Seeding first means before holds a real table, so any write by the refused call shows
        // up.
        g.ops().seed32(g.s(), 99);
        const auto before = g.state;
        int result = -1;
        switch (c.op) {
            case 0: result = g.ops().key32(g.s(), static_cast<std::uint32_t>(c.value)); break;
            case 1: result = g.ops().key64(g.s(), static_cast<std::uint64_t>(c.value)); break;
            case 2: result = g.ops().keyDouble(g.s(), c.value); break;
            case 3: result = g.ops().stream32(g.s(), static_cast<std::uint32_t>(c.value)); break;
            case 4: result = g.ops().stream64(g.s(), static_cast<std::uint64_t>(c.value)); break;
        }
        EXPECT_EQ(result, c.result) << g.method.name << " op " << c.op << " value " << c.value;
        EXPECT_EQ(g.state, before) << g.method.name << " op " << c.op << " value " << c.value;
    }
}

TEST(MersenneTwister, KeysFromWiderValuesMatchNativeKeys) {
    using namespace lix::rng;
    // Keys from wider values return 1 and native keys return 2, yet both must leave the same
    // state.
    Generator a(&SetUpMt32);
    Generator b(&SetUpMt32);
    a.ops().seed32(a.s(), 1);
    b.ops().seed32(b.s(), 1);
    EXPECT_EQ(a.ops().key64(a.s(), 0x500000007ull), 1);  // low 32 bits: 7
    EXPECT_EQ(b.ops().key32(b.s(), 7), 2);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.ops().keyDouble(a.s(), -1.0), 1);  // two's complement: 0xFFFFFFFF
    EXPECT_EQ(b.ops().key32(b.s(), 0xFFFFFFFFu), 2);
    EXPECT_EQ(a.state, b.state);

    Generator c(&SetUpMt64);
    Generator d(&SetUpMt64);
    c.ops().seed64(c.s(), 1);
    d.ops().seed64(d.s(), 1);
    // -2.0 is taken in two's complement, giving 0xFFFFFFFFFFFFFFFE.
    EXPECT_EQ(c.ops().keyDouble(c.s(), -2.0), 1);
    EXPECT_EQ(d.ops().key64(d.s(), 0xFFFFFFFFFFFFFFFEull), 2);
    EXPECT_EQ(c.state, d.state);
    EXPECT_EQ(c.ops().keyDouble(c.s(), 1e19), 1);  // from 2^63 up: unsigned
    EXPECT_EQ(d.ops().key64(d.s(), 10000000000000000000ull), 2);
    EXPECT_EQ(c.state, d.state);
}

// seed64 of a value whose halves are equal folds to 0: MT1998's fill of 0 is
// the all-zero table, a fixed point of the twister. next32 must still return
// (non-zero values); MT32 and MTHYBRID use the 2002 fill, a normal table.
TEST(MersenneTwister, AllZeroTableIsRepaired) {
    using namespace lix::rng;
    Generator g(&SetUpMt1998);
    // seed64 on a 32-bit method returns 1, as in the conversion test above.
    EXPECT_EQ(g.ops().seed64(g.s(), 0x1234567812345678ull), 1);
    for (std::uint32_t w : g.as<Mt32State>().table) ASSERT_EQ(w, 0u);
    // Five outputs are recorded so that a second generator can confirm the repair gives the same
    // values again.
    std::uint32_t outputs[5];
    for (auto& u : outputs) {
        u = g.next32();
        EXPECT_NE(u, 0u);
    }
    // The repair is deterministic: the same table again gives the same values.
    Generator h(&SetUpMt1998);
    h.ops().seed64(h.s(), 0x1234567812345678ull);
    for (std::uint32_t u : outputs) EXPECT_EQ(h.next32(), u);

    // A table loaded as zeros, part-way through, also recovers.
    const std::uint8_t zeros[8] = {};
    // Mode 2 repeats the given bytes to fill the loadable part, as the load tests show, so eight
    // zero bytes zero the whole table.
    g.ops().loadState(g.s(), zeros, sizeof zeros, 2);
    // Index 600 makes the next draws read zero words already in the table, before any
    // regeneration.
    g.as<Mt32State>().index = 600;
    EXPECT_NE(g.next32(), 0u);
    EXPECT_NE(g.ops().uniform(g.s()), 0.0);

    Generator mt32(&SetUpMt32);
    mt32.ops().seed64(mt32.s(), 0x1234567812345678ull);
    EXPECT_EQ(mt32.as<Mt32State>().table[1], 1u);  // 2002 fill of 0
}

TEST(MersenneTwister, UniformsOfTheLargestWord) {
    using namespace lix::rng;
    Generator g(&SetUpMt32);
    g.ops().seed32(g.s(), 1);
    // plant stores the untempered word at table[0] and resets the index, so the next draw returns
    // exactly the chosen output.
    auto plant = [&](std::uint32_t output) {
        g.as<Mt32State>().table[0] = untemper32(output);
        g.as<Mt32State>().index = 0;
    };
    plant(0xFFFFFFFFu);
    // All-ones maps to 1 - 2^-32, still below 1.
    EXPECT_EQ(g.ops().uniform(g.s()), 1.0 - 0x1p-32);
    plant(0xFFFFFFFFu);
    EXPECT_EQ(g.ops().uniformNative(g.s()), 0.9999999997671692);
    // The generator's operations must use the method's own uniformNative entry.
    EXPECT_EQ(g.ops().uniformNative, g.method.operations.uniformNative);
    plant(0xFFFFFFFFu);
    EXPECT_EQ(g.ops().uniformScaled(g.s()), 1.0 - 0x1p-32);
    plant(0xFFFFFFFFu);
    // The closed variant reaches exactly 1.0 for the largest word.
    EXPECT_EQ(g.ops().uniform32Closed(g.s()), 1.0);
    plant(1);
    // An output of 1 gives a value just under 2^-32, still above 0.
    EXPECT_EQ(g.ops().uniformNative(g.s()), 0x1.fffffffffffffp-33);
    // next64 pairs two outputs, the first in the high half.
    plant(0x01234567u);
    // A second planted word supplies the low half of the 64-bit result.
    g.as<Mt32State>().table[1] = untemper32(0x89ABCDEFu);
    EXPECT_EQ(g.next64(), 0x0123456789ABCDEFull);
}

// The vector regeneration against the word-by-word one, over many passes
// from tables of random words, of one bit, and with every word's top bit set
// (the bit that decides the matrix term).
TEST(MersenneTwister, VectorRegenerationMatchesPortable) {
    // Builds without vector regeneration skip this test rather than failing it.
    if (!lix::rng::MtVectorRegeneration) GTEST_SKIP() << "no vector regeneration in this build";
    // A fixed seed makes any failing table reproducible.
    std::mt19937_64 random(20261216);
    constexpr int Passes = 16;
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        std::array<std::uint32_t, lix::rng::Mt32Words> a32{};
        std::array<std::uint64_t, lix::rng::Mt64Words> a64{};
        // Start 0 uses random words, start 1 all zeros with the last word set to 1, and start 2
        // sets each word's top and bottom bits.
        for (auto& w : a32) w = start == 0 ? static_cast<std::uint32_t>(random()) : start == 2 ? 0x80000001u : 0;
        for (auto& w : a64) w = start == 0 ? random() : start == 2 ? 0x8000000080000001ull : 0;
        if (start == 1) {
            a32.back() = 1;
            a64.back() = 1;
        }
        auto b32 = a32;
        auto b64 = a64;
        // Tables are compared after every pass, so a difference is caught on the pass that makes
        // it.
        for (int pass = 0; pass < Passes; ++pass) {
            lix::rng::RegenerateMt32Portable(a32.data());
            lix::rng::RegenerateMt32Vector(b32.data());
            ASSERT_EQ(a32, b32) << "pass " << pass;
            lix::rng::RegenerateMt64Portable(a64.data());
            lix::rng::RegenerateMt64Vector(b64.data());
            ASSERT_EQ(a64, b64) << "pass " << pass;
        }
    }
}

TEST(MersenneTwister, Mt64Next32IsTopHalf) {
    Generator a(&lix::rng::SetUpMt64);
    Generator b(&lix::rng::SetUpMt64);
    a.ops().seed64(a.s(), 5489);
    b.ops().seed64(b.s(), 5489);
    // Twin generators seeded alike: each 32-bit output must equal the high half of the matching
    // 64-bit output.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.next32(), b.next64() >> 32);
}

}  // namespace

namespace {

// A seed of 0 (or a double of 0 or below, or the missing value) draws one
// from the seed sources, here forced through "qkbug.RNGSEED".
TEST(MersenneTwister, ZeroSeedsAreDrawn) {
    using namespace lix::rng;
    rngtest::Host host;
    // Setting this value in the test host's services forces every drawn seed to be 42.
    host.services.setDouble("qkbug.RNGSEED", 42);
    const double missing = std::bit_cast<double>(0xFFFFD10000000000ull);
    for (auto setUp : {&SetUpMt1998, &SetUpMt32, &SetUpMtHybrid, &SetUpMt64}) {
        Generator expected(setUp);
        // expected is seeded with 42 through seed64 and then seed32; each drawn seeding must leave
        // exactly these state bytes.
        expected.ops().seed64(expected.s(), 42);
        expected.ops().seed32(expected.s(), 42);
        // Five requests for a drawn seed: zero at each width, a double of zero, a negative double,
        // and the missing value.
        const std::vector<std::function<void(Generator&)>> seedings = {
            [](Generator& g) { g.ops().seed32(g.s(), 0); },
            [](Generator& g) { g.ops().seed64(g.s(), 0); },
            [](Generator& g) { g.ops().seedDouble(g.s(), 0.0); },
            [](Generator& g) { g.ops().seedDouble(g.s(), -5.0); },
            [&](Generator& g) { g.ops().seedDouble(g.s(), missing); },
        };
        for (const auto& seed : seedings) {
            Generator g(setUp);
            seed(g);
            // The whole state, index included, is compared, so table and position must both match.
            EXPECT_EQ(g.state, expected.state) << g.method.name;
        }
    }
}

}  // namespace
