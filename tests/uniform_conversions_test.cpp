#include <gtest/gtest.h>

#include <vector>

#include "rng/method_ops.h"

namespace {

using namespace lix::rng;

// A scripted generator: hands out the given outputs in order, then repeats
// the last one, and counts the draws.
struct Script {
    std::vector<std::uint64_t> outputs;
    std::size_t draws = 0;
};
Script script;

std::uint64_t scripted64(void*) noexcept {
    const std::size_t at = script.draws < script.outputs.size() ? script.draws : script.outputs.size() - 1;
    ++script.draws;
    return script.outputs[at];
}
std::uint32_t scripted32(void* s) noexcept { return static_cast<std::uint32_t>(scripted64(s)); }

struct Case {
    const char* name;
    UniformOp op;
    std::vector<std::uint64_t> outputs;
    double expected;
    std::size_t draws;
};

constexpr std::uint64_t All = ~std::uint64_t{0};
constexpr std::uint64_t Edge = 0xFFFFFFFFFFFFFC00ull;  // first value that rounds to 2^64

TEST(UniformConversions, EdgesAndDrawCounts) {
    const Case cases[] = {
        {"32Open skips zeros", &uniform32Open<scripted32>, {0, 0, 5}, 5 * 0x1p-32, 3},
        {"32Open gives up", &uniform32Open<scripted32>, {0}, 0.0, 99},
        {"32Open largest", &uniform32Open<scripted32>, {0xFFFFFFFF}, 1 - 0x1p-32, 1},
        {"32OpenMid 0", &uniform32OpenMid<scripted32>, {0}, 0x1p-33, 1},
        {"32OpenMid largest", &uniform32OpenMid<scripted32>, {0xFFFFFFFF}, 1 - 0x1p-33, 1},
        {"32OpenClosed 0", &uniform32OpenClosed<scripted32>, {0}, 0x1p-32, 1},
        {"32OpenClosed largest", &uniform32OpenClosed<scripted32>, {0xFFFFFFFF}, 1.0, 1},
        {"32ClosedOpen 0", &uniform32ClosedOpen<scripted32>, {0}, 0.0, 1},
        {"32ClosedOpen largest", &uniform32ClosedOpen<scripted32>, {0xFFFFFFFF}, 1 - 0x1p-32, 1},
        {"32Closed odd raised", &uniform32Closed<scripted32>, {1}, 0x1p-31, 1},
        {"32Closed even kept", &uniform32Closed<scripted32>, {0xFFFFFFFE}, 1 - 0x1p-31, 1},
        {"32Closed largest", &uniform32Closed<scripted32>, {0xFFFFFFFF}, 1.0, 1},
        {"53Open skips zero tops", &uniform53Open<scripted64>, {0, 0x7FF, 0x800}, 0x1p-53, 3},
        {"53Open gives up", &uniform53Open<scripted64>, {0x7FF}, 0.0, 99},
        {"53Open largest", &uniform53Open<scripted64>, {All}, 1 - 0x1p-53, 1},
        {"53OpenOdd 0", &uniform53OpenOdd<scripted64>, {0}, 0x1p-53, 1},
        {"53OpenOdd largest", &uniform53OpenOdd<scripted64>, {All}, 1 - 0x1p-53, 1},
        {"53OpenClosed 0", &uniform53OpenClosed<scripted64>, {0}, 0x1p-53, 1},
        {"53OpenClosed largest", &uniform53OpenClosed<scripted64>, {All}, 1.0, 1},
        {"53ClosedOpen 0", &uniform53ClosedOpen<scripted64>, {0}, 0.0, 1},
        {"53ClosedOpen largest", &uniform53ClosedOpen<scripted64>, {All}, 1 - 0x1p-53, 1},
        {"53Closed largest", &uniform53Closed<scripted64>, {All}, 1.0, 1},
        {"53Closed odd raised", &uniform53Closed<scripted64>, {0x800}, 0x1p-52, 1},
        {"64Open skips 0 and 1.0", &uniform64Open<scripted64>, {0, Edge, Edge - 1}, 1 - 0x1p-53, 3},
        {"64Open smallest", &uniform64Open<scripted64>, {1}, 0x1p-64, 1},
        {"64Open zeros give up", &uniform64Open<scripted64>, {0}, 0.0, 99},
        {"64Open ones give up", &uniform64Open<scripted64>, {All}, 0.0, 99},
        {"64OpenOdd 0", &uniform64OpenOdd<scripted64>, {0}, 0x1p-64, 1},
        {"64OpenOdd largest", &uniform64OpenOdd<scripted64>, {All}, 1023.0 / 1024, 1},
        {"64OpenOdd edge", &uniform64OpenOdd<scripted64>, {Edge}, 0x1p-10, 1},
        {"64OpenClosed 0", &uniform64OpenClosed<scripted64>, {0}, 0x1p-64, 1},
        {"64OpenClosed largest", &uniform64OpenClosed<scripted64>, {All}, 1.0, 1},
        {"64ClosedOpen 0", &uniform64ClosedOpen<scripted64>, {0}, 0.0, 1},
        {"64ClosedOpen largest", &uniform64ClosedOpen<scripted64>, {All}, 1023.0 / 1024, 1},
        {"64ClosedOpen edge", &uniform64ClosedOpen<scripted64>, {Edge}, 0.0, 1},
        {"64ClosedOpen below edge", &uniform64ClosedOpen<scripted64>, {Edge - 1}, 1 - 0x1p-53, 1},
        {"64Closed largest", &uniform64Closed<scripted64>, {All}, 1.0, 1},
        {"64Closed edge", &uniform64Closed<scripted64>, {Edge}, 1.0, 1},
        {"Full top bit set", &uniformFull<scripted64>, {0x8000000000000000ull}, 0.5, 1},
        {"Full rounds to nearest", &uniformFull<scripted64>, {0x8000000000000C00ull}, 0.5 + 0x1p-52, 1},
        {"Full below 1.0", &uniformFull<scripted64>, {Edge}, 1 - 0x1p-53, 1},
        {"Full largest below 1.0", &uniformFull<scripted64>, {All}, 1 - 0x1p-53, 1},
        {"Full tops up from next", &uniformFull<scripted64>, {1, 0}, 0x1p-64, 2},
        {"Full tops up one bit", &uniformFull<scripted64>, {0x4000000000000000ull, All}, 0.25, 2},
        {"Full tops up 52 bits", &uniformFull<scripted64>, {0xFFF, All}, 0x1p-52, 2},
        {"Full tops up below", &uniformFull<scripted64>, {0xFFF, 0}, 0xFFF * 0x1p-64, 2},
        {"Full zero word", &uniformFull<scripted64>, {0, 0x8000000000000000ull}, 0x1p-65, 2},
        {"Full all zero", &uniformFull<scripted64>, {0}, 0.0, 16},
        {"Full smallest normal range", &uniformFull<scripted64>,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000000000000000ull}, 0x1p-961, 16},
        {"Full underflows", &uniformFull<scripted64>,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0.0, 17},
    };
    for (const Case& c : cases) {
        script = Script{c.outputs, 0};
        EXPECT_EQ(c.op(nullptr), c.expected) << c.name;
        EXPECT_EQ(script.draws, c.draws) << c.name;
    }
}

