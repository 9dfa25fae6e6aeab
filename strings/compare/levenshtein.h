// Levenshtein distance kernels and the dispatcher that picks one.
//
// The answer is min(distance, cutoff) for unit-cost insertion, deletion and
// replacement. The dispatcher takes the cheap exits first (length bound,
// common prefix and suffix), then runs
//   - a single-word bit-parallel kernel when the shorter remainder has at most
//     64 bytes,
//   - the banded two-row table when a small cutoff keeps the band narrow,
//   - the multi-word bit-parallel kernel otherwise.
// Bytes are compared through a byte map (identity, or the UppercaseMap when
// case is ignored).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace lix::levenshtein {

// Byte maps the kernels compare through.
struct Identity {
    std::uint8_t operator()(std::uint8_t c) const noexcept { return c; }
};
struct Folded {
    const std::uint8_t* map;
    std::uint8_t operator()(std::uint8_t c) const noexcept { return map[c]; }
};

// The largest cutoff; also the value of the cells outside the band.
inline constexpr std::int32_t Unbounded = 999999;

// ------------------------------------------------------------- affixes

// Number of equal leading bytes of a and b (at most n).
template <class Map>
inline std::int32_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n,
                                 Map map) noexcept {
    std::int32_t i = 0;
    if constexpr (std::is_same_v<Map, Identity> && std::endian::native == std::endian::little) {
        while (i + 8 <= n) {
            std::uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y) return i + std::countr_zero(x ^ y) / 8;
            i += 8;
        }
    }
    while (i < n && map(a[i]) == map(b[i])) ++i;
    return i;
}

// Number of equal trailing bytes of a[0..la) and b[0..lb) (at most min(la, lb)).
template <class Map>
inline std::int32_t CommonSuffix(const std::uint8_t* a, std::int32_t la, const std::uint8_t* b,
                                 std::int32_t lb, Map map) noexcept {
    const std::int32_t n = std::min(la, lb);
    std::int32_t i = 0;
    if constexpr (std::is_same_v<Map, Identity> && std::endian::native == std::endian::little) {
        while (i + 8 <= n) {
            std::uint64_t x, y;
            std::memcpy(&x, a + la - i - 8, 8);
            std::memcpy(&y, b + lb - i - 8, 8);
            if (x != y) return i + std::countl_zero(x ^ y) / 8;
            i += 8;
        }
    }
    while (i < n && map(a[la - 1 - i]) == map(b[lb - 1 - i])) ++i;
    return i;
}

// ------------------------------------------------------------- kernels

// Distance when the pattern p (the shorter text) has 1 to 64 bytes.
//
// G. Myers, "A fast bit-vector algorithm for approximate string matching
// based on dynamic programming", J. ACM 46(3), 1999, in the formulation of
// H. Hyyrö, "Explaining and extending the bit-parallel approximate string
// matching algorithm of Myers", 2001, for the distance between whole texts:
// bit i of VP/VN is the vertical delta +1/-1 of pattern row i in the current
// text column, HP/HN the horizontal deltas; the last row's value is `score`.
template <class Map>
std::int32_t SingleWord(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t,
                        std::int32_t n, Map map) noexcept {
    // Match vectors by byte: slotOf maps a byte to its vector, 0 is all zero.
    std::array<std::uint8_t, 256> slotOf{};
    std::uint64_t peq[65];
    peq[0] = 0;
    int slots = 1;
    for (std::int32_t i = 0; i < m; ++i) {
        const std::uint8_t c = map(p[i]);
        if (slotOf[c] == 0) {
            slotOf[c] = static_cast<std::uint8_t>(slots);
            peq[slots++] = 0;
        }
        peq[slotOf[c]] |= std::uint64_t{1} << i;
    }

    std::uint64_t VP = ~std::uint64_t{0};
    std::uint64_t VN = 0;
    const std::uint64_t last = std::uint64_t{1} << (m - 1);
    std::int32_t score = m;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::uint64_t X = peq[slotOf[map(t[j])]];
        const std::uint64_t D0 = (((X & VP) + VP) ^ VP) | X | VN;
        std::uint64_t HP = VN | ~(D0 | VP);
        std::uint64_t HN = D0 & VP;
        score += (HP & last) != 0;
        score -= (HN & last) != 0;
        HP = (HP << 1) | 1;  // the top row is 0, 1, 2, ...: each step right adds one
        HN = HN << 1;
        VP = HN | ~(D0 | HP);
        VN = HP & D0;
    }
    return score;
}

