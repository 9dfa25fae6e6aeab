// The table of COMPGED: the rows of the generalised edit distance over two
// prepared strings, the band a cutoff allows, the row-minimum exit, and the
// layout of the storage the table needs.
//
// a gives the columns (j = 1 .. la), b the rows (i = 1 .. lb). Every cell is
// the least of the candidates that apply (match or replace from the
// diagonal, insert from the left, delete from above, append and truncate at
// the ends, blank and punctuation steps, swap, single, double); all sums
// are exact signed 64-bit arithmetic. With a cutoff, row i covers columns
// lo .. hi, a band of w either side of the diagonal; the cells just outside
// it hold the Sentinel and are read as they are. After each row the work
// stops when no cell of the last two rows (swap and single reach back two)
// can lead below the cutoff.
//
// Cells are 64-bit, or 32-bit when that is provably exact (NarrowExact):
// every value a path can reach then lies far below 2^27 in magnitude, so
// a candidate through a cell outside the band, or through an operation
// whose cost is at least Clamp32, can never be the least of a cell; such
// candidates become large 32-bit values that lose as they lose in 64 bits,
// and every cell holds the value it holds in 64 bits. The cells of a row
// are computed by a kernel: the portable one cell after cell, or a vector
// kernel (compged_vector.cpp) several cells at once, at the level allowed
// at run time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "strings/simd/level.h"

namespace lix::ged {

// No cutoff argument: the largest cutoff, meaning no limit.
inline constexpr std::int64_t NoCutoff = 4294967295;
// The value of the cells just outside the band.
inline constexpr std::int64_t Sentinel = 4294967295;

inline constexpr std::uint8_t BlankClass = 0x08;
inline constexpr std::uint8_t PunctuationClass = 0x10;

// The costs as the table uses them (after orientation and the prefix step).
struct Costs {
    std::int64_t insert, del, replace, finsert, fdelete, freplace, append, truncate, dbl, single,
        swap, blank, punctuation, match;
};

// Everything the table needs.
struct Problem {
    const std::uint8_t* a;
    std::int64_t la;
    const std::uint8_t* b;
    std::int64_t lb;
    const std::uint8_t* classes;  // the CharClassTable
    Costs c;
    std::uint8_t offered;  // class bits of BLANK and PUNCTUATION when offered
    std::int64_t w;        // band half-width
    std::int64_t cutoff;
    std::int64_t laBeforeSuffix;  // lengths before the suffix step: the APPEND and TRUNCATE conditions
    std::int64_t lbBeforeSuffix;
    std::int64_t s;  // carried cost of the skipped matches
};

// ------------------------------------------------------------- kernels

// How the cells of a row are computed: by the portable kernel, cell after
// cell with 64-bit or 32-bit cells, or by the vector kernel of a level
// (strings/simd/level.h), several 32-bit cells at once: 4 with SSE2, 8
// with AVX2, 16 with AVX-512 (which uses AVX-512F alone).

// The level of the kernel that runs at `level`: the widest at or below it.
inline simd::Level KernelLevel(simd::Level level) noexcept {
    return level == simd::Level::Ssse3 ? simd::Level::Sse2 : level;
}

// The cells a kernel computes at once.
int KernelLanes(simd::Level kernel) noexcept;

// ------------------------------------------------------------- 32-bit cells

// A candidate that does not apply, and the cells outside the band, in 32 bits.
inline constexpr std::int32_t Never32 = std::int32_t{1} << 30;
inline constexpr std::int32_t Sentinel32 = std::int32_t{1} << 30;
// Costs from here up take part as this value (they never win).
inline constexpr std::int64_t Clamp32 = std::int64_t{1} << 29;
// Every value a path reaches stays below this in magnitude.
inline constexpr std::int64_t Reach32 = std::int64_t{1} << 27;

// Whether 32-bit cells give exactly the 64-bit table for lengths up to la
// and lb: the costs every cell may take (match, replace, insert, delete and
// their first-byte forms) are small, the others small or at least Clamp32,
// and (la + lb + 4) times the largest small cost stays below Reach32.
inline bool NarrowExact(const Costs& c, std::uint8_t offered, std::int64_t la, std::int64_t lb) noexcept {
    std::int64_t largest = 0;
    for (const std::int64_t base : {c.insert, c.del, c.replace, c.finsert, c.fdelete, c.freplace, c.match}) {
        if (base <= -Reach32 || base >= Reach32) return false;
        largest = std::max(largest, std::abs(base));
    }
    const std::int64_t blank = (offered & BlankClass) != 0 ? c.blank : Clamp32;
    const std::int64_t punctuation = (offered & PunctuationClass) != 0 ? c.punctuation : Clamp32;
    for (const std::int64_t other : {c.append, c.truncate, c.dbl, c.single, c.swap, blank, punctuation}) {
        if (other >= Clamp32) continue;
        if (other <= -Reach32 || other >= Reach32) return false;
        largest = std::max(largest, std::abs(other));
    }
    return (la + lb + 4) * largest < Reach32;
}

// The costs in a cell type: 64-bit as they are, 32-bit with the costs from
// Clamp32 up at Clamp32.
template <class Cell>
struct CellCosts {
    Cell insert, del, replace, finsert, fdelete, freplace, append, truncate, dbl, single, swap, blank,
        punctuation, match;

