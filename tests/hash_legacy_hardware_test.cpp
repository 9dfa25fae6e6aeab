/*
 * Pins exact behaviour of three methods. MH3 draws by applying fmix64 to its state word, and keys
 * and streams are refused. RANUNI steps by multiplying by 397204094 modulo 2^31 - 1 and places the
 * 31-bit result at the top of a 32-bit word for its conversions. RDRAND uses the hardware
 * instruction through the host. Without that instruction every raw draw is 0, so each conversion
 * returns its fixed lower-end value and every seed, key, stream, load and dump operation returns
 * quietly.
 */
#include <gtest/gtest.h>

#include "rng/hardware.h"
#include "rng/methods/method_states.h"
#include "rng/murmur.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;
using rngtest::Generator;
using rngtest::Host;

TEST(Mh3, IteratesTheFinaliser) {
    Generator g(&SetUpMh3);
    // The 32-bit seed answers 1 because the method's output is 64-bit, and the first draw is
    // fmix64 of the seed itself.
    EXPECT_EQ(g.ops().seed32(g.s(), 42), 1);
    EXPECT_EQ(g.next64(), fmix64(42));
    EXPECT_EQ(g.ops().seedDouble(g.s(), 42.0), 1);
    EXPECT_EQ(g.next64(), fmix64(42));
    const auto before = g.state;
    // All three refusals leave the state exactly as seed64 set it.
    EXPECT_EQ(g.ops().key64(g.s(), 3), 0);
    EXPECT_EQ(g.ops().keyDouble(g.s(), 3.0), 0);
    EXPECT_EQ(g.ops().stream32(g.s(), 3), 0);
    EXPECT_EQ(g.state, before);
}

// A state word of 0 (only loadState makes it) stays 0: uniform64Open gives up with 0.0.
TEST(Mh3, ZeroStateIsBounded) {
    Generator g(&SetUpMh3);
    g.ops().seed64(g.s(), 42);
    const std::uint8_t zeros[8] = {};
    // fmix64 maps 0 to 0 because each of its xor-shift and multiply steps keeps zero, so every
    // later draw is also 0.
    EXPECT_EQ(g.ops().loadState(g.s(), zeros, 8, 0), 2);
    EXPECT_EQ(g.next64(), 0u);
    EXPECT_EQ(g.ops().uniform(g.s()), 0.0);
    EXPECT_EQ(g.ops().uniform64Open(g.s()), 0.0);
}

TEST(Ranuni, Steps) {
    Generator g(&SetUpRanuni);
    // Answers 2 because the argument matches the 32-bit output. next64 joins two draws, the first
    // in the high half: 12345 steps to 779374329, then to 1600293460.
    EXPECT_EQ(g.ops().seed32(g.s(), 12345), 2);
    EXPECT_EQ(g.next64(), (779374329ull << 32) | 1600293460ull);
    // Multiples of 2^31 - 1 reach 0 on the first step and stay there.
    for (std::uint32_t seed : {2147483647u, 4294967294u}) {
        g.ops().seed32(g.s(), seed);
        EXPECT_EQ(g.next32(), 0u);
        EXPECT_EQ(g.next32(), 0u);
        EXPECT_EQ(g.ops().uniformNative(g.s()), 0.0);
        EXPECT_EQ(g.ops().uniform32Open(g.s()), 0.0);  // after its 99 draws
    }
    // Seeds are kept as given; the first step reduces them.
    g.ops().seed32(g.s(), 0x80000000u);
    EXPECT_EQ(g.as<RanuniState>().stateWord, 0x80000000u);
    const std::uint32_t a = g.next32();
    g.ops().seed32(g.s(), 1);
    EXPECT_EQ(a, g.next32());  // 2^31 is 1 modulo 2^31 - 1
    // The high word 1 and the low word 0x3038 (12344) fold to 12345, so the draw matches the 12345
    // seed above.
    g.ops().seed64(g.s(), 0x0000000100003038ull);  // folds to 12345
    EXPECT_EQ(g.next32(), 779374329u);
    g.ops().seedDouble(g.s(), 12345.0);
    EXPECT_EQ(g.next32(), 779374329u);
}

TEST(Ranuni, StepMatchesModularProduct) {
    Generator g(&SetUpRanuni);
    // The product is computed in 64 bits, so it cannot overflow. For example, 4294967295 is twice
    // the modulus plus 1, so it steps like seed 1 and gives 397204094.
    for (std::uint64_t seed : {1ull, 2ull, 12345ull, 2147483646ull, 2147483648ull, 4294967295ull, 3000000000ull}) {
        g.ops().seed32(g.s(), static_cast<std::uint32_t>(seed));
        EXPECT_EQ(g.next32(), seed * 397204094ull % 2147483647ull) << seed;
    }
}

