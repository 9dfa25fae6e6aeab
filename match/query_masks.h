// A COMPLEV query of 1 to 64 bytes as bit-parallel columns read it, and the
// distances from it to choices, one choice at a time or several of one
// length at once in the lanes of a vector.
//
// The query is the pattern (G. Myers, "A fast bit-vector algorithm for
// approximate string matching based on dynamic programming", J. ACM 46(3),
// 1999; H. Hyyrö, "Explaining and extending the bit-parallel approximate
// string matching algorithm of Myers", 2001): a bit a query byte, a step a
// choice byte. The match vector of every byte value is built once, through
// the case map when case is ignored, so a choice is read as it stands. The
// distance D(m, n) is m plus the horizontal deltas of the last row.
// Levenshtein distance is symmetric and needs no prefix or suffix step, so
// min(distance, bound) here is the entry's answer for the same bound.
#pragma once

#include <cstdint>

#include "strings/simd/level.h"

namespace lix::match {

struct QueryMasks {
    std::int32_t m = 0;  // 1 .. 64
    std::uint64_t w64[256];
    std::uint32_t w32[256];  // when m <= 32
    std::uint16_t w16[256];  // when m <= 16
};

// `fold` is the UppercaseMap when case is ignored, else null.
void BuildMasks(const std::uint8_t* query, std::int32_t m, const std::uint8_t* fold, QueryMasks& masks) noexcept;

// min(distance of the query and t[0..n), bound), bound >= 1.
std::int32_t MaskedDistance(const QueryMasks& masks, const std::uint8_t* t, std::int32_t n,
                            std::int32_t bound) noexcept;

// The choices a batch of LaneDistances takes at `level` for this query: 0
// when the level has no kernel (or the lengths n do not fit its lanes).
int BatchLanes(simd::Level level, const QueryMasks& masks, std::int32_t n) noexcept;

// out[i] = min(distance of the query and texts[i][0..n), bound) for the
// BatchLanes(level, masks, n) texts, all n bytes long.
void LaneDistances(simd::Level level, const QueryMasks& masks, const std::uint8_t* const* texts, std::int32_t n,
                   std::int32_t bound, std::int32_t* out) noexcept;

}  // namespace lix::match