    static CellCosts From(const Costs& c) noexcept {
        auto cell = [](std::int64_t v) noexcept { return static_cast<Cell>(sizeof(Cell) == 8 ? v : std::min(v, Clamp32)); };
        return {cell(c.insert), cell(c.del),         cell(c.replace), cell(c.finsert), cell(c.fdelete),
                cell(c.freplace), cell(c.append),    cell(c.truncate), cell(c.dbl),    cell(c.single),
                cell(c.swap),   cell(c.blank),       cell(c.punctuation), cell(c.match)};
    }
};

template <class Cell>
inline constexpr Cell SentinelOf = sizeof(Cell) == 8 ? static_cast<Cell>(Sentinel) : static_cast<Cell>(Sentinel32);

// A step's cost by the offered classes of its byte: index (class bits >> 3)
// 0 none, 1 blank, 2 punctuation, 3 both.
template <class Cell>
struct ClassCosts {
    Cell v[4];
    static ClassCosts For(Cell base, const CellCosts<Cell>& c) noexcept {
        return {{base, std::min(base, c.blank), std::min(base, c.punctuation),
                 std::min({base, c.blank, c.punctuation})}};
    }
    Cell operator()(std::uint8_t bits) const noexcept { return v[bits >> 3]; }
};

// ------------------------------------------------------------- storage

// Where the rows and the per-column data live. A narrow band keeps row i's
// columns i - w - 2 .. i + w + 1 (all it reads and writes) at indexes 0 ..
// 2w + 3, and the per-column data of the band's columns in rings; otherwise
// a row holds every column 0 .. la, and the per-column data every column.
// Per column: the offered class bits of a_j and, for the vector kernels,
// the sum of the steps right up to column j.
struct TableLayout {
    simd::Level kernel;  // the level of the kernel: KernelLevel() of a level that runs here
    bool narrow;         // 32-bit cells
    bool diagonal;
    std::int64_t width;  // cells of a row
    std::int64_t mask;   // column j's data at j & mask (all ones without rings)
    std::int64_t ring;   // ring capacity; each entry is kept twice, at r and r + ring
    std::int64_t columnEntries;
    bool sums;

