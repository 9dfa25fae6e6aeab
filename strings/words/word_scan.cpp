#include "strings/words/word_scan.h"

#include <cstring>

#include "strings/common/character_set.h"
#include "strings/common/quoted_sections.h"
#include "strings/search/substring.h"

namespace lix {

std::int64_t CountWordRuns(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* delimiters) noexcept {
    // A word starts at each non-delimiter that follows a delimiter or the
    // start of the text. Flags are 0 or 1, so `previous & !current` is the test.
    std::int64_t count = 0;
    std::uint32_t previous = 1;
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint32_t d0 = delimiters[text[i]];
        const std::uint32_t d1 = delimiters[text[i + 1]];
        const std::uint32_t d2 = delimiters[text[i + 2]];
        const std::uint32_t d3 = delimiters[text[i + 3]];
        count += (previous & (d0 ^ 1)) + (d0 & (d1 ^ 1)) + (d1 & (d2 ^ 1)) + (d2 & (d3 ^ 1));
        previous = d3;
    }
    for (; i < n; ++i) {
        const std::uint32_t d = delimiters[text[i]];
        count += previous & (d ^ 1);
        previous = d;
    }
    return count;
}

std::int64_t CountWords(const std::uint8_t* text, std::int32_t n, const WordRules& rules,
                        bool backward) noexcept {
    const std::uint8_t* d = rules.delimiters;
    if (!rules.quoted) {
        // Either direction gives the same count.
        return rules.multiple ? CountInSet(text, n, d) + 1 : CountWordRuns(text, n, d);
    }
    auto isDelimiter = [d](std::uint8_t c) { return d[c] != 0; };
    std::int64_t count = 0;
    if (rules.multiple) {
        // Delimiters outside quoted sections, plus one.
        count = 1;
        if (!backward) {
            for (std::int32_t i = 0; i < n;) {
                if (d[text[i]] != 0) {
                    ++count;
                    ++i;
                } else if (IsQuote(text[i])) {
                    i = QuotedSectionEnd(text, n, i);
                    if (i < 0) break;
                } else {
                    ++i;
                }
            }
        } else {
            for (std::int32_t j = n - 1; j >= 0;) {
                if (d[text[j]] != 0) {
                    ++count;
                    --j;
                } else if (IsQuote(text[j])) {
                    j = QuotedSectionStart(text, j);
                    if (j < 0) break;
                    --j;
                } else {
                    --j;
                }
            }
        }
        return count;
    }
    if (!backward) {
        std::int32_t i = 0;
        for (;;) {
            while (i < n && d[text[i]] != 0) ++i;
            if (i == n) break;
            ++count;
            i = QuotedWordEnd(text, n, i, isDelimiter);
        }
    } else {
        std::int32_t j = n;
        for (;;) {
            while (j > 0 && d[text[j - 1]] != 0) --j;
            if (j == 0) break;
            ++count;
            j = QuotedWordStart(text, j, isDelimiter);
        }
    }
    return count;
}

namespace {

bool EqualAt(const std::uint8_t* a, const std::uint8_t* b, std::int32_t m,
             const std::uint8_t* fold) noexcept {
    if (m <= 0) return true;
    if (fold == nullptr) return std::memcmp(a, b, static_cast<std::size_t>(m)) == 0;
    for (std::int32_t k = 0; k < m; ++k) {
        if (fold[a[k]] != fold[b[k]]) return false;
    }
    return true;
}

// The first delimiter at index i or later, stepping over quoted sections
// with Q; -1 when there is none.
std::int32_t NextDelimiter(const WordSearch& s, std::int32_t i) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    if (!s.rules.quoted) {
        const std::int32_t hit = FindFirstInSet(s.text + i, s.n - i, d);
        return hit < 0 ? -1 : i + hit;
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
    const std::uint8_t* d = s.rules.delimiters;
    if (!s.rules.quoted) return FindLastInSet(s.text, j, d);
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

}  // namespace

std::int64_t WalkWordsForward(const WordSearch& s, std::int32_t i) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    if (i < 0) i = 0;
    if (i > s.n) return 0;
    if (i > 0 && d[s.text[i - 1]] == 0) {
        const std::int32_t k = NextDelimiter(s, i);
        if (k < 0) return 0;
        i = k + 1;
    }
    const std::int32_t last = s.n - s.m;  // the last start at which the word fits
    std::int64_t count = 0;
    while (i <= last) {
        if (s.numbered) {
            if (!s.rules.multiple) {
                while (i < s.n && d[s.text[i]] != 0) ++i;
                if (i > last) return 0;
            }
            ++count;
        }
        if (EqualAt(s.text + i, s.word, s.m, s.foldMap) &&
            (i == last || d[s.text[i + s.m]] != 0) &&
            (!s.rules.quoted || QuotedSectionsClosed(s.text + i, s.m))) {
            return s.numbered ? count : i + 1;
        }
        const std::int32_t k = NextDelimiter(s, i);
        if (k < 0 || k >= last) return 0;
        i = k + 1;
    }
    return 0;
}

