// COMPGED: the generalised edit distance of two strings, the least total
// cost of edit operations that build string 1 from string 2, under the
// session's CostTable (or the DefaultCostTable while the session has none).
//
// The string with fewer bytes gives the columns (a), the other the rows (b).
// Before the table: a common prefix (all but its last byte) and, when
// appending and truncating cost no less than inserting and deleting, a
// common suffix (all but its first byte) are skipped, their matches carried
// as the cost s; blanks and punctuation may be dropped and case folded.
// The table keeps three rows (swap and single read row i - 2). With a
// cutoff, a band of w columns either side of the diagonal (w = cutoff /
// minLengthCost) is computed; cells beside it hold a sentinel, and the work
// stops once no cell of the last two rows can lead below the cutoff.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "host/arguments.h"
#include "host/host.h"
#include "host/session_context.h"
#include "module/session_context.h"
#include "strings/common/trimmed_length.h"
#include "strings/compare/compare.h"
#include "strings/compare/cost_table.h"
#include "strings/compare/edit_arguments.h"
#include "strings/compare/levenshtein.h"

namespace lix {

namespace {

// No cutoff argument: the largest cutoff, meaning no limit.
constexpr std::int64_t NoCutoff = cost::NotSet;
// The value of cells just outside the band.
constexpr std::int64_t Sentinel = cost::NotSet;

constexpr std::uint8_t BlankClass = CharClass::Blank;
constexpr std::uint8_t PunctuationClass = CharClass::Punctuation;

// The costs as the table uses them: with a being string 2, the operations
// that act on one string only trade places.
struct Costs {
    std::int64_t insert, del, replace, finsert, fdelete, freplace, append, truncate, dbl, single,
        swap, blank, punctuation, match;
};

Costs Oriented(const std::int64_t* t, bool exchanged) noexcept {
    using namespace cost;
    Costs c{t[Insert], t[Delete], t[Replace], t[FInsert], t[FDelete], t[FReplace],
            t[Append], t[Truncate], t[Double], t[Single], t[Swap], t[Blank],
            t[Punctuation], t[Match]};
    if (exchanged) {
        std::swap(c.insert, c.del);
        std::swap(c.finsert, c.fdelete);
        std::swap(c.append, c.truncate);
        std::swap(c.dbl, c.single);
    }
    return c;
}

// One side of the table.
struct Side {
    const std::uint8_t* data;
    std::int64_t length;
    std::uint8_t* nameBuffer;  // 32 bytes of the argument's own working string
};

// Copies s into `into`, dropping the classes in `drop` and folding case when
// `upper` is given. Copying in place is safe: the copy never overtakes the source.
std::int64_t Filter(const Side& s, std::uint8_t* into, std::uint8_t drop, const std::uint8_t* upper,
                    const std::uint8_t* classes) noexcept {
    std::int64_t n = 0;
    for (std::int64_t k = 0; k < s.length; ++k) {
        const std::uint8_t c = s.data[k];
        if ((classes[c] & drop) != 0) continue;
        into[n++] = upper != nullptr ? upper[c] : c;
    }
    return n;
}

// Everything the table needs besides the two strings.
struct TableInput {
    Costs c;
    std::int64_t w;       // band half-width
    std::int64_t laStar;  // lengths before the suffix step: the APPEND and TRUNCATE conditions
    std::int64_t lbStar;
    std::int64_t s;       // carried cost of the skipped matches
    std::int64_t cutoff;
    std::uint8_t offered;  // class bits of BLANK and PUNCTUATION when offered
};

// Working storage of the table: three rows of la + 1 cells, then per column
// the cost of a step right and the offered class bits of a_j.
struct TableStorage {
    std::int64_t* rows;
    std::int64_t* right;
    std::uint8_t* classOf;
};

inline std::int64_t ClassCost(std::uint8_t bits, const Costs& c, std::int64_t base) noexcept {
    if ((bits & BlankClass) != 0) base = std::min(base, c.blank);
    if ((bits & PunctuationClass) != 0) base = std::min(base, c.punctuation);
    return base;
}

// What the cells of row i share.
struct RowConstants {
    std::uint8_t bi;        // b_i
    std::uint8_t bPrev;     // b_(i-1)
    std::uint8_t rowClass;  // offered class bits of b_i
    bool single;            // i > 1 and b_i = b_(i-1)
    bool second;            // i > 1
    std::int64_t down;      // least cost of a step down
    std::int64_t replace;   // REPLACE, or FREPLACE in row 1
};

// The least of the candidates for cell j of row i that read rows P (i - 1)
// and Q (i - 2); the steps from the cell to the left are added by the caller,
// last, so that the chain from cell to cell stays one addition and one
// minimum long. Every candidate that applies is taken, whatever the sign of
// its cost. In the first column there is no byte a_(j-1) and the
// replacement is FREPLACE.
template <bool FirstColumn>
inline std::int64_t FromAbove(std::int64_t j, const std::uint8_t* a, const std::int64_t* P,
                              const std::int64_t* Q, const std::uint8_t* classOf,
                              const RowConstants& r, const Costs& c) noexcept {
    const std::uint8_t aj = a[j - 1];
    const bool equal = aj == r.bi;
    std::int64_t v = P[j - 1] + (equal ? c.match : (FirstColumn ? c.freplace : r.replace));
    v = std::min(v, P[j] + r.down);
    if (const std::uint8_t both = classOf[j] & r.rowClass; both != 0) {
        if ((both & BlankClass) != 0) v = std::min(v, P[j - 1] + c.blank);
        if ((both & PunctuationClass) != 0) v = std::min(v, P[j - 1] + c.punctuation);
    }
    if (equal) {
        if (r.single) v = std::min(v, Q[j - 1] + c.single);
        if (!FirstColumn && a[j - 2] == aj) v = std::min(v, P[j - 2] + c.dbl);
    }
    if (!FirstColumn && r.second && aj == r.bPrev && a[j - 2] == r.bi) {
        v = std::min(v, Q[j - 2] + c.swap);
    }
    return v;
}

// Cells lo..hi of row i; `step(j)` is the least cost of a step right into
// column j. Returns the least cell, the one left of the band included.
template <class Step>
inline std::int64_t FillRow(std::int64_t lo, std::int64_t hi, const std::uint8_t* a,
                            const std::int64_t* P, const std::int64_t* Q, std::int64_t* C,
                            const std::uint8_t* classOf, const RowConstants& r, const Costs& c,
                            Step step) noexcept {
    std::int64_t left = C[lo - 1];
    std::int64_t rowMin = left;
    std::int64_t j = lo;
    if (j == 1 && j <= hi) {
        left = std::min(FromAbove<true>(1, a, P, Q, classOf, r, c), left + step(1));
        C[1] = left;
        rowMin = std::min(rowMin, left);
        j = 2;
    }
    for (; j <= hi; ++j) {
        left = std::min(FromAbove<false>(j, a, P, Q, classOf, r, c), left + step(j));
        C[j] = left;
        rowMin = std::min(rowMin, left);
    }
    return rowMin;
}

// The table over a (columns, la) and b (rows, lb); returns the result.
std::int64_t Table(const std::uint8_t* a, std::int64_t la, const std::uint8_t* b, std::int64_t lb,
                   const TableInput& in, const TableStorage& st,
                   const std::uint8_t* classes) noexcept {
    const Costs& c = in.c;
    const bool banded = in.cutoff < NoCutoff;
    const std::int64_t width = la + 1;
    std::int64_t* right = st.right;
    std::uint8_t* classOf = st.classOf;
    for (std::int64_t j = 1; j <= la; ++j) {
        classOf[j] = classes[a[j - 1]] & in.offered;
        right[j] = ClassCost(classOf[j], c, c.insert);
    }

    // Row 0.
    std::int64_t lo = 1;
    std::int64_t hi = in.w < la ? in.w + 1 : la;
    std::int64_t* row0 = st.rows;
    row0[0] = 0;
    std::int64_t previousMin = 0;
    for (std::int64_t j = 1; j <= hi; ++j) {
        row0[j] = row0[j - 1] + ClassCost(classOf[j], c, c.finsert);
        previousMin = std::min(previousMin, row0[j]);
    }

    std::int64_t* C = row0;
    for (std::int64_t i = 1; i <= lb; ++i) {
        std::int64_t* P = C;
        C = st.rows + (i % 3) * width;
        const std::int64_t* Q = st.rows + ((i + 1) % 3) * width;  // row i - 2 when i > 1

        RowConstants r;
        r.bi = b[i - 1];
        r.bPrev = i > 1 ? b[i - 2] : 0;
        r.rowClass = classes[r.bi] & in.offered;
        r.second = i > 1;
        r.single = i > 1 && r.bi == r.bPrev;
        r.down = ClassCost(r.rowClass, c, c.del);
        r.replace = i == 1 ? c.freplace : c.replace;

        if (lo == 1) {
            C[0] = P[0] + ClassCost(r.rowClass, c, c.fdelete);
        } else {
            C[lo - 1] = Sentinel;
        }
        std::int64_t rowMin;
        if (i == in.lbStar) {
            // The last row of an unshortened b: APPEND after the whole of string 2.
            rowMin = FillRow(lo, hi, a, P, Q, C, classOf, r, c, [&](std::int64_t j) noexcept {
                return j > in.lbStar ? std::min(right[j], c.append) : right[j];
            });
        } else {
            rowMin = FillRow(lo, hi, a, P, Q, C, classOf, r, c,
                             [right](std::int64_t j) noexcept { return right[j]; });
        }
        // TRUNCATE: column La* of a row beyond La*. That column is the last
        // of a (a was not shortened), so no later cell of this row reads it.
        if (i > in.laStar && in.laStar >= lo && in.laStar <= hi) {
            const std::int64_t v = std::min(C[in.laStar], P[in.laStar] + c.truncate);
            C[in.laStar] = v;
            rowMin = std::min(rowMin, v);
        }

        // No path through rows i - 1 and i can end below the cutoff.
        if (std::min(previousMin, rowMin) + in.s >= in.cutoff) return in.cutoff;
        previousMin = rowMin;

        if (banded) {
            if (i > in.w + 1) ++lo;
            if (hi < la) C[++hi] = Sentinel;
        }
    }
    return std::min(C[la] + in.s, in.cutoff);
}

}  // namespace

std::uint32_t COMPGED(ArgumentBlock* block, double* result) noexcept {
    const Arguments args(block);
    EditString strings[2];
    ReadEditStrings(args, strings);
    EditOptions options;
    if (const std::uint32_t status = ScanEditArguments(args, strings, NoCutoff, "COMPGED", options);
        status != StatusOk) {
        return status;
    }
    const std::int64_t cutoff = options.cutoff;

    const SessionContext* session = sessionContext(args.context());
    const std::int64_t* table =
        session->costTable != nullptr ? session->costTable : DefaultCostTable.word;
    if (table[cost::minLengthCost] == cost::NotSet) return StatusMissingResult;

    for (EditString& s : strings) s.length = TrimmedLength(s.data, s.length);

    // Orientation: a is the string with fewer bytes.
    const bool exchanged = strings[0].length > strings[1].length;
    EditString& sa = strings[exchanged ? 1 : 0];
    EditString& sb = strings[exchanged ? 0 : 1];
    Side a{sa.data, sa.length, sa.nameBuffer};
    Side b{sb.data, sb.length, sb.nameBuffer};
    Costs c = Oriented(table, exchanged);
    const std::uint8_t* upper = host::uppercaseMap();
    const std::uint8_t* classes = host::charClassTable();

    // Prefix: all but the last of the common leading bytes are matches.
    std::int64_t skipped = 0;
    if (c.finsert >= c.insert && c.fdelete >= c.del) {
        if (a.length == 0) {
            if (b.length == 0) {
                *result = 0;
                return StatusOk;
            }
        } else {
            const auto la = static_cast<std::int32_t>(a.length);
            const std::int64_t k =
                options.ignoreCase
                    ? levenshtein::CommonPrefix(a.data, b.data, la, levenshtein::Folded{upper})
                    : levenshtein::CommonPrefix(a.data, b.data, la, levenshtein::Identity{});
            if (k == b.length) {
                // Equal strings. The cutoff caps this answer like every other.
                *result = static_cast<double>(std::min(k * c.match, cutoff));
                return StatusOk;
            }
            if (k >= 2) {
                skipped = k - 1;
                a.data += skipped;
                b.data += skipped;
                a.length -= skipped;
                b.length -= skipped;
                c.finsert = c.insert;
                c.fdelete = c.del;
                c.freplace = c.replace;
            }
        }
    } else if (b.length == 0) {
        *result = 0;
        return StatusOk;
    }

    // Working storage: the rows, the per-column costs and, for long strings,
    // the filtered copies.
    const bool filtering = options.ignoreCase || c.blank == 0 || c.punctuation == 0;
    const auto cells = static_cast<std::uint64_t>(a.length + 1);
    const std::uint64_t rowBytes = 4 * cells * sizeof(std::int64_t);
    const std::uint64_t classBytes = (cells + 7) & ~std::uint64_t{7};
    const auto copyBytes = [filtering](std::int64_t n) -> std::uint64_t {
        return filtering && n > NameBufferBytes ? (static_cast<std::uint64_t>(n) + 7) & ~7ull : 0;
    };
    host::Scratch scratch;
    auto* storage = static_cast<std::uint8_t*>(
        scratch.allocate(rowBytes + classBytes + copyBytes(a.length) + copyBytes(b.length)));
    if (storage == nullptr) return StatusNoMemory;
    TableStorage st{reinterpret_cast<std::int64_t*>(storage),
                    reinterpret_cast<std::int64_t*>(storage) + 3 * cells, storage + rowBytes};

    const std::int64_t lbAfterPrefix = b.length;
    if (filtering) {
        std::uint8_t drop = 0;
        if (c.blank == 0) drop |= BlankClass;
        if (c.punctuation == 0) drop |= PunctuationClass;
        const std::uint8_t* fold = options.ignoreCase ? upper : nullptr;
        std::uint8_t* copies = storage + rowBytes + classBytes;
        std::uint8_t* intoA = a.length > NameBufferBytes ? copies : a.nameBuffer;
        std::uint8_t* intoB = b.length > NameBufferBytes ? copies + copyBytes(a.length) : b.nameBuffer;
        a.length = Filter(a, intoA, drop, fold, classes);
        a.data = intoA;
        b.length = Filter(b, intoB, drop, fold, classes);
        b.data = intoB;
    }

    TableInput in;
    in.c = c;
    in.cutoff = cutoff;
    in.offered = 0;
    if (c.blank != 0 && c.blank != cost::NotSet) in.offered |= BlankClass;
    if (c.punctuation != 0 && c.punctuation != cost::NotSet) in.offered |= PunctuationClass;

    // Band half-width, and the length test it allows.
    in.w = lbAfterPrefix;
    const std::int64_t minLengthCost = table[cost::minLengthCost];
    if (cutoff < NoCutoff && minLengthCost > 0) in.w = std::min(in.w, cutoff / minLengthCost);
    if (std::abs(a.length - b.length) > in.w) {
        *result = static_cast<double>(cutoff);
        return StatusOk;
    }
    in.laStar = a.length;
    in.lbStar = b.length;

    // Suffix: all but the first of the common trailing bytes are matches.
    if (c.insert <= c.append && c.del <= c.truncate && a.length > 0) {
        const std::int64_t t = levenshtein::CommonSuffix(
            a.data, static_cast<std::int32_t>(a.length), b.data,
            static_cast<std::int32_t>(b.length), levenshtein::Identity{});
        if (t >= 2) {
            a.length -= t - 1;
            b.length -= t - 1;
            skipped += t - 1;
        }
    }
    in.s = c.match * skipped;

    *result = static_cast<double>(Table(a.data, a.length, b.data, b.length, in, st, classes));
    return StatusOk;
}

}  // namespace lix
