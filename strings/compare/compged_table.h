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
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
    std::int64_t laStar;  // lengths before the suffix step: the APPEND and TRUNCATE conditions
    std::int64_t lbStar;
    std::int64_t s;  // carried cost of the skipped matches
};

// A step's cost by the offered classes of its byte: index (class bits >> 3)
// 0 none, 1 blank, 2 punctuation, 3 both.
struct ClassCosts {
    std::int64_t v[4];
    static ClassCosts For(std::int64_t base, const Costs& c) noexcept {
        return {{base, std::min(base, c.blank), std::min(base, c.punctuation),
                 std::min({base, c.blank, c.punctuation})}};
    }
    std::int64_t operator()(std::uint8_t bits) const noexcept { return v[bits >> 3]; }
};

// Where the rows live. A narrow band keeps row i's columns i - w - 2 ..
// i + w + 1 (all it reads and writes) at indexes 0 .. 2w + 3; otherwise a
// row holds every column 0 .. la, and the class bits of every column are
// kept after the rows.
struct TableLayout {
    bool diagonal;
    std::int64_t width;  // cells of a row
    std::int64_t columns;  // bytes of column classes (0: none)

    static TableLayout For(const Problem& p) noexcept {
        const bool banded = p.cutoff < NoCutoff;
        if (banded && 2 * p.w + 4 < p.la + 1) return {true, 2 * p.w + 4, 0};
        return {false, p.la + 1, (p.la + 1 + 7) & ~std::int64_t{7}};
    }
    // Column j of row i is at index j - offset(i).
    std::int64_t offset(std::int64_t i, std::int64_t w) const noexcept { return diagonal ? i - w - 2 : 0; }
    std::size_t rowBytes() const noexcept { return 3 * static_cast<std::size_t>(width) * sizeof(std::int64_t); }
    std::size_t bytes() const noexcept { return rowBytes() + static_cast<std::size_t>(columns); }
};

// What the cells of row i share.
struct RowConstants {
    std::uint8_t bi;        // b_i
    std::uint8_t bPrev;     // b_(i-1), when i > 1
    std::uint8_t rowClass;  // offered class bits of b_i
    bool second;            // i > 1
    bool single;            // i > 1 and b_i = b_(i-1)
    std::int64_t down;      // least cost of a step down
    std::int64_t replace;   // REPLACE, or FREPLACE in row 1
};

// Cells lo .. hi of row i: C, P (row i - 1) and Q (row i - 2) indexed so
// that column j is at j - off in all three. `left` is the cell left of the
// band; `classOf(j)` the offered class bits of a_j, `right(j, bits)` the
// least cost of a step right into column j. Returns the least cell, the one
// left of the band included.
template <class ClassOf, class Right>
inline std::int64_t Row(const std::uint8_t* a, std::int64_t lo, std::int64_t hi, std::int64_t off,
                        const std::int64_t* P, const std::int64_t* Q, std::int64_t* C, std::int64_t left,
                        const RowConstants& r, const Costs& c, ClassOf classOf, Right right) noexcept {
    std::int64_t rowMin = left;
    std::int64_t j = lo;
    if (j == 1 && j <= hi) {
        // The first column: FREPLACE, and nothing two columns back.
        const std::int64_t x = 1 - off;
        const std::uint8_t aj = a[0];
        const std::uint8_t bits = classOf(1);
        const bool equal = aj == r.bi;
        std::int64_t v = P[x - 1] + (equal ? c.match : c.freplace);
        v = std::min(v, P[x] + r.down);
        if (const std::uint8_t both = bits & r.rowClass; both != 0) {
            if ((both & BlankClass) != 0) v = std::min(v, P[x - 1] + c.blank);
            if ((both & PunctuationClass) != 0) v = std::min(v, P[x - 1] + c.punctuation);
        }
        if (equal && r.single) v = std::min(v, Q[x - 1] + c.single);
        left = std::min(v, left + right(1, bits));
        C[x] = left;
        rowMin = std::min(rowMin, left);
        j = 2;
    }
    std::uint8_t aPrev = j >= 2 && j <= hi ? a[j - 2] : 0;
    for (; j <= hi; ++j) {
        const std::int64_t x = j - off;
        const std::uint8_t aj = a[j - 1];
        const std::uint8_t bits = classOf(j);
        const bool equal = aj == r.bi;
        std::int64_t v = P[x - 1] + (equal ? c.match : r.replace);
        v = std::min(v, P[x] + r.down);
        if (const std::uint8_t both = bits & r.rowClass; both != 0) {
            if ((both & BlankClass) != 0) v = std::min(v, P[x - 1] + c.blank);
            if ((both & PunctuationClass) != 0) v = std::min(v, P[x - 1] + c.punctuation);
        }
        if (equal) {
            if (r.single) v = std::min(v, Q[x - 1] + c.single);
            if (aPrev == aj) v = std::min(v, P[x - 2] + c.dbl);
        }
        if (r.second && aj == r.bPrev && aPrev == r.bi) v = std::min(v, Q[x - 2] + c.swap);
        aPrev = aj;
        left = std::min(v, left + right(j, bits));
        C[x] = left;
        rowMin = std::min(rowMin, left);
    }
    return rowMin;
}