std::int64_t WalkWordsBackward(const WordSearch& s, std::int32_t j) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    if (j > s.n) j = s.n;
    if (j < 0) return 0;
    if (j < s.n && d[s.text[j]] == 0) {
        j = PreviousDelimiter(s, j);
        if (j < 0) return 0;
    }
    std::int64_t count = 0;
    while (j >= s.m) {
        if (s.numbered) {
            if (!s.rules.multiple) {
                while (j > 0 && d[s.text[j - 1]] != 0) --j;
                if (j < s.m) return 0;
            }
            ++count;
        }
        const std::int32_t b = j - s.m;  // where the candidate begins
        if (EqualAt(s.text + b, s.word, s.m, s.foldMap) && (b == 0 || d[s.text[b - 1]] != 0) &&
            (!s.rules.quoted || QuotedSectionsClosedLeftwards(s.text + b, s.m))) {
            return s.numbered ? count : b + 1;
        }
        j = PreviousDelimiter(s, j);
        if (j < s.m) return 0;
    }
    return 0;
}

// Without E and Q the candidates are exactly the word starts (ends) in the
// range, so the occurrences of the word can be found by a substring scan and
// then tested for delimiters on both sides. A failed occurrence sends the
// scan past the next delimiter, so each word is searched at most once.

std::int64_t FindWordForward(const WordSearch& s, std::int32_t start) noexcept {
    if (s.numbered || s.rules.quoted || s.m <= 0) return WalkWordsForward(s, start);
    const std::uint8_t* d = s.rules.delimiters;
    std::int32_t i = start < 0 ? 0 : start;
    if (i > s.n) return 0;
    if (i > 0 && d[s.text[i - 1]] == 0) {
        const std::int32_t hit = FindFirstInSet(s.text + i, s.n - i, d);
        if (hit < 0) return 0;
        i += hit + 1;
    }
    const std::int32_t last = s.n - s.m;
    while (i <= last) {
        const std::int32_t hit =
            s.foldMap != nullptr ? FindForwardMapped(s.text + i, s.n - i, s.word, s.m, s.foldMap)
                                 : FindForward(s.text + i, s.n - i, s.word, s.m);
        if (hit < 0) return 0;
        const std::int32_t p = i + hit;
        if ((p == 0 || d[s.text[p - 1]] != 0) && (p == last || d[s.text[p + s.m]] != 0)) return p + 1;
        const std::int32_t next = FindFirstInSet(s.text + p, s.n - p, d);
        if (next < 0) return 0;
        i = p + next + 1;
    }
    return 0;
}

std::int64_t FindWordBackward(const WordSearch& s, std::int32_t end) noexcept {
    if (s.numbered || s.rules.quoted || s.m <= 0) return WalkWordsBackward(s, end);
    const std::uint8_t* d = s.rules.delimiters;
    std::int32_t j = end > s.n ? s.n : end;
    if (j < 0) return 0;
    if (j < s.n && d[s.text[j]] == 0) {
        j = FindLastInSet(s.text, j, d);
        if (j < 0) return 0;
    }
    while (j >= s.m) {
        const std::int32_t b = s.foldMap != nullptr
                                   ? FindBackwardMapped(s.text, j, s.word, s.m, s.foldMap)
                                   : FindBackward(s.text, j, s.word, s.m);
        if (b < 0) return 0;
        if ((b == 0 || d[s.text[b - 1]] != 0) && (b + s.m == s.n || d[s.text[b + s.m]] != 0)) {
            return b + 1;
        }
        j = FindLastInSet(s.text, b + s.m, d);
        if (j < 0) return 0;
    }
    return 0;
}

}  // namespace lix
