// A plain reference for COMPGED, used by the tests and the fuzz targets: the
// procedure step by step in its plainest form, a full matrix whose cells are
// marked when written, so that reading an unwritten cell is reported (through
// readUnwritten). Both cutoff exits are the sound ones: the row-minimum exit
// looks at the last two rows (swap and single read row i - 2), and the answer
// for equal strings is capped by the cutoff.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "strings/compare/cost_table.h"

namespace reference {

using CostWords = std::array<std::int64_t, lix::cost::Words>;
// Only a cutoff below this value narrows the band by the minimum length cost and lets the band's
// edges move row by row.
inline constexpr std::int64_t CompgedNoCutoff = 4294967295;

namespace detail {
// Written into the cell just left of the band and into each newly opened right-edge cell.
// Neighbouring reads then find a written, large value instead of flagging an unwritten one.
inline constexpr std::int64_t CompgedSentinel = 4294967295;
}

// Trims trailing blanks and orients the strings so the first is the shorter, swapping the
// directional costs to match. It strips a shared prefix and suffix down to one byte each, filters,
// then fills a banded matrix with b down and a across. Skipped bytes cost MATCH each and are added
// back at every exit; readUnwritten is written only when the matrix is filled to the end.
inline std::int64_t compged(std::string s1, std::string s2, std::int64_t cutoff, bool ignoreCase, const CostWords& t,
                            const std::uint8_t* upper, const std::uint8_t* classes, bool* readUnwritten) {
    auto trim = [](std::string& s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
    };
    trim(s1);
    trim(s2);
    const bool exchanged = s1.size() > s2.size();
    std::string a = exchanged ? s2 : s1;
    std::string b = exchanged ? s1 : s2;
    std::int64_t INSERT = t[lix::cost::Insert], DELETE = t[lix::cost::Delete], REPLACE = t[lix::cost::Replace];
    std::int64_t FINSERT = t[lix::cost::FInsert], FDELETE = t[lix::cost::FDelete], FREPLACE = t[lix::cost::FReplace];
    std::int64_t APPEND = t[lix::cost::Append], TRUNCATE = t[lix::cost::Truncate];
    std::int64_t DOUBLE = t[lix::cost::Double], SINGLE = t[lix::cost::Single];
    const std::int64_t SWAP = t[lix::cost::Swap], MATCH = t[lix::cost::Match];
    std::int64_t BLANK = t[lix::cost::Blank], PUNCTUATION = t[lix::cost::Punctuation];
    if (exchanged) {
        std::swap(INSERT, DELETE);
        std::swap(FINSERT, FDELETE);
        std::swap(APPEND, TRUNCATE);
        std::swap(DOUBLE, SINGLE);
    }
    auto u8 = [](char c) { return static_cast<std::uint8_t>(c); };

    // Prefix.
    std::int64_t skipped = 0;
    // Prefix removal runs only when first-position costs are no cheaper than ordinary ones. k
    // stops at a's length, which never exceeds b's, so k equal to b's length means the strings are
    // equal and the answer is k·MATCH capped by the cutoff.
    if (FINSERT >= INSERT && FDELETE >= DELETE) {
        if (a.empty()) {
            if (b.empty()) return 0;
        } else {
            std::size_t k = 0;
            while (k < a.size() && (ignoreCase ? upper[u8(a[k])] == upper[u8(b[k])] : a[k] == b[k])) ++k;
            if (k == b.size()) return std::min(static_cast<std::int64_t>(k) * MATCH, cutoff);
            if (k >= 2) {
                // One matched byte is kept so the matrix still starts on a match: "abcx" and
                // "abcyz" give k = 3 and become "cx" and "cyz", with 2 skipped. The new first byte
                // is no longer the strings' first, so first-position costs become ordinary ones.
                a.erase(0, k - 1);
                b.erase(0, k - 1);
                skipped = static_cast<std::int64_t>(k) - 1;
                FINSERT = INSERT;
                FDELETE = DELETE;
                FREPLACE = REPLACE;
            }
        }
    } else if (b.empty()) {
        return 0;
    }
    // b's length before filtering and suffix removal; the band width starts from it.
    const std::int64_t lbAfterPrefix = static_cast<std::int64_t>(b.size());

    // Filtering.
    if (ignoreCase || BLANK == 0 || PUNCTUATION == 0) {
        auto filter = [&](const std::string& s) {
            std::string out;
            for (char ch : s) {
                const std::uint8_t cls = classes[u8(ch)];
                if (BLANK == 0 && (cls & 0x08) != 0) continue;
                if (PUNCTUATION == 0 && (cls & 0x10) != 0) continue;
                out.push_back(ignoreCase ? static_cast<char>(upper[u8(ch)]) : ch);
            }
            return out;
        };
        a = filter(a);
        b = filter(b);
    }
    // A blank or punctuation cost takes part in the recurrence only when it is neither 0, since
    // those bytes are already filtered out, nor NotSet.
    const bool blankOffered = BLANK != 0 && BLANK != lix::cost::NotSet;
    const bool punctuationOffered = PUNCTUATION != 0 && PUNCTUATION != lix::cost::NotSet;

    std::int64_t w = lbAfterPrefix;
    // Under a cutoff, at most cutoff / minLengthCost length changes can stay below it; for
    // example, cutoff 200 with minimum 50 allows 4. A length difference larger than w returns the
    // cutoff at once.
    if (cutoff < CompgedNoCutoff && t[lix::cost::minLengthCost] > 0) w = std::min(w, cutoff / t[lix::cost::minLengthCost]);
    std::int64_t La = static_cast<std::int64_t>(a.size()), Lb = static_cast<std::int64_t>(b.size());
    if (std::abs(La - Lb) > w) return cutoff;
    const std::int64_t laBeforeSuffix = La, lbBeforeSuffix = Lb;

    // Suffix.
    if (INSERT <= APPEND && DELETE <= TRUNCATE && La > 0) {
        std::int64_t tt = 0;
        while (tt < std::min(La, Lb) && a[La - 1 - tt] == b[Lb - 1 - tt]) ++tt;
        if (tt >= 2) {
            La -= tt - 1;
            Lb -= tt - 1;
            skipped += tt - 1;
        }
    }
    // Cost of every prefix and suffix byte removed. It is added to the row minimums at the early
    // exit and to the final result.
    const std::int64_t s = MATCH * skipped;

    // 1-based bytes and classes.
    auto A = [&](std::int64_t j) { return u8(a[j - 1]); };
    auto B = [&](std::int64_t i) { return u8(b[i - 1]); };
    auto isBlank = [&](std::uint8_t c) { return (classes[c] & 0x08) != 0; };
    auto isPunct = [&](std::uint8_t c) { return (classes[c] & 0x10) != 0; };

    // Rows follow b and columns follow a. get flags any read out of range or of a cell never set,
    // and returns 0 so the run can go on.
    std::vector<std::vector<std::int64_t>> D(Lb + 1, std::vector<std::int64_t>(La + 1));
    std::vector<std::vector<bool>> written(Lb + 1, std::vector<bool>(La + 1, false));
    bool badRead = false;
    auto get = [&](std::int64_t i, std::int64_t j) {
        if (i < 0 || j < 0 || i > Lb || j > La || !written[i][j]) {
            badRead = true;
            return std::int64_t{0};
        }
        return D[i][j];
    };
    auto set = [&](std::int64_t i, std::int64_t j, std::int64_t v) {
        D[i][j] = v;
        written[i][j] = true;
    };

    set(0, 0, 0);
    // hi is the band's right edge, w + 1 when the band is narrower than a; lo is its left edge.
    // Both move only under a cutoff.
    std::int64_t hi = w < La ? w + 1 : La;
    std::int64_t lo = 1;
    // Row 0 inserts a's bytes at the first-position insert cost, or at the blank or punctuation
    // cost when that is lower for the byte.
    for (std::int64_t j = 1; j <= hi; ++j) {
        std::int64_t add = FINSERT;
        if (blankOffered && isBlank(A(j))) add = std::min(add, BLANK);
        if (punctuationOffered && isPunct(A(j))) add = std::min(add, PUNCTUATION);
        set(0, j, get(0, j - 1) + add);
    }
    std::int64_t previousMin = D[0][0];
    for (std::int64_t j = 1; j <= hi; ++j) previousMin = std::min(previousMin, D[0][j]);

    for (std::int64_t i = 1; i <= Lb; ++i) {
        // Column 0 is filled while the band still reaches it. Once lo has moved, the cell at lo -
        // 1 gets the sentinel, so this row's insert read at column lo and the next row's diagonal
        // read find a written cell.
        if (lo == 1) {
            std::int64_t add = FDELETE;
            if (blankOffered && isBlank(B(i))) add = std::min(add, BLANK);
            if (punctuationOffered && isPunct(B(i))) add = std::min(add, PUNCTUATION);
            set(i, 0, get(i - 1, 0) + add);
        } else {
            set(i, lo - 1, detail::CompgedSentinel);
        }
        for (std::int64_t j = lo; j <= hi; ++j) {
            std::vector<std::int64_t> cand;
            // A replace in the first row or column uses the first-position cost.
            if (A(j) == B(i)) {
                cand.push_back(get(i - 1, j - 1) + MATCH);
            } else if (i == 1 || j == 1) {
                cand.push_back(get(i - 1, j - 1) + FREPLACE);
            } else {
                cand.push_back(get(i - 1, j - 1) + REPLACE);
            }
            cand.push_back(get(i, j - 1) + INSERT);
            cand.push_back(get(i - 1, j) + DELETE);
            // Append is offered only along row lbBeforeSuffix past that column, and truncate only
            // down column laBeforeSuffix past that row. Both use the lengths before suffix
            // removal.
            if (j > lbBeforeSuffix && i == lbBeforeSuffix) cand.push_back(get(i, j - 1) + APPEND);
            if (i > laBeforeSuffix && j == laBeforeSuffix) cand.push_back(get(i - 1, j) + TRUNCATE);
            if (blankOffered && isBlank(A(j))) {
                cand.push_back(get(i, j - 1) + BLANK);
                if (isBlank(B(i))) cand.push_back(get(i - 1, j - 1) + BLANK);
            }
            if (blankOffered && isBlank(B(i))) cand.push_back(get(i - 1, j) + BLANK);
            if (punctuationOffered && isPunct(A(j))) {
                cand.push_back(get(i, j - 1) + PUNCTUATION);
                if (isPunct(B(i))) cand.push_back(get(i - 1, j - 1) + PUNCTUATION);
            }
            if (punctuationOffered && isPunct(B(i))) cand.push_back(get(i - 1, j) + PUNCTUATION);
            // Swap reads two rows and two columns back, and single, which takes two equal bytes of
            // b against one of a, reads row i - 2. Double reads two columns back in row i - 1.
            if (i > 1 && j > 1 && A(j) == B(i - 1) && A(j - 1) == B(i))
                cand.push_back(get(i - 2, j - 2) + SWAP);
            if (i > 1 && A(j) == B(i) && B(i) == B(i - 1)) cand.push_back(get(i - 2, j - 1) + SINGLE);
            if (j > 1 && A(j) == B(i) && A(j) == A(j - 1)) cand.push_back(get(i - 1, j - 2) + DOUBLE);
            set(i, j, *std::min_element(cand.begin(), cand.end()));
        }
        // The row minimum includes the cell at lo - 1, which is column 0 or the sentinel. Because
        // swap and single reach row i - 2, the exit waits until both this row's and the previous
        // row's minimum, plus the skipped cost, reach the cutoff.
        std::int64_t rowMin = D[i][lo - 1];
        for (std::int64_t j = lo; j <= hi; ++j) rowMin = std::min(rowMin, D[i][j]);
        if (std::min(previousMin, rowMin) + s >= cutoff) return cutoff;
        previousMin = rowMin;
        if (cutoff < CompgedNoCutoff) {
            // With w = 3 and La = 10, hi starts at 4 and grows by one per row, and each new edge
            // cell is preset to the sentinel for the next row's delete read. lo first moves, to 2,
            // after row 5.
            if (i > w + 1) ++lo;
            if (hi < La) {
                ++hi;
                set(i, hi, detail::CompgedSentinel);
            }
        }
    }
    // Reached only when the full matrix is filled: the final cell plus the skipped cost, capped by
    // the cutoff.
    const std::int64_t last = get(Lb, La);
    if (readUnwritten != nullptr) *readUnwritten = badRead;
    return std::min(last + s, cutoff);
}

// The generalised edit distance by the textbook programme, for comparison:
// s1 across, s2 down, three rows kept from call to call, every operation of
// the cost table tried at every cell (classes from `classes`, exchanged
// costs when s1 is the longer, as COMPGED orients), no affixes, band or
// early exit, no trimming or folding.
class CompgedTextbook {
public:
    // Keeps a copy of the cost table and the class-table pointer; the three rows are reused by
    // every call.
    CompgedTextbook(const CostWords& t, const std::uint8_t* classes) : t_(t), classes_(classes) {}

