#include <gtest/gtest.h>

#include <random>

#include "rng/methods/method_states.h"
#include "rng/murmur.h"
#include "rng/methods/threefry.h"
#include "rng_support.h"

#if defined(LIX_HAVE_RANDOM123)
#include <Random123/threefry.h>
#endif

namespace {

using namespace lix::rng;
using rngtest::Generator;

TEST(Threefry, BlockKnownAnswers) {
    constexpr std::uint32_t Ones32 = 0xFFFFFFFF;
    EXPECT_EQ(threefryBlock2x32({0, 0}, {0, 0}), (std::array<std::uint32_t, 2>{0x6B200159, 0x99BA4EFE}));
    EXPECT_EQ(threefryBlock2x32({Ones32, Ones32}, {Ones32, Ones32}),
              (std::array<std::uint32_t, 2>{0x1CB996FC, 0xBB002BE7}));
    EXPECT_EQ(threefryBlock2x64({0, 0}, {0, 0}),
              (std::array<std::uint64_t, 2>{0xC2B6E3A8C2C69865ull, 0x6F81ED42F350084Dull}));
    EXPECT_EQ(threefryBlock4x64({0, 0, 0, 0}, {0, 0, 0, 0}),
              (std::array<std::uint64_t, 4>{0x09218EBDE6C85537ull, 0x55941F5266D86105ull,
                                            0x4BD25E16282434DCull, 0xEE29EC846BD2E40Bull}));
    static_assert(threefryBlock2x32({0, 0}, {0, 0})[0] == 0x6B200159);  // usable in constant expressions
}

// The block functions against Random123's on random counters and keys.
TEST(Threefry, AgreesWithRandom123) {
#if defined(LIX_HAVE_RANDOM123)
    std::mt19937_64 random(2024);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t a = random(), b = random(), c = random(), d = random();
        const std::uint64_t e = random(), f = random(), g = random(), h = random();
        {
            const auto lo = [](std::uint64_t x) { return static_cast<std::uint32_t>(x); };
            threefry2x32_ctr_t ctr = {{lo(a), lo(b)}};
            threefry2x32_key_t key = {{lo(c), lo(d)}};
            const threefry2x32_ctr_t r = threefry2x32_R(20, ctr, key);
            const auto ours = threefryBlock2x32({lo(a), lo(b)}, {lo(c), lo(d)});
            ASSERT_EQ(ours[0], r.v[0]);
            ASSERT_EQ(ours[1], r.v[1]);
        }
        {
            threefry2x64_ctr_t ctr = {{a, b}};
            threefry2x64_key_t key = {{c, d}};
            const threefry2x64_ctr_t r = threefry2x64_R(20, ctr, key);
            const auto ours = threefryBlock2x64({a, b}, {c, d});
            ASSERT_EQ(ours[0], r.v[0]);
            ASSERT_EQ(ours[1], r.v[1]);
        }
        {
            threefry4x64_ctr_t ctr = {{a, b, c, d}};
            threefry4x64_key_t key = {{e, f, g, h}};
            const threefry4x64_ctr_t r = threefry4x64_R(20, ctr, key);
            const auto ours = threefryBlock4x64({a, b, c, d}, {e, f, g, h});
            for (int w = 0; w < 4; ++w) ASSERT_EQ(ours[static_cast<std::size_t>(w)], r.v[w]);
        }
    }
#else
    GTEST_SKIP() << "Random123 headers not installed";
#endif
}

TEST(Threefry, SeedingSetsKeyAndCounter) {
    Generator a(&SetUpFry2x32);
    EXPECT_EQ(a.ops().seed32(a.s(), 12345), 2);
    const auto& s32 = a.as<Fry2x32State>();
    EXPECT_EQ(s32.keyWords[0], 12345u);
    EXPECT_EQ(s32.keyWords[1], 0x6DBC7E49u);
    EXPECT_EQ(s32.counter[0], 1u);
    EXPECT_EQ(s32.counter[1], 0u);
    EXPECT_EQ(s32.blockIndex, 0u);

    Generator b(&SetUpFry4x64);
    b.ops().seed64(b.s(), 12345);
    const auto& s4 = b.as<Fry4x64State>();
    EXPECT_EQ(s4.keyWords[0], 12345u);
    EXPECT_EQ(s4.keyWords[1], 0x58F103C03D3E6065ull);
    EXPECT_EQ(s4.keyWords[2], 0xE158185280862D13ull);
    EXPECT_EQ(s4.keyWords[3], 0x3B7BC718D8B8035Full);
    b.ops().stream64(b.s(), 7);  // FRY4X64: into the third key word, not the counter
    EXPECT_EQ(s4.keyWords[2], 0xE158185280862D13ull ^ fmix64(7));
    EXPECT_EQ(s4.counter[1], 0u);

    Generator c(&SetUpFry2x64);
    c.ops().seed64(c.s(), 12345);
    c.ops().stream32(c.s(), 7);
    EXPECT_EQ(c.as<Fry2x64State>().counter[1], fmix64(7));  // replaced
}

// Outputs are block(c)[0], block(c)[1], ..., block(c + 1)[0], ...
TEST(Threefry, OutputsFollowTheCounter) {
    Generator g(&SetUpFry4x64);
    g.ops().seed64(g.s(), 99);
    const auto& s = g.as<Fry4x64State>();
    const std::array<std::uint64_t, 4> key = {s.keyWords[0], s.keyWords[1], s.keyWords[2], s.keyWords[3]};
    for (std::uint64_t c = 1; c <= 3; ++c) {
        const auto block = threefryBlock4x64({c, 0, 0, 0}, key);
        for (std::uint64_t w : block) EXPECT_EQ(g.next64(), w);
    }
    EXPECT_EQ(s.counter[0], 4u);
}