// Working storage of Blocks(), in 64-bit words, for a pattern of m bytes
// holding `distinct` different (mapped) bytes.
inline std::size_t BlockWorkspaceWords(std::int32_t m, int distinct) noexcept {
    const std::size_t words = (static_cast<std::size_t>(m) + 63) / 64;
    return (static_cast<std::size_t>(distinct) + 1 + 2) * words;
}

// Number of different bytes of p after mapping.
template <class Map>
int DistinctBytes(const std::uint8_t* p, std::int32_t m, Map map) noexcept {
    std::array<std::uint8_t, 256> seen{};
    int distinct = 0;
    for (std::int32_t i = 0; i < m; ++i) {
        const std::uint8_t c = map(p[i]);
        distinct += seen[c] == 0;
        seen[c] = 1;
    }
    return distinct;
}

// Distance for a pattern of any length, in 64-row blocks (Myers 1999,
// section 4, with Hyyrö's carries): each block passes its last row's
// horizontal delta to the block below as HP/HN carry-in.
// `work` holds BlockWorkspaceWords(m, DistinctBytes(p, m, map)) words.
template <class Map>
std::int32_t Blocks(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t, std::int32_t n,
                    Map map, std::uint64_t* work) noexcept {
    const std::size_t words = (static_cast<std::size_t>(m) + 63) / 64;
    std::array<std::uint16_t, 256> slotOf{};
    std::uint64_t* peq = work;  // slot s, block w at peq[s * words + w]; slot 0 all zero
    std::size_t slots = 1;
    std::fill(peq, peq + words, std::uint64_t{0});
    for (std::int32_t i = 0; i < m; ++i) {
        const std::uint8_t c = map(p[i]);
        if (slotOf[c] == 0) {
            slotOf[c] = static_cast<std::uint16_t>(slots);
            std::fill(peq + slots * words, peq + (slots + 1) * words, std::uint64_t{0});
            ++slots;
        }
        peq[slotOf[c] * words + static_cast<std::size_t>(i) / 64] |= std::uint64_t{1} << (i % 64);
    }
    std::uint64_t* VP = peq + slots * words;
    std::uint64_t* VN = VP + words;
    std::fill(VP, VP + words, ~std::uint64_t{0});
    std::fill(VN, VN + words, std::uint64_t{0});

    const std::uint64_t last = std::uint64_t{1} << ((m - 1) % 64);
    std::int32_t score = m;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::uint64_t* eq = peq + slotOf[map(t[j])] * words;
        std::uint64_t HPcarry = 1;  // top row 0, 1, 2, ...
        std::uint64_t HNcarry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t X = eq[w] | HNcarry;
            const std::uint64_t D0 = (((X & VP[w]) + VP[w]) ^ VP[w]) | X | VN[w];
            std::uint64_t HP = VN[w] | ~(D0 | VP[w]);
            std::uint64_t HN = D0 & VP[w];
            const std::uint64_t HPin = HPcarry;
            const std::uint64_t HNin = HNcarry;
            if (w + 1 < words) {
                HPcarry = HP >> 63;
                HNcarry = HN >> 63;
            } else {
                HPcarry = (HP & last) != 0;
                HNcarry = (HN & last) != 0;
            }
            HP = (HP << 1) | HPin;
            HN = (HN << 1) | HNin;
            VP[w] = HN | ~(D0 | HP);
            VN[w] = HP & D0;
        }
        score += static_cast<std::int32_t>(HPcarry) - static_cast<std::int32_t>(HNcarry);
    }
    return score;
}

// Cells of one row of Banded()'s storage for a cutoff.
inline std::size_t BandCells(std::int32_t cutoff) noexcept {
    return 2 * static_cast<std::size_t>(cutoff) + 4;
}

