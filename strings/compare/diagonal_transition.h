// Levenshtein distance by diagonal transition, for pairs whose distance is
// small against their lengths (E. Ukkonen, "Algorithms for approximate
// string matching", Information and Control 64, 1985; G. M. Landau and
// U. Vishkin, "Fast parallel and serial approximate string matching",
// J. Algorithms 10(2), 1989).
//
// The pattern p (m bytes, rows i) and the text t (n bytes, columns j) meet
// in diagonals k = j - i. For a score s the kernel keeps, on each diagonal
// it follows, a row reached with cost at most s. D never falls along a
// diagonal, so every earlier cell of that diagonal costs at most s too; a
// step to s + 1 therefore takes the furthest of a replacement on k (row + 1),
// a deletion from k + 1 (row + 1) and an insertion from k - 1 (same row),
// clipped to the diagonal's last cell, and then slides down k while the
// bytes match. The distance is the first s whose diagonal n - m reaches row
// m. The work is about s squared plus the slides, which beats a band over
// the table while s stays well below the lengths.
//
// Under a bound K, a diagonal k at score s is followed only while
// s + |k - (n - m)| < K: a path through it costs at least that much. Every
// row held is one a real path reaches (a row of an earlier score included),
// so a pair whose distance lies below K is found at exactly its distance.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace lix::levenshtein {

struct Identity;

// Entries of each of the two diagonal arrays DiagonalTransition() uses for
// bound k; it takes twice this many int32 values.
inline constexpr std::size_t DiagonalEntries(std::int32_t k) noexcept {
    return 2 * static_cast<std::size_t>(k) + 3;
}

// Row reached from row i of a diagonal (text column j) sliding over equal
// bytes, eight at a time when the map is the identity (little-endian words).
template <class Map>
inline std::int32_t Slide(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t, std::int32_t n,
                          std::int32_t i, std::int32_t j, Map map) noexcept {
    const std::int32_t room = std::min(m - i, n - j);
    std::int32_t r = 0;
    if constexpr (std::is_same_v<Map, Identity>) {
        while (r + 8 <= room) {
            std::uint64_t x, y;
            std::memcpy(&x, p + i + r, 8);
            std::memcpy(&y, t + j + r, 8);
            if (x != y) return i + r + std::countr_zero(x ^ y) / 8;
            r += 8;
        }
    }
    while (r < room && map(p[i + r]) == map(t[j + r])) ++r;
    return i + r;
}

// Number of positions i < m where p[i] and t[i] differ, or some number at
// least `enough` once that many are found: with n - m added, the cost of
// the path that replaces them and inserts the rest of t, a bound the
// distance cannot pass.
template <class Map>
std::int32_t Mismatches(const std::uint8_t* p, const std::uint8_t* t, std::int32_t m, std::int32_t enough,
                        Map map) noexcept {
    std::int32_t count = 0;
    std::int32_t i = 0;
    if constexpr (std::is_same_v<Map, Identity>) {
        for (; i + 8 <= m && count < enough; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, p + i, 8);
            std::memcpy(&y, t + i, 8);
            std::uint64_t z = x ^ y;  // one bit at the bottom of each differing byte
            z |= z >> 4;
            z |= z >> 2;
            z |= z >> 1;
            z &= 0x0101010101010101ull;
            count += static_cast<std::int32_t>((z * 0x0101010101010101ull) >> 56);
        }
    }
    for (; i < m && count < enough; ++i) count += map(p[i]) != map(t[i]);
    return count;
}

// min(distance, k) for 1 <= m <= n and n - m < k, or -1 when the kernel
// gives up because the pace so far says the distance lies beyond `giveUp`
// (with a margin that narrows as the scores grow; the largest int32 is as
// good as never); `floor` then receives a value the distance is known to
// reach. On any other return `floor` is the answer. `work` holds
// 2 * DiagonalEntries(k) int32 values.
template <class Map>
std::int32_t DiagonalTransition(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t,
                                std::int32_t n, std::int32_t k, std::int32_t giveUp, Map map,
                                std::int32_t* work, std::int32_t& floor) noexcept {
    // Unreached: far below any row, and still so with one added.
    constexpr std::int32_t None = -(std::int32_t{1} << 30);
    const std::int32_t kt = n - m;     // the diagonal that ends in (m, n)
    const std::int32_t origin = k + 1;  // diagonal 0; |diagonal| < k at every score below k
    std::int32_t* cur = work + origin;
    std::int32_t* nxt = work + DiagonalEntries(k) + origin;
    const std::int64_t total = std::int64_t{m} + n;
    // Diagonals a score's range leaves out are read as unreached, or as the
    // rows of an earlier score.
    std::fill(work, work + 2 * DiagonalEntries(k), None);

    cur[0] = Slide(p, m, t, n, 0, 0, map);
    if (kt == 0 && cur[0] == m) {
        floor = 0;
        return 0;
    }
    for (std::int32_t s = 1; s < k; ++s) {
        const std::int32_t slack = k - 1 - s;
        const std::int32_t lo = std::max({-s, kt - slack, -m});
        const std::int32_t hi = std::min({s, kt + slack, n});
        // The step, then the slides: the first pass has no branches.
        for (std::int32_t d = lo; d <= hi; ++d) {
            const std::int32_t last = std::min(m, n - d);  // row of the diagonal's last cell
            nxt[d] = std::min(std::max(std::max(cur[d] + 1, cur[d + 1] + 1), cur[d - 1]), last);
        }
        for (std::int32_t d = lo; d <= hi; ++d) {
            // Each diagonal of the range has a neighbour in the last
            // score's range, so its row is a real one (not None).
            const std::int32_t row = nxt[d];
            const std::int32_t room = std::min(m, n - d) - row;
            if (room <= 0) continue;
            if constexpr (std::is_same_v<Map, Identity>) {
                // Most slides end within a word.
                if (room >= 8) {
                    std::uint64_t x, y;
                    std::memcpy(&x, p + row, 8);
                    std::memcpy(&y, t + d + row, 8);
                    if (x != y) {
                        nxt[d] = row + std::countr_zero(x ^ y) / 8;
                        continue;
                    }
                }
            }
            nxt[d] = Slide(p, m, t, n, row, row + d, map);
        }
        if (nxt[kt] == m) {
            floor = s;
            return s;
        }
        // Every eight scores up to a quarter of k: the furthest antidiagonal
        // i + j reached so far gives the pace, s * (m + n) / reach for the
        // whole table. A distance on course for beyond giveUp * (1 + 16 / s)
        // is left to the band, which pays less for it. Later the work done
        // would be wasted, and the rest costs at most seven times as much.
        if ((s & 7) == 0 && 4 * s <= k) {
            std::int64_t reach = 1;
            for (std::int32_t d = lo; d <= hi; ++d)
                reach = std::max<std::int64_t>(reach, 2 * std::int64_t{nxt[d]} + d);
            const std::int64_t pace = s * total / reach;
            if (pace > giveUp + std::int64_t{giveUp} * 16 / s) {
                floor = s + 1;
                return -1;
            }
        }
        std::swap(cur, nxt);
    }
    floor = k;
    return k;
}

}  // namespace lix::levenshtein