TEST(Threefry, CounterCarries) {
    Generator a(&SetUpFry2x32);
    a.ops().seed32(a.s(), 1);
    a.as<Fry2x32State>().counter[0] = 0xFFFFFFFF;
    a.as<Fry2x32State>().counter[1] = 5;
    a.next64();  // both words of the block
    EXPECT_EQ(a.as<Fry2x32State>().counter[0], 0u);
    EXPECT_EQ(a.as<Fry2x32State>().counter[1], 6u);

    Generator b(&SetUpFry4x64);
    b.ops().seed64(b.s(), 1);
    auto& s = b.as<Fry4x64State>();
    s.counter[0] = s.counter[1] = s.counter[2] = ~0ull;
    for (int i = 0; i < 4; ++i) b.next64();
    EXPECT_EQ(s.counter[0], 0u);
    EXPECT_EQ(s.counter[2], 0u);
    EXPECT_EQ(s.counter[3], 1u);
    s.counter[0] = s.counter[1] = s.counter[2] = s.counter[3] = ~0ull;  // the whole counter wraps
    for (int i = 0; i < 4; ++i) b.next64();
    for (std::uint64_t c : s.counter) EXPECT_EQ(c, 0u);
}

TEST(Threefry, Positions) {
    Generator g(&SetUpFry2x32);
    g.ops().seed32(g.s(), 12345);
    g.ops().stream32(g.s(), 3);
    auto& s = g.as<Fry2x32State>();
    const std::array<std::uint32_t, 2> key = {s.keyWords[0], s.keyWords[1]};
    g.ops().position32(g.s(), 5);
    EXPECT_EQ(s.counter[0], 2u);
    EXPECT_EQ(s.blockIndex, 1u);
    EXPECT_EQ(g.next32(), threefryBlock2x32({2, fmix32(3)}, key)[1]);
    EXPECT_EQ(g.next32(), threefryBlock2x32({3, fmix32(3)}, key)[0]);

    // After seeding the counter starts at 1: the first word is position 2.
    Generator h(&SetUpFry2x64);
    Generator k(&SetUpFry2x64);
    h.ops().seed64(h.s(), 77);
    k.ops().seed64(k.s(), 77);
    k.ops().position64(k.s(), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h.next64(), k.next64());
    k.ops().position64(k.s(), 3);
    h.ops().seed64(h.s(), 77);
    h.next64();
    EXPECT_EQ(h.next64(), k.next64());

    // FRY4X64: four words a block, so position p is word p mod 4 of block p div 4.
    Generator f(&SetUpFry4x64);
    Generator r(&SetUpFry4x64);
    f.ops().seed64(f.s(), 5);
    r.ops().seed64(r.s(), 5);
    for (int i = 0; i < 7; ++i) r.next64();  // positions 4 to 10
    f.ops().position64(f.s(), 11);
    EXPECT_EQ(f.as<Fry4x64State>().counter[0], 2u);
    EXPECT_EQ(f.as<Fry4x64State>().blockIndex, 3u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.next64(), r.next64());
}

TEST(Threefry, KeysAndStreamsLeaveBlockInPlace) {
    Generator g(&SetUpFry2x64);
    Generator plain(&SetUpFry2x64);
    g.ops().seed64(g.s(), 12345);
    plain.ops().seed64(plain.s(), 12345);
    EXPECT_EQ(g.next64(), plain.next64());
    g.ops().key64(g.s(), 9);  // the block's second word is already computed
    EXPECT_EQ(g.next64(), plain.next64());
    EXPECT_NE(g.next64(), plain.next64());
}

TEST(Threefry, RefusedAndIdleKeysAndStreams) {
    Generator g(&SetUpFry2x32);
    g.ops().seed32(g.s(), 1);
    const auto before = g.state;
    EXPECT_EQ(g.ops().key32(g.s(), 0), 0);
    EXPECT_EQ(g.ops().key64(g.s(), 0), 0);
    EXPECT_EQ(g.ops().key64(g.s(), 0x100000000ull), 1);
    EXPECT_EQ(g.ops().keyDouble(g.s(), 0), 0);
    EXPECT_EQ(g.ops().keyDouble(g.s(), 4294967296.0), 1);
    EXPECT_EQ(g.ops().stream32(g.s(), 0), 2);
    EXPECT_EQ(g.ops().stream64(g.s(), 0x700000000ull), 1);
    EXPECT_EQ(g.state, before);

    Generator h(&SetUpFry4x64);
    h.ops().seed64(h.s(), 1);
    const auto before4 = h.state;
    EXPECT_EQ(h.ops().key32(h.s(), 0), 0);
    EXPECT_EQ(h.ops().key64(h.s(), 0), 0);
    EXPECT_EQ(h.ops().keyDouble(h.s(), 18446744073709551616.0), 1);
    EXPECT_EQ(h.ops().stream32(h.s(), 0), 1);
    EXPECT_EQ(h.ops().stream64(h.s(), 0), 2);
    EXPECT_EQ(h.state, before4);
}

TEST(Threefry, LoadStateTakesTheCounter) {
    Generator g(&SetUpFry2x64);
    g.ops().seed64(g.s(), 1);
    const auto before = g.state;
    const std::uint8_t bytes[16] = {9, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(g.ops().loadState(g.s(), bytes, 16, 0), 2);
    EXPECT_EQ(g.as<Fry2x64State>().counter[0], 9u);
    EXPECT_EQ(g.as<Fry2x64State>().counter[1], 8u);
    EXPECT_EQ(std::memcmp(g.state.data() + 16, before.data() + 16, 40), 0);
}

}  // namespace