// min(distance, cutoff) by the banded two-row table (Ukkonen's cutoff band):
// s columns for the shorter text a, one row per byte of the longer text b.
// Row r covers columns max(1, r - cutoff - 1) to min(s, cutoff + r); the
// cells just outside hold the sentinel Unbounded. A row whose least cell
// (column 0 or the sentinel left of the band included) is at least the
// cutoff ends the work. Rows are stored relative to the diagonal: cell
// (r, j) at index j - r + cutoff + 2, so each row needs BandCells(cutoff)
// cells whatever s; `rows` holds two of them.
template <class Map>
std::int32_t Banded(const std::uint8_t* a, std::int32_t s, const std::uint8_t* b, std::int32_t l,
                    std::int32_t cutoff, Map map, std::int32_t* rows) noexcept {
    const std::size_t width = BandCells(cutoff);
    std::int32_t* prev = rows;
    std::int32_t* cur = rows + width;
    std::fill(rows, rows + 2 * width, Unbounded);
    // Row 0: 0, 1, 2, ... in columns 0 to min(s, cutoff + 1).
    std::int32_t lastColumn = std::min(s, cutoff + 1);
    for (std::int32_t j = 0; j <= lastColumn; ++j) prev[j + cutoff + 2] = j;
    for (std::int32_t r = 1; r <= l; ++r) {
        const std::int32_t first = std::max(1, r - cutoff - 1);
        const std::int32_t last = static_cast<std::int32_t>(std::min<std::int64_t>(s, std::int64_t{cutoff} + r));
        const std::int32_t shift = cutoff + 2 - r;  // index of column j in row r is j + shift
        if (last > lastColumn) {
            prev[last + shift + 1] = Unbounded;  // the row above never reached this column
            lastColumn = last;
        }
        std::int32_t rowMin = first == 1 ? r : Unbounded;
        cur[first - 1 + shift] = rowMin;
        const std::uint8_t c = map(b[r - 1]);
        // In row r's indexing the cell above (r - 1, j) sits one further right,
        // the diagonal (r - 1, j - 1) at the same index.
        for (std::int32_t j = first; j <= last; ++j) {
            const std::int32_t k = j + shift;
            const std::int32_t v = std::min({cur[k - 1] + 1, prev[k + 1] + 1,
                                             prev[k] + (map(a[j - 1]) != c ? 1 : 0)});
            cur[k] = v;
            rowMin = std::min(rowMin, v);
        }
        if (rowMin >= cutoff) return cutoff;
        std::swap(prev, cur);
    }
    return std::min(prev[s + cutoff + 2 - l], cutoff);
}

// ----------------------------------------------------------- dispatcher

// min(Levenshtein distance of a and b, cutoff), cutoff in 1..Unbounded.
// allocate(bytes) gives working storage or null; the answer is then -1.
template <class Map, class Allocate>
std::int32_t CappedDistance(const std::uint8_t* a, std::int32_t la, const std::uint8_t* b,
                            std::int32_t lb, std::int32_t cutoff, Map map,
                            Allocate&& allocate) noexcept {
    if (la < 0) la = 0;
    if (lb < 0) lb = 0;
    if (std::abs(la - lb) > cutoff) return cutoff;

    const std::int32_t prefix = CommonPrefix(a, b, std::min(la, lb), map);
    a += prefix;
    b += prefix;
    la -= prefix;
    lb -= prefix;
    const std::int32_t suffix = CommonSuffix(a, la, b, lb, map);
    la -= suffix;
    lb -= suffix;
    if (la == 0) return lb;
    if (lb == 0) return la;

    // The shorter remainder is the pattern (columns), the longer the text (rows).
    if (lb < la) {
        std::swap(a, b);
        std::swap(la, lb);
    }
    if (la <= 64) return std::min(SingleWord(a, la, b, lb, map), cutoff);

    // A narrow band beats whole blocks, and its row-minimum exit stops
    // hopeless pairs early.
    if (std::int64_t{2} * cutoff + 1 < la / 16) {
        auto* rows = static_cast<std::int32_t*>(allocate(2 * BandCells(cutoff) * sizeof(std::int32_t)));
        if (rows == nullptr) return -1;
        return Banded(a, la, b, lb, cutoff, map, rows);
    }

    const int distinct = DistinctBytes(a, la, map);
    auto* work = static_cast<std::uint64_t*>(
        allocate(BlockWorkspaceWords(la, distinct) * sizeof(std::uint64_t)));
    if (work == nullptr) return -1;
    return std::min(Blocks(a, la, b, lb, map, work), cutoff);
}

}  // namespace lix::levenshtein
