// The candidate walk: from a word start to the next (or from a word end to
// the previous), comparing the word at each. It serves every search: with
// Q, where quoted sections join delimiters into words; with E, counting the
// words it passes; and with a confirmation of matches.
#include "strings/common/quoted_sections.h"
#include "strings/words/word_find.h"

namespace lix {

using word_scan::EqualAt;
using word_scan::FirstDelimiter;
using word_scan::LastDelimiter;

namespace {

// The first delimiter at index i or later, stepping over quoted sections
// with Q; -1 when there is none.
std::int32_t NextDelimiter(const WordSearch& s, std::int32_t i) noexcept {
    const std::uint8_t* d = s.delimiters();
    if (!s.quoted()) return FirstDelimiter(s.text, i, s.n, d);
    if (s.stops != nullptr) {
        // The set scans find the next delimiter or quote byte.
        while (i < s.n) {
            const std::int32_t k = FirstDelimiter(s.text, i, s.n, s.stops);
            if (k < 0 || d[s.text[k]] != 0) return k;
            i = QuotedSectionEnd(s.text, s.n, k);
            if (i < 0) return -1;
        }
        return -1;
    }
    while (i < s.n) {
        const std::uint8_t c = s.text[i];
        if (d[c] != 0) return i;
        if (IsQuote(c)) {
            i = QuotedSectionEnd(s.text, s.n, i);
            if (i < 0) return -1;
        } else {
            ++i;
        }
    }
    return -1;
}

// The last delimiter before index j, stepping over quoted sections (matched
// from their right-hand end) with Q; -1 when there is none.
std::int32_t PreviousDelimiter(const WordSearch& s, std::int32_t j) noexcept {
    const std::uint8_t* d = s.delimiters();
    if (!s.quoted()) return LastDelimiter(s.text, j, d);
    if (s.stops != nullptr) {
        for (std::int32_t k = LastDelimiter(s.text, j, s.stops); k >= 0; k = LastDelimiter(s.text, k, s.stops)) {
            if (d[s.text[k]] != 0) return k;
            k = QuotedSectionStart(s.text, k);
            if (k < 0) return -1;
        }
        return -1;
    }
    std::int32_t k = j - 1;
    while (k >= 0) {
        const std::uint8_t c = s.text[k];
        if (d[c] != 0) return k;
        if (IsQuote(c)) {
            k = QuotedSectionStart(s.text, k);
            if (k < 0) return -1;
        }
        --k;
    }
    return -1;
}

// Equal bytes at text index i are the word itself, unless the confirmation says otherwise.
inline bool Confirmed(const WordSearch& s, std::int32_t i) noexcept {
    return s.confirm.equal == nullptr || s.confirm.equal(s.confirm.context, i, s.wordOffset, s.m);
}

// The candidate beginning at i (a word start) is the word, followed by a
// delimiter or the end; with Q it leaves no quoted section open.
inline bool MatchesForward(const WordSearch& s, std::int32_t i, std::int32_t last) noexcept {
    if (i != last && s.delimiters()[s.text[i + s.m]] == 0) return false;
    return EqualAt(s.text + i, s.word, s.m, s.foldMap) &&
           (!s.quoted() || QuotedSectionsClosed(s.text + i, s.m)) && Confirmed(s, i);
}

// The candidate ending before j (a word end) is the word, preceded by a
// delimiter or the start.
inline bool MatchesBackward(const WordSearch& s, std::int32_t j) noexcept {
    const std::int32_t b = j - s.m;
    if (b != 0 && s.delimiters()[s.text[b - 1]] == 0) return false;
    return EqualAt(s.text + b, s.word, s.m, s.foldMap) &&
           (!s.quoted() || QuotedSectionsClosedLeftwards(s.text + b, s.m)) && Confirmed(s, b);
}

}  // namespace

namespace word_scan {

std::int64_t WalkForwardFrom(const WordSearch& s, std::int32_t i, bool numbered) noexcept {
    const std::uint8_t* d = s.delimiters();
    const std::int32_t last = s.n - s.m;  // the last start at which the word fits
    std::int64_t count = 0;
    while (i <= last) {
        if (numbered) {
            if (!s.multiple()) {
                while (i < s.n && d[s.text[i]] != 0) ++i;
                if (i > last) return 0;
            }
            ++count;
        }
        if (MatchesForward(s, i, last)) return numbered ? count : i + 1;
        const std::int32_t k = NextDelimiter(s, i);
        if (k < 0 || k >= last) return 0;
        i = k + 1;
    }
    return 0;
}

std::int64_t WalkBackwardFrom(const WordSearch& s, std::int32_t j, bool numbered) noexcept {
    const std::uint8_t* d = s.delimiters();
    std::int64_t count = 0;
    while (j >= s.m) {
        if (numbered) {
            if (!s.multiple()) {
                while (j > 0 && d[s.text[j - 1]] != 0) --j;
                if (j < s.m) return 0;
            }
            ++count;
        }
        if (MatchesBackward(s, j)) return numbered ? count : j - s.m + 1;
        j = PreviousDelimiter(s, j);
        if (j < s.m) return 0;
    }
    return 0;
}

std::int32_t FirstCandidate(const WordSearch& s, std::int32_t i) noexcept {
    if (i > 0 && s.delimiters()[s.text[i - 1]] == 0) {
        const std::int32_t k = NextDelimiter(s, i);
        return k < 0 ? -1 : k + 1;
    }
    return i;
}

std::int32_t LastCandidate(const WordSearch& s, std::int32_t j) noexcept {
    if (j < s.n && s.delimiters()[s.text[j]] == 0) return PreviousDelimiter(s, j);
    return j;
}

}  // namespace word_scan

std::int64_t WalkWordsForward(const WordSearch& s, std::int32_t start) noexcept {
    if (start < 0) start = 0;
    if (start > s.n) return 0;
    const std::int32_t i = word_scan::FirstCandidate(s, start);
    return i < 0 ? 0 : word_scan::WalkForwardFrom(s, i, s.numbered());
}

std::int64_t WalkWordsBackward(const WordSearch& s, std::int32_t end) noexcept {
    if (end > s.n) end = s.n;
    if (end < 0) return 0;
    const std::int32_t j = word_scan::LastCandidate(s, end);
    return j < 0 ? 0 : word_scan::WalkBackwardFrom(s, j, s.numbered());
}

}  // namespace lix
