// The candidate filter of the substring searches, and the scan for either of
// two bytes. The filter tests two positions of the needle at every start of
// the text at once (16, 32 or 64 starts a step), each against the one or two
// text bytes that may stand there, and confirms each start that passes both
// by a full comparison. Its kernels, one a level (pair_scan.cpp), take a
// level that runs here (strings/simd/level.h) and run the widest kernel at
// or below it; the portable kernel uses the 16-byte vectors every build has
// (strings/simd/bytes16.h), which tests at every level can run.
#pragma once

#include <cstdint>

#include "strings/simd/level.h"

namespace lix::pair_scan {

// A needle position the filter tests, and the text bytes that pass there:
// `a` and `b`, the same byte twice for an exact comparison.
struct Probe {
    std::int32_t offset = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
};

// One search: the text, the needle (m >= 1, m <= n), the probes (offsets
// below m) and, for a comparison through a byte map, the map; then every
// byte a probe passes must have the probe's needle byte's image.
struct Search {
    const std::uint8_t* text = nullptr;
    std::int32_t n = 0;
    const std::uint8_t* needle = nullptr;
    std::int32_t m = 0;
    Probe one;
    Probe two;
    const std::uint8_t* map = nullptr;
};

// Where a filtered search stopped. `at` is the start of the occurrence, -1
// for none, or, when `handOver` is set, the start whose failed comparison
// spent the search's budget (SearchBudget, two_way.h): every start before it
// (after it, backward) has been decided, the rest is for the two-way search.
struct Outcome {
    std::int32_t at = -1;
    bool handOver = false;
};

// The leftmost (rightmost) occurrence of the needle in the text.
Outcome Forward(simd::Level level, const Search& search) noexcept;
Outcome Backward(simd::Level level, const Search& search) noexcept;

// The first (last) of the n bytes that is a or b, or -1.
std::int32_t FirstOfTwo(simd::Level level, const std::uint8_t* text, std::int32_t n, std::uint8_t a,
                        std::uint8_t b) noexcept;
std::int32_t LastOfTwo(simd::Level level, const std::uint8_t* text, std::int32_t n, std::uint8_t a,
                       std::uint8_t b) noexcept;

// Below this many starts (bytes) the searches and scans ask for no level and
// run the portable kernel: the level is read from the host's setting.
inline constexpr std::int32_t LevelWorthAsking = 64;

// The level for a piece of work over `count` starts or bytes.
inline simd::Level LevelFor(std::int32_t count) noexcept {
    return count >= LevelWorthAsking ? simd::AllowedLevel() : simd::Level::Portable;
}

}  // namespace lix::pair_scan