// Every open form stays inside (0, 1) and every closed-open form below 1 on
// values around the rounding edge.
TEST(UniformConversions, RangesAroundTheRoundingEdge) {
    for (std::uint64_t v = Edge - 4096; v != 0; ++v) {  // up to and including 2^64 - 1
        script = Script{{v}, 0};
        const double closedOpen = uniform64ClosedOpen<scripted64>(nullptr);
        script = Script{{v}, 0};
        const double openOdd = uniform64OpenOdd<scripted64>(nullptr);
        script = Script{{v}, 0};
        const double full = uniformFull<scripted64>(nullptr);
        ASSERT_LT(closedOpen, 1.0) << v;
        ASSERT_GT(openOdd, 0.0) << v;
        ASSERT_LT(openOdd, 1.0) << v;
        ASSERT_GT(full, 0.0) << v;
        ASSERT_LT(full, 1.0) << v;
    }
}

}  // namespace

namespace {

// The branch-free conversion agrees with the compiler's, ties to even included.
TEST(UniformConversions, RoundToDoubleIsCorrectlyRounded) {
    const std::uint64_t edges[] = {0, 1, (1ull << 53) - 1, 1ull << 53, (1ull << 53) + 1, (1ull << 53) + 3,
                                   (1ull << 63) + 1024, (1ull << 63) + 1025, (1ull << 63) + 3072,
                                   0xFFFFFFFFFFFFFBFFull, 0xFFFFFFFFFFFFFC00ull, ~0ull};
    for (std::uint64_t v : edges) EXPECT_EQ(roundToDouble(v), static_cast<double>(v)) << v;
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 1'000'000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const std::uint64_t v = x >> (i % 64);  // every magnitude
        ASSERT_EQ(roundToDouble(v), static_cast<double>(v)) << v;
    }
}

}  // namespace
