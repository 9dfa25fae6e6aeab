// The generalised edit distance of two working strings as the optional
// arguments left them: the preparation of COMPGED (trailing blanks, the
// orientation, the prefix step, filtering, the band and its length test,
// the suffix step) and the table (compged_table.h). Host-free: the entry
// passes the session's cost table, the host's tables, the ScratchPool and
// the level the host allows; other callers pass their own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "strings/common/trimmed_length.h"
#include "strings/compare/compged_table.h"
#include "strings/compare/cost_table.h"
#include "strings/compare/edit_arguments.h"
#include "strings/compare/levenshtein.h"

namespace lix::ged {


// The costs as the table uses them: with a being string 2, the operations
// that act on one string only trade places.
inline Costs Oriented(const std::int64_t* t, bool exchanged) noexcept {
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

// The bytes of s that filtering keeps.
inline std::int64_t KeptLength(const Side& s, std::uint8_t drop, const std::uint8_t* classes) noexcept {
    if (drop == 0) return s.length;
    std::int64_t n = 0;
    for (std::int64_t k = 0; k < s.length; ++k) n += (classes[s.data[k]] & drop) == 0;
    return n;
}

// Copies s into `into`, dropping the classes in `drop` and folding case when
// `upper` is given. Copying in place is safe: the copy never overtakes the source.
inline std::int64_t Filter(const Side& s, std::uint8_t* into, std::uint8_t drop, const std::uint8_t* upper,
                    const std::uint8_t* classes) noexcept {
    std::int64_t n = 0;
    for (std::int64_t k = 0; k < s.length; ++k) {
        const std::uint8_t c = s.data[k];
        if ((classes[c] & drop) != 0) continue;
        into[n++] = upper != nullptr ? upper[c] : c;
    }
    return n;
}

// Bytes of a filtered copy that does not fit its name buffer.
inline std::uint64_t CopyBytes(bool filtering, std::int64_t n) noexcept {
    return filtering && n > NameBufferBytes ? (static_cast<std::uint64_t>(n) + 7) & ~std::uint64_t{7} : 0;
}

// The two strings of one comparison: string 1 and string 2 as the modifiers
// left them (trailing blanks still counted), and for each a 32-byte buffer
// the filtered copies may use.
struct GedStrings {
    const std::uint8_t* data[2];
    std::int32_t length[2];
    std::uint8_t* nameBuffer[2];
};

// What the distance needs besides the strings.
struct GedSetting {
    std::int64_t cutoff;          // 1 .. NoCutoff
    bool ignoreCase;
    const std::int64_t* table;    // a valid CostTable (word 0 not NotSet)
    const std::uint8_t* upper;    // the UppercaseMap
    const std::uint8_t* classes;  // the CharClassTable
};

// min(distance, cutoff) into `value`. allocate(bytes) gives working storage
// (null when refused: the answer is then false); levelNow() the vector level
// allowed now, asked only for rows long enough to take a vector kernel.
template <class Allocate, class LevelNow>
bool Distance(GedStrings strings, const GedSetting& g, Allocate&& allocate, LevelNow&& levelNow,
              std::int64_t& value) noexcept {
    for (int k = 0; k < 2; ++k) strings.length[k] = TrimmedLength(strings.data[k], strings.length[k]);
    const std::int64_t cutoff = g.cutoff;
    const std::int64_t* table = g.table;

    // Orientation: a is the string with fewer bytes.
    const bool exchanged = strings.length[0] > strings.length[1];
    const int ia = exchanged ? 1 : 0;
    Side a{strings.data[ia], strings.length[ia], strings.nameBuffer[ia]};
    Side b{strings.data[1 - ia], strings.length[1 - ia], strings.nameBuffer[1 - ia]};
    Costs c = Oriented(table, exchanged);
    const std::uint8_t* upper = g.upper;
    const std::uint8_t* classes = g.classes;
    auto finish = [&value](std::int64_t v) noexcept {
        value = v;
        return true;
    };

    // Prefix: all but the last of the common leading bytes are matches.
    std::int64_t skipped = 0;
    if (c.finsert >= c.insert && c.fdelete >= c.del) {
        if (a.length == 0) {
            if (b.length == 0) return finish(0);
        } else {
            const auto la = static_cast<std::int32_t>(a.length);
            const std::int64_t k =
                g.ignoreCase
                    ? levenshtein::CommonPrefix(a.data, b.data, la, levenshtein::Folded{upper})
                    : levenshtein::CommonPrefix(a.data, b.data, la, levenshtein::Identity{});
            // Equal strings. The cutoff caps this answer like every other.
            if (k == b.length) return finish(std::min(k * c.match, cutoff));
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
        return finish(0);
    }

    // Filtering, and the lengths it leaves, counted before any copy.
    const bool filtering = g.ignoreCase || c.blank == 0 || c.punctuation == 0;
    std::uint8_t drop = 0;
    if (c.blank == 0) drop |= BlankClass;
    if (c.punctuation == 0) drop |= PunctuationClass;
    const std::int64_t keptA = KeptLength(a, drop, classes);
    const std::int64_t keptB = KeptLength(b, drop, classes);

    // Band half-width, and the length test it allows.
    std::int64_t w = b.length;
    const std::int64_t minLengthCost = table[cost::minLengthCost];
    if (cutoff < NoCutoff && minLengthCost > 0) w = std::min(w, cutoff / minLengthCost);
    if (std::abs(keptA - keptB) > w) return finish(cutoff);

    // Working storage: the table's rows and per-column data, laid out for
    // the lengths as they stand (the suffix step only shortens them), then
    // the filtered copies that do not fit their name buffers.
    Problem p;
    p.classes = classes;
    p.w = w;
    p.cutoff = cutoff;
    p.la = keptA;
    p.lb = keptB;
    p.c = c;
    p.offered = 0;
    if (c.blank != 0 && c.blank != cost::NotSet) p.offered |= BlankClass;
    if (c.punctuation != 0 && c.punctuation != cost::NotSet) p.offered |= PunctuationClass;
    const TableLayout layout = LayoutFor(p, p.la < ShortRow ? simd::Level::Portable : levelNow());
    const std::uint64_t rowBytes = layout.bytes();
    auto* storage = static_cast<std::uint8_t*>(
        allocate(rowBytes + CopyBytes(filtering, keptA) + CopyBytes(filtering, keptB)));
    if (storage == nullptr) return false;

    if (filtering) {
        const std::uint8_t* fold = g.ignoreCase ? upper : nullptr;
        std::uint8_t* copies = storage + rowBytes;
        std::uint8_t* intoA = keptA > NameBufferBytes ? copies : a.nameBuffer;
        std::uint8_t* intoB = keptB > NameBufferBytes ? copies + CopyBytes(filtering, keptA) : b.nameBuffer;
        a.length = Filter(a, intoA, drop, fold, classes);
        a.data = intoA;
        b.length = Filter(b, intoB, drop, fold, classes);
        b.data = intoB;
    }
    p.laBeforeSuffix = a.length;
    p.lbBeforeSuffix = b.length;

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

    p.a = a.data;
    p.la = a.length;
    p.b = b.data;
    p.lb = b.length;
    p.s = c.match * skipped;
    value = RunTable(p, layout, storage);
    return true;
}

}  // namespace lix::ged