// The 31-bit outputs fill the top of a 32-bit word, so each conversion keeps its range.
TEST(Ranuni, ConversionsCoverTheirRanges) {
    Generator g(&SetUpRanuni);
    g.ops().seed32(g.s(), 12345);
    double low = 1.0;
    double high = 0.0;
    // Over 100000 draws from seed 12345, every value stays strictly inside (0, 1) yet comes within
    // 0.001 of both ends.
    for (int i = 0; i < 100000; ++i) {
        const double u = g.ops().uniform(g.s());
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        low = std::min(low, u);
        high = std::max(high, u);
    }
    EXPECT_LT(low, 0.001);
    EXPECT_GT(high, 0.999);
    g.ops().seed32(g.s(), 12345);
    // The 32-bit word holds 779374329 shifted left by one, so the closed-open conversion's 2^-32
    // scale yields 779374329 × 2^-31.
    EXPECT_EQ(g.ops().uniformScaled(g.s()), 779374329 * 0x1p-31);
    const auto before = g.state;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    // RANUNI has no loadable bytes: 4 bytes are refused with -1, while an empty load answers 0.
    // Neither changes the state.
    EXPECT_EQ(g.ops().loadState(g.s(), bytes, 4, 0), -1);
    EXPECT_EQ(g.ops().loadState(g.s(), bytes, 0, 0), 0);
    EXPECT_EQ(g.ops().key32(g.s(), 5), 0);
    EXPECT_EQ(g.ops().keyDouble(g.s(), 5.0), 0);
    EXPECT_EQ(g.state, before);
}

// Pairs a pointer to one uniform slot with the value that slot must return when every raw draw is
// 0.
struct HardwareCase {
    const char* name;
    UniformOp lix::rng::MethodOperations::*op;
    double expected;
};

// Without the instruction every draw is 0, and every operation returns.
TEST(Rdrand, WithoutTheInstruction) {
    Host host;
    host.services.setHardwareRandom(false);
    Generator g(&SetUpRdrand);
    EXPECT_EQ(g.next32(), 0u);
    EXPECT_EQ(g.next64(), 0u);
    using M = lix::rng::MethodOperations;
    // With a zero draw, each conversion returns its smallest result. For example, uniform32OpenMid
    // gives half a 2^-32 step, 2^-33, and uniform32OpenClosed gives one step, 2^-32.
    const HardwareCase cases[] = {
        {"uniform", &M::uniform, 0.0},
        {"uniformScaled", &M::uniformScaled, 0.0},
        {"uniform32Open", &M::uniform32Open, 0.0},
        {"uniform32OpenMid", &M::uniform32OpenMid, 0x1p-33},
        {"uniform32OpenClosed", &M::uniform32OpenClosed, 0x1p-32},
        {"uniform32ClosedOpen", &M::uniform32ClosedOpen, 0.0},
        {"uniform32Closed", &M::uniform32Closed, 0.0},
        {"uniform53Open", &M::uniform53Open, 0.0},
        {"uniform53OpenOdd", &M::uniform53OpenOdd, 0x1p-53},
        {"uniform53OpenClosed", &M::uniform53OpenClosed, 0x1p-53},
        {"uniform53ClosedOpen", &M::uniform53ClosedOpen, 0.0},
        {"uniform53Closed", &M::uniform53Closed, 0.0},
        {"uniform64Open", &M::uniform64Open, 0.0},
        {"uniform64OpenOdd", &M::uniform64OpenOdd, 0x1p-64},
        {"uniform64OpenClosed", &M::uniform64OpenClosed, 0x1p-64},
        {"uniform64ClosedOpen", &M::uniform64ClosedOpen, 0.0},
        {"uniform64Closed", &M::uniform64Closed, 0.0},
        {"uniformFull", &M::uniformFull, 0.0},
    };
    // The state pointer is null because RDRAND keeps no state (its state size is 0), and these
    // calls are made without one.
    for (const HardwareCase& c : cases) EXPECT_EQ((g.ops().*c.op)(nullptr), c.expected) << c.name;

    // Refusals answer 0 here, where other methods would leave a state unchanged. The dumps of a
    // zero-size state print nothing, hence the empty log.
    EXPECT_EQ(g.ops().seed32(nullptr, 5), 0);
    EXPECT_EQ(g.ops().seedDouble(nullptr, 5.0), 0);
    EXPECT_EQ(g.ops().key64(nullptr, 5), 0);
    EXPECT_EQ(g.ops().stream32(nullptr, 5), 0);
    const std::uint8_t bytes[4] = {};
    EXPECT_EQ(g.ops().loadState(nullptr, bytes, 4, 0), 0);
    g.ops().dumpWords32(nullptr, 10);
    g.ops().dumpWords64(nullptr, -1);
    EXPECT_TRUE(host.lines().empty());
}

TEST(Rdrand, WithTheInstruction) {
    Host host;
    // The Host is created before the check, so the probe runs with the host in place. The test is
    // skipped when the instruction is absent.
    if (!HardwareAvailable()) GTEST_SKIP() << "no hardware random-number instruction";
    Generator g(&SetUpRdrand);
    std::uint64_t any = 0;
    for (int i = 0; i < 100; ++i) {
        any |= g.next64();
        const double u = g.ops().uniform(nullptr);
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        const double f = g.ops().uniformFull(nullptr);
        ASSERT_GT(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
    // Across 100 draws, at least one bit must be set, which rules out the all-zero draws of the
    // missing-instruction path.
    EXPECT_NE(any, 0u);
}

}  // namespace
