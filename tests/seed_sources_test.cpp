/*
 * Tests how seeds are obtained and converted: a forced seed from a debug setting, a clock-based
 * seed when hardware random numbers are off, hardware draws and their ranges, and the conversion
 * of doubles to integer seeds. Each test first builds an rngtest::Host, whose settings, clock,
 * hardware flag and process and task words the seed functions read. So the host must exist before
 * any call.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "rng/hardware.h"
#include "rng/murmur.h"
#include "rng/seed_sources.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;
using rngtest::Host;

TEST(SeedSources, DebugSettingForcesSeeds) {
    Host host;
    host.services.setDouble("qkbug.RNGSEED", 42);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SeedSource32(), 42);
        EXPECT_EQ(SeedSource64(), 42u);
    }
    host.services.setDouble("qkbug.RNGSEED", -1);
    EXPECT_EQ(SeedSource32(), -1);  // low 32 bits as they are
    EXPECT_EQ(SeedSource64(), 0xFFFFFFFFFFFFFFFFull);
    host.services.setDouble("qkbug.RNGSEED", 1e19);
    EXPECT_EQ(SeedSource64(), 10000000000000000000ull);

    // 2^32: the 32-bit source ignores it (low bits 0) and draws from the clock.
    host.services.setDouble("qkbug.RNGSEED", 4294967296.0);
    // Hardware is off and each clock reading advances by 0.25, so the 32-bit source draws from the
    // clock and its wait for movement ends.
    host.services.setHardwareRandom(false);
    double now = 1000.0;
    host.services.setClock([&] { return now += 0.25; });
    EXPECT_EQ(SeedSource64(), 4294967296ull);
    const std::int32_t drawn = SeedSource32();
    EXPECT_GE(drawn, 0);
    // The clock-drawn 32-bit seed lies in 0 through 0x7FFFFFFE.
    EXPECT_LE(drawn, 0x7FFFFFFE);
}

TEST(SeedSources, ClockSeed32) {
    Host host;
    host.services.setHardwareRandom(false);
    std::vector<double> readings = {100.0, 100.0, 100.0, 100.5};
    std::size_t at = 0;
    // Readings are returned in order, then the last one repeats; at counts every read.
    host.services.setClock([&] { return readings[std::min(at++, readings.size() - 1)]; });
    // t = 1.0000000000000009 * 100.5 / 0.5, whose integer part is 201.
    EXPECT_EQ(SeedSource32(), 201);
    // Three equal readings and then the one that moved: four reads in all.
    EXPECT_EQ(at, 4u);
}

TEST(SeedSources, ClockThatNeverMoves) {
    Host host;
    host.services.setHardwareRandom(false);
    std::int64_t readings = 0;
    host.services.setClock([&] {
        ++readings;
        return 7.0;
    });
    EXPECT_EQ(SeedSource32(), 7);  // r1 unscaled
    // One reading, then ClockWaitReadings more while waiting for the clock to move, before the
    // source gives up.
    EXPECT_EQ(readings, 1 + ClockWaitReadings);
}

TEST(SeedSources, ClockSeed64) {
    Host host;
    host.services.setHardwareRandom(false);
    host.services.setProcessWord(5);
    host.services.setTaskWord(3);
    std::vector<double> readings = {1.5, 2.5};
    std::size_t at = 0;
    host.services.setClock([&] { return readings[std::min(at++, readings.size() - 1)]; });
    // Expected value: the second reading scaled to 2500000000, plus the process word 5, twice the
    // task word 3 and 1, mixed by fmix64. It is then shifted right 11 bits unless the hash is 2048
    // or less.
    const std::uint64_t h = fmix64(2500000000ull + 5 + 2 * 3 + 1);
    EXPECT_EQ(SeedSource64(), h > 2048 ? h >> 11 : h);
}

TEST(SeedSources, HardwareAvailabilityFollowsHost) {
    Host host;
    host.services.setHardwareRandom(false);
    EXPECT_FALSE(HardwareAvailable());
    host.services.setHardwareRandom(true);
    EXPECT_TRUE(HardwareAvailable());
    {
        // Bound with no host vector, the hardware counts as unavailable.
        const hostsim::Binding noHost(nullptr, hostsim::linkedModule());
        EXPECT_FALSE(HardwareAvailable());
    }
}

TEST(SeedSources, HardwareSeedsKeepTheirRanges) {
    Host host;
    host.services.setHardwareRandom(std::nullopt);  // the real processor
    if (!HardwareAvailable()) GTEST_SKIP() << "no hardware random-number instruction";
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t s32 = SeedSource32();
        ASSERT_GE(s32, 0);
        ASSERT_LE(s32, 0x7FFFFFFE);
        // 64-bit seeds stay below 2^53.
        ASSERT_LT(SeedSource64(), 1ull << 53);
    }
    // Draws differ from one another.
    EXPECT_NE(HardwareDraw64(), HardwareDraw64());
}

// message tells whether the conversion must log exactly one message.
struct ConversionCase {
    double x;
    std::uint64_t limit;
    double expected;
    bool message;
};

TEST(SeedSources, SeedFromDouble) {
    Host host;
    const double missing = std::bit_cast<double>(0xFFFFD10000000000ull);
    const std::uint64_t max32 = 0xFFFFFFFF;
    const std::uint64_t max64 = ~std::uint64_t{0};
    // Integers within the limit pass unchanged, and zero, negatives and the value named missing
    // give 0. Fractions and values above the limit use the mantissa m in [0.5, 1) as floor((m -
    // 0.5) * 2 * (limit - 2) + 1). For example, 0.75 gives floor(0.5 * 4294967293 + 1) =
    // 2147483647.
    const ConversionCase cases[] = {
        {7, max32, 7, false},
        {0.75, max32, 2147483647, false},
        {-3, max32, 0, false},
        {0, max32, 0, false},
        {missing, max32, 0, false},
        {4294967295.0, max32, 4294967295.0, false},
        {4294967296.0, max32, 1, false},  // mantissa 0.5
        {12.5, max32, std::floor((12.5 / 16 - 0.5) * 2 * 4294967293.0 + 1), false},
        {18446744073709551616.0, max64, 1, false},
        {18446744073709549568.0, max64, 18446744073709549568.0, false},  // largest double below 2^64
        {0.5, max64, 1, false},
        {0.99999999999999989, max64, std::floor((0.99999999999999989 - 0.5) * 2 * 9007199254740990.0 + 1), false},
        {5, 1, std::floor((0.625 - 0.5) * 2 * 18446744073709551615.0 + 1), true},  // c - 2 wraps
    };
    // The log is cleared per case, so the check after the loop sees only the last case, the
    // limit-1 one.
    for (const ConversionCase& c : cases) {
        host.log.clear();
        EXPECT_EQ(SeedFromDouble(c.x, c.limit), c.expected) << c.x << " limit " << c.limit;
        EXPECT_EQ(host.codes().size(), c.message ? 1u : 0u) << c.x;
    }
    const auto coded = host.coded();
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(coded[0].number, 0x8C7FE819);
    EXPECT_EQ(coded[0].severity, 4);
    EXPECT_EQ(coded[0].inserts[0], hostsim::Insert(5.0));
    // The message carries the input 5 and the limit 1 as its inserts.
    EXPECT_EQ(coded[0].inserts[1], hostsim::Insert(std::int64_t{1}));
}

TEST(SeedSources, WrapToUint64) {
    const struct {
        double x;
        std::uint64_t expected;
    } cases[] = {
        {1.9, 1},
        {-1, 0xFFFFFFFFFFFFFFFFull},
        {-1.5, 0xFFFFFFFFFFFFFFFFull},
        {9223372036854775808.0, 9223372036854775808ull},
        {18446744073709551616.0, 0},
        {1e20, 7766279631452241920ull},
        {-18446744073709549568.0, 2048},
        {std::nan(""), 0},
        {INFINITY, 0},
        {-INFINITY, 0},
    };
    // Values truncate toward zero and wrap modulo 2^64: 1e20 minus 5 * 2^64 is
    // 7766279631452241920, and -1.5 becomes -1, all ones. NaN and infinities give 0.
    for (const auto& c : cases) EXPECT_EQ(WrapToUint64(c.x), c.expected) << c.x;
}

}  // namespace

namespace {

// Numbers with the same mantissa convert alike, down to subnormal ones.
TEST(SeedSources, SeedFromDoubleDependsOnTheMantissa) {
    const double c = 4294967293.0;  // limit 0xFFFFFFFF, less 2
    // Every x here has mantissa 0.75, so each gives floor(0.5 * 4294967293 + 1) = 2147483647.
    for (double x : {0.75, 1.5, 0x1.8p-1030 /* subnormal */, 0x1.8p100, 0x1.8p1000}) {
        EXPECT_EQ(lix::rng::SeedFromDouble(x, 0xFFFFFFFF), std::floor(0.25 * 2 * c + 1)) << x;
    }
}

}  // namespace
