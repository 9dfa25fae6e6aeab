/*
 * Computes the Levenshtein distance from a query of at most 64 bytes to choice texts using
 * bit-vector columns. BuildMasks must run first: for every byte value it fills the set of query
 * positions that byte matches, in 64-, 32- and 16-bit copies. The later calls read only those
 * tables and m. MaskedDistance walks one text a byte at a time, while LaneDistances passes the
 * number of equal-length texts that BatchLanes allows to the vector kernel for the level.
 */
#include "match/query_masks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "strings/simd/target.h"

namespace lix::match {

namespace {

// The longest choice 16-bit and 32-bit lanes take: the score stays below
// 2^15 (2^31) whatever the query.
constexpr std::int32_t MaxText16 = 32000;

}  // namespace

void BuildMasks(const std::uint8_t* query, std::int32_t m, const std::uint8_t* fold, QueryMasks& q) noexcept {
    q.m = m;
    // Bit i of folded[c] is set when query byte i folds to c; with query "aB" and a map sending
    // 'a' to 'A', folded['A'] = 1 and folded['B'] = 2.
    std::uint64_t folded[256] = {};
    for (std::int32_t i = 0; i < m; ++i) {
        const std::uint8_t c = fold != nullptr ? fold[query[i]] : query[i];
        folded[c] |= std::uint64_t{1} << i;
    }
    for (int c = 0; c < 256; ++c) {
        // Each raw byte takes the mask of its folded form, so w64['a'] equals w64['A'] and choice
        // bytes index the tables without folding.
        const std::uint64_t w = folded[fold != nullptr ? fold[c] : c];
        q.w64[c] = w;
        q.w32[c] = static_cast<std::uint32_t>(w);
        q.w16[c] = static_cast<std::uint16_t>(w);
    }
}

std::int32_t MaskedDistance(const QueryMasks& q, const std::uint8_t* t, std::int32_t n,
                            std::int32_t bound) noexcept {
    std::uint64_t VP = ~std::uint64_t{0};
    std::uint64_t VN = 0;
    const int top = q.m - 1;
    // All-ones VP and a score of m describe column 0, where D(i, 0) = i. Each step adds the
    // horizontal delta at bit m - 1, so after byte j the score is D(m, j + 1).
    std::int32_t score = q.m;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::uint64_t X = q.w64[t[j]];
        const std::uint64_t D0 = (((X & VP) + VP) ^ VP) | X | VN;
        std::uint64_t HP = VN | ~(D0 | VP);
        std::uint64_t HN = D0 & VP;
        score += static_cast<std::int32_t>((HP >> top) & 1) - static_cast<std::int32_t>((HN >> top) & 1);
        // D(m, n) >= D(m, j + 1) - (n - j - 1): the rest cannot bring it below the bound.
        if (score - (n - 1 - j) >= bound) return bound;
        // Row 0 rises by one at every choice byte, so a 1 is shifted into the low bit of the
        // horizontal positive deltas.
        HP = (HP << 1) | 1;
        HN <<= 1;
        VP = HN | ~(D0 | HP);
        VN = HP & D0;
    }
    return std::min(score, bound);
}

#if defined(LIX_SIMD_X86)

LIX_SIMD_BEGIN(Sse2)
namespace sse2 {
constexpr int Bytes = 16;
#include "match/query_lanes.inc"
}  // namespace sse2
LIX_SIMD_END

#if defined(LIX_SIMD_WIDE)
LIX_SIMD_BEGIN(Avx2)
namespace avx2 {
constexpr int Bytes = 32;
#include "match/query_lanes.inc"
}  // namespace avx2
LIX_SIMD_END

LIX_SIMD_BEGIN(Avx512bw)
namespace avx512 {
constexpr int Bytes = 64;
#include "match/query_lanes.inc"
}  // namespace avx512
LIX_SIMD_END
#endif  // LIX_SIMD_WIDE
#endif  // LIX_SIMD_X86

namespace {

// The vector bytes of the kernel that runs at `level`: its widest at or below it.
int KernelBytes(simd::Level level) noexcept {
    switch (level) {
#if defined(LIX_SIMD_X86)
        case simd::Level::Sse2:
        case simd::Level::Ssse3: return 16;
#endif
#if defined(LIX_SIMD_WIDE)
        case simd::Level::Avx2: return 32;
        case simd::Level::Avx512bw: return 64;
#endif
        default: return 0;
    }
}

}  // namespace

int BatchLanes(simd::Level level, const QueryMasks& q, std::int32_t n) noexcept {
    const int bytes = KernelBytes(level);
    if (bytes == 0 || n > std::numeric_limits<std::int32_t>::max() - 64) return 0;
    // Sixteen-bit lanes need the mask to fit (m <= 16) and the text to be short enough for the
    // score. At 32 vector bytes, m = 10 gives 16 lanes, m = 20 gives 8 and m = 40 gives 4.
    if (q.m <= 16 && n <= MaxText16) return bytes / 2;
    if (q.m <= 32) return bytes / 4;
    return bytes / 8;
}

void LaneDistances(simd::Level level, const QueryMasks& q, const std::uint8_t* const* texts, std::int32_t n,
                   std::int32_t bound, std::int32_t* out) noexcept {
    switch (KernelBytes(level)) {
#if defined(LIX_SIMD_X86)
        case 16: sse2::Run(q, texts, n, bound, out); return;
#endif
#if defined(LIX_SIMD_WIDE)
        case 32: avx2::Run(q, texts, n, bound, out); return;
        case 64: avx512::Run(q, texts, n, bound, out); return;
#endif
        default: break;
    }
}

}  // namespace lix::match