    static TableLayout For(const Problem& p, simd::Level kernel, bool narrow) noexcept {
        TableLayout t{};
        t.kernel = kernel;
        t.narrow = narrow;
        t.sums = kernel != simd::Level::Portable;
        const bool banded = p.cutoff < NoCutoff;
        t.diagonal = banded && 2 * p.w + 4 < p.la + 1;
        if (t.diagonal) {
            t.width = 2 * p.w + 4;
            std::int64_t ring = 16;
            while (ring < 2 * p.w + 8 + 16) ring *= 2;
            t.ring = ring;
            t.mask = ring - 1;
            t.columnEntries = 2 * ring;
        } else {
            t.width = p.la + 1;
            t.ring = 0;
            t.mask = ~std::int64_t{0};
            t.columnEntries = p.la + 1;
        }
        return t;
    }
    // Column j of row i is at index j - offset(i).
    std::int64_t offset(std::int64_t i, std::int64_t w) const noexcept { return diagonal ? i - w - 2 : 0; }
    static std::size_t Rounded(std::size_t n) noexcept { return (n + 15) & ~std::size_t{15}; }
    std::size_t rowBytes() const noexcept {
        return Rounded(3 * static_cast<std::size_t>(width) * (narrow ? 4 : 8));
    }
    std::size_t classBytes() const noexcept { return Rounded(static_cast<std::size_t>(columnEntries)); }
    std::size_t sumBytes() const noexcept {
        return sums ? Rounded(static_cast<std::size_t>(columnEntries) * 4) : 0;
    }
    std::size_t bytes() const noexcept { return rowBytes() + classBytes() + sumBytes(); }
};

// The per-column data as the kernels read it.
struct Columns {
    std::uint8_t* classOf;  // class bits of a_j at j & mask
    std::int32_t* sum;      // steps right summed up to column j, at j & mask (vector kernels)
    std::int64_t mask;
};

// ------------------------------------------------------------- one row

// What the cells of row i share.
template <class Cell>
struct RowConstants {
    std::uint8_t bi;        // b_i
    std::uint8_t bPrev;     // b_(i-1), when i > 1
    std::uint8_t rowClass;  // offered class bits of b_i
    bool second;            // i > 1
    bool single;            // i > 1 and b_i = b_(i-1)
    bool appendRow;         // i = Lb*: APPEND after the whole of string 2
    Cell down;              // least cost of a step down
    Cell replace;           // REPLACE, or FREPLACE in row 1
};

// Cells from .. hi of a row, one after the other: C, P (row i - 1) and Q
// (row i - 2) indexed so that column j is at j - off in all three. `left`
// is the cell left of column `from`. Returns the least of them and `rowMin`.
// Append: the row is Lb*, where a step right beyond column Lb* may APPEND.
template <class Cell, bool Append = false>
inline Cell CellsOneByOne(const std::uint8_t* a, std::int64_t from, std::int64_t hi, std::int64_t off,
                          const Cell* P, const Cell* Q, Cell* C, Cell left, Cell rowMin,
                          const RowConstants<Cell>& r, const CellCosts<Cell>& c, const ClassCosts<Cell>& right,
                          const Columns& col, std::int64_t lbBeforeSuffix) noexcept {
    std::int64_t j = from;
    if (j == 1 && j <= hi) {
        // The first column: FREPLACE, and nothing two columns back.
        const std::int64_t x = 1 - off;
        const std::uint8_t aj = a[0];
        const std::uint8_t bits = col.classOf[1 & col.mask];
        const bool equal = aj == r.bi;
        Cell v = P[x - 1] + (equal ? c.match : c.freplace);
        v = std::min<Cell>(v, P[x] + r.down);
        if (const std::uint8_t both = bits & r.rowClass; both != 0) {
            if ((both & BlankClass) != 0) v = std::min<Cell>(v, P[x - 1] + c.blank);
            if ((both & PunctuationClass) != 0) v = std::min<Cell>(v, P[x - 1] + c.punctuation);
        }
        if (equal && r.single) v = std::min<Cell>(v, Q[x - 1] + c.single);
        Cell step = right(bits);
        if (Append && 1 > lbBeforeSuffix) step = std::min(step, c.append);
        left = std::min<Cell>(v, left + step);
        C[x] = left;
        rowMin = std::min(rowMin, left);
        j = 2;
    }
    std::uint8_t aPrev = j >= 2 && j <= hi ? a[j - 2] : 0;
    for (; j <= hi; ++j) {
        const std::int64_t x = j - off;
        const std::uint8_t aj = a[j - 1];
        const std::uint8_t bits = col.classOf[j & col.mask];
        const bool equal = aj == r.bi;
        Cell v = P[x - 1] + (equal ? c.match : r.replace);
        v = std::min<Cell>(v, P[x] + r.down);
        if (const std::uint8_t both = bits & r.rowClass; both != 0) {
            if ((both & BlankClass) != 0) v = std::min<Cell>(v, P[x - 1] + c.blank);
            if ((both & PunctuationClass) != 0) v = std::min<Cell>(v, P[x - 1] + c.punctuation);
        }
        if (equal) {
            if (r.single) v = std::min<Cell>(v, Q[x - 1] + c.single);
            if (aPrev == aj) v = std::min<Cell>(v, P[x - 2] + c.dbl);
        }
        if (r.second && aj == r.bPrev && aPrev == r.bi) v = std::min<Cell>(v, Q[x - 2] + c.swap);
        aPrev = aj;
        Cell step = right(bits);
        if (Append && j > lbBeforeSuffix) step = std::min(step, c.append);
        left = std::min<Cell>(v, left + step);
        C[x] = left;
        rowMin = std::min(rowMin, left);
    }
    return rowMin;
}

// Everything a row kernel gets.
template <class Cell>
struct RowWork {
    const std::uint8_t* a;
    std::int64_t lo, hi, off;
    const Cell* P;
    const Cell* Q;
    Cell* C;
    Cell left;  // the cell left of the band, already stored
    const RowConstants<Cell>* r;
    const CellCosts<Cell>* c;
    const ClassCosts<Cell>* right;
    Columns col;
    std::int64_t lbBeforeSuffix;
};

// The portable row kernel. Returns the least cell, the one left of the band
// included.
struct PortableRow {
    template <class Cell>
    Cell operator()(const RowWork<Cell>& w) const noexcept {
        if (w.r->appendRow) {
            return CellsOneByOne<Cell, true>(w.a, w.lo, w.hi, w.off, w.P, w.Q, w.C, w.left, w.left, *w.r, *w.c,
                                             *w.right, w.col, w.lbBeforeSuffix);
        }
        return CellsOneByOne<Cell, false>(w.a, w.lo, w.hi, w.off, w.P, w.Q, w.C, w.left, w.left, *w.r, *w.c,
                                          *w.right, w.col, w.lbBeforeSuffix);
    }
};

// ------------------------------------------------------------- the table

// The result of the table (min(D[lb][la] + s, cutoff), or the cutoff when
// the work stops early), the cells of each row computed by rowKernel.
// `storage` holds layout.bytes().
template <class Cell, class RowKernel>
inline std::int64_t Table(const Problem& p, const TableLayout& layout, void* storage,
                          RowKernel rowKernel) noexcept {
    const CellCosts<Cell> c = CellCosts<Cell>::From(p.c);
    const std::uint8_t* a = p.a;
    const std::uint8_t* b = p.b;
    const std::int64_t la = p.la;
    const bool banded = p.cutoff < NoCutoff;
    const std::int64_t width = layout.width;
    const std::int64_t step = layout.diagonal ? 1 : 0;  // offset(i) - offset(i - 1)
    const ClassCosts<Cell> right = ClassCosts<Cell>::For(c.insert, c);
    const ClassCosts<Cell> rightFirst = ClassCosts<Cell>::For(c.finsert, c);
    const ClassCosts<Cell> down = ClassCosts<Cell>::For(c.del, c);
    const ClassCosts<Cell> downFirst = ClassCosts<Cell>::For(c.fdelete, c);
    auto* bytes = static_cast<std::uint8_t*>(storage);
    Cell* rows = reinterpret_cast<Cell*>(bytes);
    Columns col{bytes + layout.rowBytes(),
                layout.sums ? reinterpret_cast<std::int32_t*>(bytes + layout.rowBytes() + layout.classBytes()) : nullptr,
                layout.mask};
    constexpr Cell Outside = SentinelOf<Cell>;

    // Column j comes into the band: its class bits and the sum of the steps
    // right up to it (kept twice in a ring, so that a run of columns can be
    // read without wrapping).
    std::int32_t sum = 0;
    auto enter = [&](std::int64_t j) noexcept {
        const std::uint8_t bits = p.classes[a[j - 1]] & p.offered;
        const std::int64_t at = j & col.mask;
        col.classOf[at] = bits;
        if (layout.ring != 0) col.classOf[at + layout.ring] = bits;
        if (col.sum != nullptr) {
            sum += static_cast<std::int32_t>(right(bits));
            col.sum[at] = sum;
            if (layout.ring != 0) col.sum[at + layout.ring] = sum;
        }
    };
    if (col.sum != nullptr) {
        col.sum[0] = 0;
        if (layout.ring != 0) col.sum[layout.ring] = 0;
    }

    // Row 0.
    std::int64_t lo = 1;
    std::int64_t hi = p.w < la ? p.w + 1 : la;
    Cell* C = rows;
    std::int64_t off = layout.offset(0, p.w);
    C[0 - off] = 0;
    std::int64_t previousMin = 0;
    for (std::int64_t j = 1; j <= hi; ++j) {
        enter(j);
        C[j - off] = C[j - 1 - off] + rightFirst(col.classOf[j & col.mask]);
        previousMin = std::min<std::int64_t>(previousMin, C[j - off]);
    }

    for (std::int64_t i = 1; i <= p.lb; ++i) {
        // Rows i - 1 and i - 2 seen with row i's indexes.
        const Cell* P = C + step;
        const Cell* Q = rows + ((i + 1) % 3) * width + 2 * step;
        C = rows + (i % 3) * width;
        off = layout.offset(i, p.w);

        RowConstants<Cell> r;
        r.bi = b[i - 1];
        r.bPrev = i > 1 ? b[i - 2] : 0;
        r.rowClass = p.classes[r.bi] & p.offered;
        r.second = i > 1;
        r.single = r.second && r.bi == r.bPrev;
        r.appendRow = i == p.lbBeforeSuffix;
        r.down = down(r.rowClass);
        r.replace = i == 1 ? c.freplace : c.replace;

        const Cell left = lo == 1 ? static_cast<Cell>(P[0 - off] + downFirst(r.rowClass)) : Outside;
        C[lo - 1 - off] = left;
        const RowWork<Cell> work{a, lo, hi, off, P, Q, C, left, &r, &c, &right, col, p.lbBeforeSuffix};
        std::int64_t rowMin = r.appendRow ? PortableRow{}(work) : rowKernel(work);
        // TRUNCATE: column La* of a row beyond La*. That column is the last
        // of a (a was not shortened), so no later cell of this row reads it.
        if (i > p.laBeforeSuffix && p.laBeforeSuffix >= lo && p.laBeforeSuffix <= hi) {
            const std::int64_t x = p.laBeforeSuffix - off;
            const Cell v = std::min<Cell>(C[x], P[x] + c.truncate);
            C[x] = v;
            rowMin = std::min<std::int64_t>(rowMin, v);
        }

        // No path through rows i - 1 and i can end below the cutoff.
        if (std::min(previousMin, rowMin) + p.s >= p.cutoff) return p.cutoff;
        previousMin = rowMin;

        if (banded) {
            if (i > p.w + 1) ++lo;
            if (hi < la) {
                C[++hi - off] = Outside;
                enter(hi);
            }
        }
    }
    return std::min(static_cast<std::int64_t>(C[la - off]) + p.s, p.cutoff);
}

// The table by the vector kernel of layout.kernel with 32-bit cells
// (compged_vector.cpp); the kernel must run here and the cells be exact.
std::int64_t VectorTable(const Problem& p, const TableLayout& layout, void* storage) noexcept;

// The table by the kernel the layout names.
inline std::int64_t RunTable(const Problem& p, const TableLayout& layout, void* storage) noexcept {
    if (layout.kernel != simd::Level::Portable) return VectorTable(p, layout, storage);
    if (layout.narrow) return Table<std::int32_t>(p, layout, storage, PortableRow{});
    return Table<std::int64_t>(p, layout, storage, PortableRow{});
}

// The layout for p at a level that runs here: its vector kernel when 32-bit
// cells are exact, else the portable one.
inline TableLayout LayoutFor(const Problem& p, simd::Level level) noexcept {
    const bool narrow = NarrowExact(p.c, p.offered, p.la, p.lb);
    return TableLayout::For(p, narrow ? KernelLevel(level) : simd::Level::Portable, narrow);
}

// Rows shorter than this gain less from lanes than setting them up costs.
inline constexpr std::int64_t ShortRow = 32;

// The layout for p at the level allowed now (asked only for rows long
// enough to take a vector kernel).
inline TableLayout LayoutFor(const Problem& p) noexcept {
    return LayoutFor(p, p.la < ShortRow ? simd::Level::Portable : simd::AllowedLevel());
}

}  // namespace lix::ged