    std::int64_t operator()(const std::string& s1, const std::string& s2) {
        using namespace lix::cost;
        const bool exchanged = s1.size() > s2.size();
        const std::string& sa = exchanged ? s2 : s1;
        const std::string& sb = exchanged ? s1 : s2;
        CostWords c = t_;
        if (exchanged) {
            std::swap(c[Insert], c[Delete]);
            std::swap(c[FInsert], c[FDelete]);
            std::swap(c[Append], c[Truncate]);
            std::swap(c[Double], c[Single]);
        }
        const bool blankOffered = c[Blank] != 0 && c[Blank] != lix::cost::NotSet;
        const bool punctOffered = c[Punctuation] != 0 && c[Punctuation] != lix::cost::NotSet;
        const auto* a = reinterpret_cast<const std::uint8_t*>(sa.data());
        const auto* b = reinterpret_cast<const std::uint8_t*>(sb.data());
        const std::size_t la = sa.size(), lb = sb.size();
        for (auto& r : rows_) r.assign(la + 1, 0);
        auto blank = [&](std::uint8_t x) { return blankOffered && (classes_[x] & 0x08) != 0; };
        auto punct = [&](std::uint8_t x) { return punctOffered && (classes_[x] & 0x10) != 0; };
        auto lengthCost = [&](std::uint8_t x, std::int64_t base) {
            if (blank(x)) base = std::min(base, c[Blank]);
            if (punct(x)) base = std::min(base, c[Punctuation]);
            return base;
        };
        std::vector<std::int64_t>& first = rows_[0];
        // Row 0 lives in the first of the three rows, reset to zeros above, so first[0] stays 0.
        for (std::size_t j = 1; j <= la; ++j) first[j] = first[j - 1] + lengthCost(a[j - 1], c[FInsert]);
        for (std::size_t i = 1; i <= lb; ++i) {
            // Rows rotate modulo 3: C is row i, P is row i - 1, and Q, at (i + 1) mod 3, is row i
            // - 2, which swap and single need. Q is read only when i > 1.
            std::vector<std::int64_t>& C = rows_[i % 3];
            const std::vector<std::int64_t>& P = rows_[(i - 1) % 3];
            const std::vector<std::int64_t>& Q = rows_[(i + 1) % 3];
            const std::uint8_t bi = b[i - 1];
            // Insert and delete go through lengthCost, so a lone blank or punctuation byte may
            // cost less. The combined blank or punctuation replace needs both bytes to be in that
            // class.
            C[0] = P[0] + lengthCost(bi, c[FDelete]);
            for (std::size_t j = 1; j <= la; ++j) {
                const std::uint8_t aj = a[j - 1];
                std::int64_t v = P[j - 1] + (aj == bi ? c[Match] : (i == 1 || j == 1 ? c[FReplace] : c[Replace]));
                v = std::min(v, C[j - 1] + lengthCost(aj, c[Insert]));
                v = std::min(v, P[j] + lengthCost(bi, c[Delete]));
                if (j > lb && i == lb) v = std::min(v, C[j - 1] + c[Append]);
                if (i > la && j == la) v = std::min(v, P[j] + c[Truncate]);
                if (blank(aj) && blank(bi)) v = std::min(v, P[j - 1] + c[Blank]);
                if (punct(aj) && punct(bi)) v = std::min(v, P[j - 1] + c[Punctuation]);
                if (i > 1 && j > 1 && aj == b[i - 2] && a[j - 2] == bi) v = std::min(v, Q[j - 2] + c[Swap]);
                if (i > 1 && aj == bi && bi == b[i - 2]) v = std::min(v, Q[j - 1] + c[Single]);
                if (j > 1 && aj == bi && aj == a[j - 2]) v = std::min(v, P[j - 2] + c[Double]);
                C[j] = v;
            }
        }
        // The last computed row sits at lb mod 3; with lb = 0 it is row 0.
        return rows_[lb % 3][la];
    }

private:
    CostWords t_;
    const std::uint8_t* classes_;
    std::vector<std::int64_t> rows_[3];
};

}  // namespace reference