// The result of the table (min(D[lb][la] + s, cutoff), or the cutoff when
// the work stops early). `rows` holds layout.bytes(); `columnClass`, when
// given, the offered class bits of a_j at index j (1 .. la).
inline std::int64_t Table(const Problem& p, const TableLayout& layout, std::int64_t* rows,
                          const std::uint8_t* columnClass) noexcept {
    const Costs& c = p.c;
    const std::uint8_t* a = p.a;
    const std::uint8_t* b = p.b;
    const std::int64_t la = p.la;
    const bool banded = p.cutoff < NoCutoff;
    const std::int64_t width = layout.width;
    const std::int64_t step = layout.diagonal ? 1 : 0;  // offset(i) - offset(i - 1)
    const ClassCosts right = ClassCosts::For(c.insert, c);
    const ClassCosts rightFirst = ClassCosts::For(c.finsert, c);
    const ClassCosts down = ClassCosts::For(c.del, c);
    const ClassCosts downFirst = ClassCosts::For(c.fdelete, c);
    auto classOfByte = [&](std::uint8_t x) noexcept -> std::uint8_t { return p.classes[x] & p.offered; };

    // Row 0.
    std::int64_t lo = 1;
    std::int64_t hi = p.w < la ? p.w + 1 : la;
    std::int64_t* C = rows;
    std::int64_t off = layout.offset(0, p.w);
    C[0 - off] = 0;
    std::int64_t previousMin = 0;
    for (std::int64_t j = 1; j <= hi; ++j) {
        C[j - off] = C[j - 1 - off] + rightFirst(classOfByte(a[j - 1]));
        previousMin = std::min(previousMin, C[j - off]);
    }

    for (std::int64_t i = 1; i <= p.lb; ++i) {
        // Rows i - 1 and i - 2 seen with row i's indexes.
        const std::int64_t* P = C + step;
        const std::int64_t* Q = rows + ((i + 1) % 3) * width + 2 * step;
        C = rows + (i % 3) * width;
        off = layout.offset(i, p.w);

        RowConstants r;
        r.bi = b[i - 1];
        r.bPrev = i > 1 ? b[i - 2] : 0;
        r.rowClass = classOfByte(r.bi);
        r.second = i > 1;
        r.single = r.second && r.bi == r.bPrev;
        r.down = down(r.rowClass);
        r.replace = i == 1 ? c.freplace : c.replace;

        const std::int64_t left = lo == 1 ? P[0 - off] + downFirst(r.rowClass) : Sentinel;
        C[lo - 1 - off] = left;
        std::int64_t rowMin;
        auto fill = [&](auto classOf) noexcept {
            if (i == p.lbStar) {
                // The last row of an unshortened b: APPEND after the whole of string 2.
                return Row(a, lo, hi, off, P, Q, C, left, r, c, classOf, [&](std::int64_t j, std::uint8_t bits) noexcept {
                    return j > p.lbStar ? std::min(right(bits), c.append) : right(bits);
                });
            }
            return Row(a, lo, hi, off, P, Q, C, left, r, c, classOf,
                       [&](std::int64_t, std::uint8_t bits) noexcept { return right(bits); });
        };
        if (columnClass != nullptr) {
            rowMin = fill([columnClass](std::int64_t j) noexcept { return columnClass[j]; });
        } else {
            rowMin = fill([&](std::int64_t j) noexcept { return classOfByte(a[j - 1]); });
        }
        // TRUNCATE: column La* of a row beyond La*. That column is the last
        // of a (a was not shortened), so no later cell of this row reads it.
        if (i > p.laStar && p.laStar >= lo && p.laStar <= hi) {
            const std::int64_t x = p.laStar - off;
            const std::int64_t v = std::min(C[x], P[x] + c.truncate);
            C[x] = v;
            rowMin = std::min(rowMin, v);
        }

        // No path through rows i - 1 and i can end below the cutoff.
        if (std::min(previousMin, rowMin) + p.s >= p.cutoff) return p.cutoff;
        previousMin = rowMin;

        if (banded) {
            if (i > p.w + 1) ++lo;
            if (hi < la) C[++hi - off] = Sentinel;
        }
    }
    return std::min(C[la - off] + p.s, p.cutoff);
}

}  // namespace lix::ged
