// Levenshtein distance kernels and the dispatcher that picks one.
//
// The answer is min(distance, cutoff) for unit-cost insertion, deletion and
// replacement. The dispatcher takes the cheap exits first (length bound,
// common prefix and suffix), then runs bit-parallel kernels over the shorter
// remainder p (the pattern, m bytes, one bit a row) and the longer t (the
// text, n bytes, one step a column):
//   - SingleWord: m <= 64, the whole column in one word;
//   - BandWord: a band of at most 64 diagonals in one word that slides down
//     the table one row a column;
//   - BandBlocks: a band of 64-row blocks that follows the cells still able
//     to lead below the bound;
//   - Blocks: every block of every column, when a band would cover the table.
// Patterns beyond 64 bytes first go by diagonal transition
// (diagonal_transition.h), whose work follows the square of the distance,
// while the distance stays small against the text. Past that, and without
// a cutoff that binds, the band is doubled until the distance falls below
// it (Ukkonen), so the work follows the distance.
//
// Why the bands and exits give exactly min(distance, k). Let D be the table
// and h(i, j) = |(m - i) - (n - j)|, a lower bound of the cost from cell
// (i, j) to the end. A cell with D(i, j) + h(i, j) >= k lies on no path that
// ends below k, so such cells may be left out or given any larger value. The
// kernels only ever hold values of real paths (cells outside their band act
// as unreachable, or as reached by a path straight down or straight across),
// so a value is never below the true one, and every cell of a path ending
// below k is computed exactly. Down a column D changes by at most one a row,
// so D + h is smallest at row c = j - (n - m), the diagonal that ends in
// (m, n), or at the computed row nearest to it; once that least value
// reaches k, the answer is k.
//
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
#include <limits>
#include <type_traits>

#include "strings/compare/diagonal_transition.h"

namespace lix::levenshtein {

// Byte maps the kernels compare through.
struct Identity {
    std::uint8_t operator()(std::uint8_t c) const noexcept { return c; }
};
struct Folded {
    const std::uint8_t* map;
    std::uint8_t operator()(std::uint8_t c) const noexcept { return map[c]; }
};

// The largest cutoff.
inline constexpr std::int32_t Unbounded = 999999;

// ------------------------------------------------------------- affixes

// Number of equal leading bytes of a and b (at most n). Words are compared
// eight bytes at a time, read little-endian as the module always runs.
template <class Map>
inline std::int32_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n,
                                 Map map) noexcept {
    std::int32_t i = 0;
    if constexpr (std::is_same_v<Map, Identity>) {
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
    if constexpr (std::is_same_v<Map, Identity>) {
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

// ------------------------------------------------------------- one column step

// One 64-row block of a column (G. Myers, "A fast bit-vector algorithm for
// approximate string matching based on dynamic programming", J. ACM 46(3),
// 1999, in the formulation of H. Hyyrö, "Explaining and extending the
// bit-parallel approximate string matching algorithm of Myers", 2001): bit r
// of VP/VN is the vertical delta +1/-1 of row r, HP/HN the horizontal deltas.
// hp/hn carry in the horizontal delta of the row above the block (+1: hp = 1)
// and carry out that of the block's row `out` (63 for a whole block).
// Returns D0, whose bit r is set when row r's cell equals its diagonal
// neighbour (D(i, j) = D(i - 1, j - 1)), else it is one more.
inline std::uint64_t BlockStep(std::uint64_t eq, std::uint64_t& VP, std::uint64_t& VN,
                               std::uint64_t& hp, std::uint64_t& hn, int out) noexcept {
    const std::uint64_t X = eq | hn;
    const std::uint64_t D0 = (((X & VP) + VP) ^ VP) | X | VN;
    std::uint64_t HP = VN | ~(D0 | VP);
    std::uint64_t HN = D0 & VP;
    const std::uint64_t hpOut = (HP >> out) & 1;
    const std::uint64_t hnOut = (HN >> out) & 1;
    HP = (HP << 1) | hp;
    HN = (HN << 1) | hn;
    VP = HN | ~(D0 | HP);
    VN = HP & D0;
    hp = hpOut;
    hn = hnOut;
    return D0;
}

// Number of set bits, without the processor's population count (which not
// every x86-64 processor has, so the compiler would call a library routine).
inline int Ones(std::uint64_t x) noexcept {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// Sum of the vertical deltas of the rows whose bits `rows` selects.
inline std::int32_t DeltaSum(std::uint64_t VP, std::uint64_t VN, std::uint64_t rows) noexcept {
    return Ones(VP & rows) - Ones(VN & rows);
}

// ------------------------------------------------------------- short pattern

// min(distance, k) when the pattern p has 1 to 64 bytes and m <= n. The
// match vector of a byte is set up for the bytes of both texts only, so the
// set-up costs what the texts cost. The answer D(m, n) is read off the last
// column: n plus its vertical deltas. With a bound below n, D on the last
// diagonal (row j - (n - m) of column j) is followed through D0; once it
// reaches k, so has the answer.
template <bool Bounded, class Map>
std::int32_t SingleWordColumns(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t,
                               std::int32_t n, std::int32_t k, Map map) noexcept {
    std::uint64_t peq[256];  // only the entries of bytes of p and t are ever written or read
    for (std::int32_t j = 0; j < n; ++j) peq[map(t[j])] = 0;
    for (std::int32_t i = 0; i < m; ++i) peq[map(p[i])] = 0;
    for (std::int32_t i = 0; i < m; ++i) peq[map(p[i])] |= std::uint64_t{1} << i;

    const std::int32_t df = n - m;
    std::uint64_t VP = ~std::uint64_t{0};
    std::uint64_t VN = 0;
    std::int32_t diag = df;  // D(0, df)
    for (std::int32_t j = 0; j < n; ++j) {
        const std::uint64_t X = peq[map(t[j])];
        const std::uint64_t D0 = (((X & VP) + VP) ^ VP) | X | VN;
        // HP = VN | ~(D0 | VP) and HN = D0 & VP, shifted down a row with the
        // top row's +1 (row 0 is 0, 1, 2, ...); then VP = HN | ~(D0 | HP)
        // and VN = HP & D0, the terms regrouped so that fewer steps follow D0.
        const std::uint64_t either = D0 | VP;
        const std::uint64_t HP = ((VN | ~either) << 1) | 1;
        VP = ((D0 & VP) << 1) | (~D0 & ((either & ~VN) << 1));
        VN = HP & D0;
        if constexpr (Bounded) {
            if (j >= df) {
                // Row j - df (bit j - df) of column j + 1.
                diag += static_cast<std::int32_t>(((D0 >> (j - df)) & 1) ^ 1);
                if (diag >= k) return k;
            }
        }
    }
    const std::uint64_t rows = ~std::uint64_t{0} >> (64 - m);
    return std::min(n + DeltaSum(VP, VN, rows), k);
}

template <class Map>
std::int32_t SingleWord(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t,
                        std::int32_t n, std::int32_t k, Map map) noexcept {
    // The bound can stop the work only when it lies below the longest answer.
    return k < n ? SingleWordColumns<true>(p, m, t, n, k, map) : SingleWordColumns<false>(p, m, t, n, k, map);
}

// ------------------------------------------------------------- match vectors by block

// Match vectors of 64-row blocks of the pattern, 256 words a block (one a
// byte value), built as a band reaches them into a ring of `slots` blocks
// (a power of two). Block b holds bit r for pattern byte 64 b + r; blocks
// beyond the pattern are all zero.
struct PeqRing {
    std::uint64_t* words;  // slots * 256
    std::int32_t mask;     // slots - 1
    std::int32_t built;    // the highest block built, -1 before the first

    static constexpr std::size_t Words(std::int32_t slots) noexcept {
        return static_cast<std::size_t>(slots) * 256;
    }
    // Slots for a band that spans at most `blocks` blocks at once.
    static std::int32_t SlotsFor(std::int32_t blocks) noexcept {
        return static_cast<std::int32_t>(std::bit_ceil(static_cast<std::uint32_t>(blocks) + 1));
    }

    const std::uint64_t* block(std::int32_t b) const noexcept { return words + (b & mask) * 256; }

    template <class Map>
    void buildTo(std::int32_t b, const std::uint8_t* p, std::int32_t m, Map map) noexcept {
        // Blocks the ring would give up again before b are never built.
        if (b - built > mask + 1) built = b - (mask + 1);
        while (built < b) {
            ++built;
            std::uint64_t* w = words + (built & mask) * 256;
            std::memset(w, 0, 256 * sizeof(std::uint64_t));
            const std::int64_t first = std::int64_t{built} * 64;
            const std::int64_t end = std::min<std::int64_t>(first + 64, m);
            for (std::int64_t i = first; i < end; ++i) w[map(p[i])] |= std::uint64_t{1} << (i - first);
        }
    }
};

// ------------------------------------------------------------- one-word band

// The diagonals j - i of a band for bound k and length difference df < k:
// every cell of a path of cost below k has |j - i| + |j - i - df| < k,
// so j - i lies in [-half, df + half] with half = (k - 1 - df) / 2.
inline std::int32_t BandHalf(std::int32_t k, std::int32_t df) noexcept { return (k - 1 - df) / 2; }
inline bool BandFitsWord(std::int32_t k, std::int32_t df) noexcept {
    return std::int64_t{df} + 2 * std::int64_t{BandHalf(k, df)} + 1 <= 64;
}

// min(distance, k) for m <= n, n - m < k and a band that fits one word
// (H. Hyyrö, "A bit-vector algorithm for computing Levenshtein and Damerau
// edit distances", Nordic Journal of Computing 10(1), 2003, the banded
// form): at column j bit r stands for row j - top + r, top = df + half, so
// the window moves one row down a column and the diagonal that ends in
// (m, n) stays at bit `half`. The cell above the window is out of reach and
// the row entering at the bottom is taken as one more than the row above it.
// Window rows at or above row 0 hold no deltas and match nothing, which
// makes row 0 step by one a column.
// `peq` needs 4 slots; `columns` receives the number of columns computed.
template <class Map>
std::int32_t BandWord(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t, std::int32_t n,
                      std::int32_t k, Map map, PeqRing& peq, std::int32_t& columns) noexcept {
    const std::int32_t df = n - m;
    const std::int32_t half = BandHalf(k, df);
    const std::int32_t top = df + half;  // <= 63
    constexpr std::uint64_t Bottom = std::uint64_t{1} << 63;
    // Column 0 seen from column 1's window: row 1 is bit `top`.
    std::uint64_t VP = ~std::uint64_t{0} << top;
    std::uint64_t VN = 0;
    std::int32_t score = df;  // D(0, df), where the last diagonal starts
    peq.buildTo(1, p, m, map);
    // Pattern byte q = j - top - 1 is bit 0 of column j: in the first `top`
    // columns the window still reaches above row 1; from then on it covers
    // block w from bit `off` and block w + 1 below.
    auto column = [&](std::int32_t j, std::uint64_t X) noexcept {
        const std::uint64_t D0 = (((X & VP) + VP) ^ VP) | X | VN;
        // HP = VN | ~(D0 | VP), HN = D0 & VP, and the next column's
        // VP = HN | ~((D0 >> 1) | HP), VN = (D0 >> 1) & HP, the terms
        // regrouped so that fewer steps follow D0.
        const std::uint64_t either = D0 | VP;
        const std::uint64_t HP = VN | ~either;
        const std::uint64_t shifted = D0 >> 1;
        VP = ((D0 & VP) | Bottom) | (~shifted & (either & ~VN));
        VN = shifted & HP;
        if (j > df) {
            score += static_cast<std::int32_t>(((D0 >> half) & 1) ^ 1);
            if (score >= k) return true;
        }
        return false;
    };
    const std::int32_t lead = std::min(top, n);
    const std::uint64_t* first = peq.block(0);
    for (std::int32_t j = 1; j <= lead; ++j) {
        if (column(j, first[map(t[j - 1])] << (top + 1 - j))) {
            columns = j;
            return k;
        }
    }
    std::int32_t w = 0;
    int off = 0;
    const std::uint64_t* lo = peq.block(0);
    const std::uint64_t* hi = peq.block(1);
    // The band at rest: D rises by one a row either side of the last
    // diagonal (VP below it, VN above it; the diagonal's cell of the column
    // before is bit half - 1). While the diagonal matches, a column leaves
    // this state as it is: every other cell's least candidate comes from its
    // neighbour nearer the diagonal, whatever its own bytes. So a run of
    // matching bytes along the diagonal is passed over at once.
    const std::uint64_t restVP = ~std::uint64_t{0} << half;
    const std::uint64_t restVN = ~restVP;
    for (std::int32_t j = lead + 1; j <= n; ++j) {
        if (VP == restVP && VN == restVN) {
            const std::int32_t run = CommonPrefix(t + j - 1, p + (j - 1 - df), n - j + 1, map);
            if (run > 0) {
                j += run;
                if (j > n) break;
                const std::int32_t q = j - top - 1;
                w = q >> 6;
                off = q & 63;
                peq.buildTo(w + 1, p, m, map);
                lo = peq.block(w);
                hi = peq.block(w + 1);
            }
        }
        const std::uint8_t c = map(t[j - 1]);
        // (hi << 1) << (63 - off): hi's bits above the window's part of lo, none when off = 0.
        const std::uint64_t X = (lo[c] >> off) | ((hi[c] << 1) << (63 - off));
        if (column(j, X)) {
            columns = j;
            return k;
        }
        if (++off == 64) {
            off = 0;
            ++w;
            peq.buildTo(w + 1, p, m, map);
            lo = hi;
            hi = peq.block(w + 1);
        }
    }
    columns = n;
    return std::min(score, k);
}

// ------------------------------------------------------------- band of blocks

// State of one block of BandBlocks, kept in the slot of its PeqRing block.
struct BlockState {
    std::uint64_t VP;
    std::uint64_t VN;
    std::int64_t score;  // D at the block's last row
};

// Blocks a column of BandBlocks for bound k spans at most: the rows of the
// diagonals of the band for bound k + 2, and the two blocks they cut.
inline std::int32_t BandBlockSpan(std::int32_t k, std::int32_t df) noexcept {
    const std::int64_t rows = std::int64_t{df} + 2 * std::int64_t{(k + 1 - df) / 2} + 1;
    return static_cast<std::int32_t>((rows + 63) / 64 + 1);
}
// Words of working storage of BandBlocks (PeqRing, then the block states)
// for a ring of `slots`.
inline std::size_t BandBlocksWords(std::int32_t slots) noexcept {
    return PeqRing::Words(slots) + 3 * static_cast<std::size_t>(slots);
}

// min(distance, k) for m > 64, m <= n, n - m < k: the blocks of a column
// from fb to lb are computed. A cell is kept while D + h < k + 2 (two more
// than needed: a cell one column on can be reached from it). Blocks leave
// at the top once their last row is out of reach (rows above the last
// diagonal: D + h falls down the column, so the last row is the block's
// least), and at the bottom once a bound of their first row is (rows below
// it: D + h grows down the column). A block below lb is added, as of the
// previous column one more a row than the row above it, while lb's last row
// is within reach. The row above fb steps by one a column: row 0, or a row
// left behind, whose path then runs straight across. `columns` receives the
// number of columns computed. `work` holds BandBlocksWords(slots) words.
template <class Map>
std::int32_t BandBlocks(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t,
                        std::int32_t n, std::int32_t k, Map map, std::int32_t slots,
                        std::uint64_t* work, std::int32_t& columns) noexcept {
    PeqRing peq{work, slots - 1, -1};
    auto* state = reinterpret_cast<BlockState*>(work + PeqRing::Words(slots));
    static_assert(sizeof(BlockState) == 3 * sizeof(std::uint64_t));
    const std::int32_t mask = slots - 1;
    const std::int32_t nb = (m + 63) / 64;
    const std::int32_t df = n - m;
    const std::int64_t reach = std::int64_t{k} + 2;
    const std::int32_t up = df + (k + 1 - df) / 2;  // largest j - i kept
    const std::int32_t down = (k + 1 - df) / 2;     // largest i - j kept
    const int lastOut = (m - 1) & 63;
    auto topRow = [](std::int32_t b) { return std::int64_t{64} * b + 1; };
    auto bottomRow = [m](std::int32_t b) { return std::min<std::int64_t>(std::int64_t{64} * b + 64, m); };
    auto at = [state, mask](std::int32_t b) -> BlockState& { return state[b & mask]; };
    auto rowsFrom = [nb, m](std::int32_t b, std::int64_t row) {
        // Bits of block b's rows from `row` to its last.
        const auto from = static_cast<int>(row - std::int64_t{64} * b - 1);
        if (from >= 64) return std::uint64_t{0};
        const std::uint64_t valid = b == nb - 1 ? ~std::uint64_t{0} >> ((64 - (m & 63)) & 63) : ~std::uint64_t{0};
        return valid & (~std::uint64_t{0} << from);
    };

    // Column 0: D(i, 0) = i down to row `down`.
    std::int32_t fb = 0;
    std::int32_t lb = std::min(nb - 1, (std::min(m, std::max(down, 1)) - 1) / 64);
    peq.buildTo(lb, p, m, map);
    for (std::int32_t b = 0; b <= lb; ++b) at(b) = {~std::uint64_t{0}, 0, bottomRow(b)};

    // D on the last diagonal, row cc of column j, while it lies in the
    // computed blocks: it grows by one from one column to the next unless D0
    // says the cell equals its diagonal neighbour.
    std::int64_t diag = df;  // D(0, df)
    bool diagKnown = true;
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::uint8_t c = map(t[j - 1]);
        const std::int64_t cc = std::int64_t{j} - df;  // row of the last diagonal
        const std::int64_t lowest = std::int64_t{j} + down;
        // Blocks wholly above the band leave it.
        while (fb < lb && bottomRow(fb) < std::int64_t{j} - up) ++fb;

        // The block of row cc, whose D0 moves the diagonal on.
        const std::int32_t bc = cc >= 1 ? static_cast<std::int32_t>((cc - 1) / 64) : -1;
        std::uint64_t d0c = 0;
        std::uint64_t hp = 1, hn = 0;
        auto step = [&](std::int32_t b) {
            BlockState& s = at(b);
            const std::uint64_t D0 = BlockStep(peq.block(b)[c], s.VP, s.VN, hp, hn, b == nb - 1 ? lastOut : 63);
            s.score += static_cast<std::int64_t>(hp) - static_cast<std::int64_t>(hn);
            return D0;
        };
        {
            // Whole blocks before bc and before the last block, bc, the rest.
            const std::int32_t wholeEnd = std::min(lb + 1, nb - 1);
            std::int32_t b = fb;
            const std::int32_t stop = bc >= fb && bc <= lb ? std::min(bc, wholeEnd) : wholeEnd;
            for (; b < stop; ++b) {
                BlockState& s = at(b);
                BlockStep(peq.block(b)[c], s.VP, s.VN, hp, hn, 63);
                s.score += static_cast<std::int64_t>(hp) - static_cast<std::int64_t>(hn);
            }
            if (b == bc && b <= lb) {
                d0c = step(b);
                ++b;
            }
            for (; b < wholeEnd; ++b) {
                BlockState& s = at(b);
                BlockStep(peq.block(b)[c], s.VP, s.VN, hp, hn, 63);
                s.score += static_cast<std::int64_t>(hp) - static_cast<std::int64_t>(hn);
            }
            if (b <= lb) step(b);  // the last block
        }
        // Blocks below come in while lb's last row is within reach.
        while (lb + 1 < nb && topRow(lb + 1) <= lowest) {
            const std::int64_t i = bottomRow(lb);
            const std::int64_t above = at(lb).score;
            if (above + (i > cc ? i - cc : cc - i) >= reach) break;
            const std::int64_t before = above - (static_cast<std::int64_t>(hp) - static_cast<std::int64_t>(hn));
            ++lb;
            peq.buildTo(lb, p, m, map);
            at(lb) = {~std::uint64_t{0}, 0, before + (bottomRow(lb) - i)};
            const std::uint64_t D0 = step(lb);
            if (lb == bc) d0c = D0;
        }

        // D on the last diagonal.
        const bool inBlocks = bc >= fb && bc <= lb;
        if (inBlocks && diagKnown) {
            diag += static_cast<std::int64_t>(((d0c >> ((cc - 1) & 63)) & 1) ^ 1);
        } else if (inBlocks) {
            // Back inside the blocks: read it off the block.
            const BlockState& s = at(bc);
            const std::uint64_t below = rowsFrom(bc, cc + 1);
            diag = s.score - DeltaSum(s.VP, s.VN, below);
        }
        diagKnown = inBlocks;

        // Blocks below the last diagonal whose first row is out of reach leave.
        while (lb > fb && topRow(lb) > cc &&
               (topRow(lb) > lowest || at(lb - 1).score - 1 + (topRow(lb) - cc) >= k)) {
            --lb;
        }
        // Blocks above the last diagonal whose last row is out of reach leave.
        while (fb < lb && bottomRow(fb) < cc && at(fb).score + (cc - bottomRow(fb)) >= k) ++fb;

        // The least D + h of the column: at row cc, or at the computed row nearest it.
        if (cc >= 1 && (diagKnown || cc > bottomRow(lb))) {
            const std::int64_t least = diagKnown ? diag : at(lb).score + (cc - bottomRow(lb));
            if (least >= k) {
                columns = j;
                return k;
            }
        }
    }
    columns = n;
    // A path below k ends in the last block's last row; when that block was
    // left behind there is none.
    if (lb != nb - 1) return k;
    return static_cast<std::int32_t>(std::min<std::int64_t>(at(lb).score, k));
}

// ------------------------------------------------------------- every block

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

// Distance for a pattern of any length, every 64-row block of every column
// (Myers 1999, section 4, with Hyyrö's carries): each block passes its last
// row's horizontal delta to the block below.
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

    const int last = (m - 1) % 64;
    std::int32_t score = m;
    for (std::int32_t j = 0; j < n; ++j) {
        const std::uint64_t* eq = peq + slotOf[map(t[j])] * words;
        std::uint64_t hp = 1;  // top row 0, 1, 2, ...
        std::uint64_t hn = 0;
        for (std::size_t w = 0; w + 1 < words; ++w) BlockStep(eq[w], VP[w], VN[w], hp, hn, 63);
        BlockStep(eq[words - 1], VP[words - 1], VN[words - 1], hp, hn, last);
        score += static_cast<std::int32_t>(hp) - static_cast<std::int32_t>(hn);
    }
    return score;
}

// ----------------------------------------------------------- dispatcher

// Whether the band for bound k spans half the pattern's blocks or more:
// then every block of every column costs less than following the band.
inline bool BandCoversHalf(std::int32_t k, std::int32_t df, std::int32_t m) noexcept {
    return 2 * std::int64_t{BandBlockSpan(k, df)} >= (m + 63) / 64;
}

// min(distance, k) for m > 64, m <= n, n - m < k by the band that k allows,
// or by every block when the band would cover half the pattern. `columns`
// receives the number of columns computed. Returns -1 when working storage
// is refused.
template <class Map, class Allocate>
std::int32_t BoundedLong(const std::uint8_t* p, std::int32_t m, const std::uint8_t* t,
                         std::int32_t n, std::int32_t k, Map map, Allocate& allocate,
                         std::int32_t& columns) noexcept {
    const std::int32_t df = n - m;
    columns = n;
    if (BandFitsWord(k, df)) {
        auto* words = static_cast<std::uint64_t*>(allocate(PeqRing::Words(4) * sizeof(std::uint64_t)));
        if (words == nullptr) return -1;
        PeqRing peq{words, 3, -1};
        return BandWord(p, m, t, n, k, map, peq, columns);
    }
    if (BandCoversHalf(k, df, m)) {
        const int distinct = DistinctBytes(p, m, map);
        auto* work = static_cast<std::uint64_t*>(
            allocate(BlockWorkspaceWords(m, distinct) * sizeof(std::uint64_t)));
        if (work == nullptr) return -1;
        return std::min(Blocks(p, m, t, n, map, work), k);
    }
    const std::int32_t slots = PeqRing::SlotsFor(BandBlockSpan(k, df));
    auto* work = static_cast<std::uint64_t*>(allocate(BandBlocksWords(slots) * sizeof(std::uint64_t)));
    if (work == nullptr) return -1;
    return BandBlocks(p, m, t, n, k, map, slots, work, columns);
}

// The highest score diagonal transition is given for texts of n bytes
// (the longer) without a bound that prunes it: up to about n / 24 its work,
// about the score squared steps, stays below that of the band, about n times
// the score over 64 word steps, of which each costs more.
inline std::int32_t DiagonalLimit(std::int32_t n) noexcept { return std::max(n / 24, 32); }

// min(Levenshtein distance of a and b, cutoff), cutoff in 1..Unbounded.
// allocate(bytes) gives working storage or null; the answer is then -1.
template <class Map, class Allocate>
std::int32_t CappedDistance(const std::uint8_t* a, std::int32_t la, const std::uint8_t* b,
                            std::int32_t lb, std::int32_t cutoff, Map map,
                            Allocate&& allocate) noexcept {
    if (la < 0) la = 0;
    if (lb < 0) lb = 0;
    // The distance is at least the difference of the lengths.
    if (std::abs(la - lb) >= cutoff) return cutoff;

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

    // The shorter remainder is the pattern (rows), the longer the text (columns).
    if (lb < la) {
        std::swap(a, b);
        std::swap(la, lb);
    }
    if (la <= 64) return SingleWord(a, la, b, lb, cutoff, map);

    // Small distances go by diagonal transition, under the cutoff and under
    // a limit that keeps its work below the band's; past the limit the band
    // takes over from twice the limit, and when the pace says early on that
    // the distance lies beyond, from where it always starts. Replacing the
    // bytes that differ with the texts aligned at the start or at the end,
    // and inserting the rest, costs at least the distance; below half as
    // much again as the limit, that cost bounds the search (which then does
    // about half the work), and the distance is that cost if nothing cheaper
    // turns up. A cutoff that the one-word band covers is left to it: it
    // stops within a few columns of the cutoff.
    const std::int32_t df = lb - la;
    std::int64_t kk = df < 64 ? 64 : 2 * std::int64_t{df} + 64;
    const std::int32_t limit = DiagonalLimit(lb);
    const std::int32_t pruned = limit + limit / 2;
    if (df < pruned && !BandFitsWord(cutoff, df)) {
        // The count stops at `enough`, where it could no longer lower the bound.
        const std::int32_t enough = std::min(pruned, cutoff) - df;
        const std::int32_t differ =
            std::min(Mismatches(a, b, la, enough, map), Mismatches(a, b + df, la, enough, map));
        const bool tight = differ < enough;  // then df + differ bounds the distance, below the cutoff
        const std::int32_t bound = tight ? df + differ : std::min(limit, cutoff);
        if (bound <= df) {
            // Both ends differ once the affixes are gone, so differ > 0;
            // were it 0, df would be the distance.
            if (tight) return bound;
        } else {
            auto* diagonals =
                static_cast<std::int32_t*>(allocate(2 * DiagonalEntries(bound) * sizeof(std::int32_t)));
            if (diagonals == nullptr) return -1;
            std::int32_t floor = 0;
            // Under a tight bound the work is already bounded: the pace is not
            // consulted. Under the cutoff the band would stop where the
            // distance along the last diagonal reaches it, the sooner the
            // faster that distance grows: only a pace of twice the limit
            // makes it the cheaper.
            const std::int32_t giveUp =
                tight ? std::numeric_limits<std::int32_t>::max() : (bound == cutoff ? 2 * limit : limit);
            const std::int32_t d = DiagonalTransition(a, la, b, lb, bound, giveUp, map, diagonals, floor);
            if (d >= 0 && (d < bound || tight || bound == cutoff)) return d;
            // Past the limit the band starts at twice it; given up early, the
            // band starts as it would have (its first pass is cheap).
            if (d >= 0) kk = std::max(kk, 2 * std::int64_t{floor});
        }
    }

    // Ukkonen's doubling: a band for bound kk answers exactly when the
    // distance lies below kk; otherwise the distance is at least kk, and the
    // column where D on the last diagonal reached kk tells its pace: the
    // next bound is twice kk, or a quarter above what that pace gives for
    // the whole text when that is more. A band of blocks that would cover
    // half the table gives way to the whole table under the cutoff itself.
    // The first band fits one word when the lengths differ by less than 64.
    auto worthBanding = [df, la](std::int64_t k) noexcept {
        const auto bound = static_cast<std::int32_t>(k);
        return BandFitsWord(bound, df) || !BandCoversHalf(bound, df, la);
    };
    while (kk < cutoff && kk < lb && worthBanding(kk)) {
        std::int32_t columns = lb;
        const std::int32_t d = BoundedLong(a, la, b, lb, static_cast<std::int32_t>(kk), map, allocate, columns);
        if (d != kk) return d;  // below kk, or -1
        const std::int64_t pace = kk * lb / std::max(columns, 1);
        kk = std::max(2 * kk, pace + pace / 4);
    }
    std::int32_t columns = lb;
    return BoundedLong(a, la, b, lb, cutoff, map, allocate, columns);
}

}  // namespace lix::levenshtein
