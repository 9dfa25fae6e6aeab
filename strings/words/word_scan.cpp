#include "strings/words/word_scan.h"

#include <array>
#include <bit>
#include <cstring>

#include "strings/common/character_set.h"
#include "strings/common/quoted_sections.h"
#include "strings/search/substring.h"

namespace lix {

namespace {

// Word starts among the n bytes: non-delimiters that follow a delimiter, the
// byte before the first counting as a delimiter when `previous` is 1. Flags
// are 0 or 1, so `previous & !current` is the test.
std::int64_t CountRunStarts(const std::uint8_t* text, std::int32_t n, const std::uint8_t* delimiters,
                            std::uint32_t previous) noexcept {
    std::int64_t count = 0;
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

// With Q the words are counted as without it, except that each quoted
// section is a run of word bytes: the quote-free stretches between sections
// go through the plain counters, and each section's opening quote starts a
// word when a delimiter (or the text's start) lies before it. A section
// that stays open ends the scan. Scanning from the end pairs the quotes from
// their right-hand end, which can place the sections differently.

std::int64_t CountQuotedForward(const std::uint8_t* text, std::int32_t n, const std::uint8_t* d,
                                bool multiple) noexcept {
    std::int64_t count = multiple ? 1 : 0;
    std::uint32_t previous = 1;
    std::int32_t i = 0;
    for (;;) {
        const std::int32_t quote = FirstQuote(text, i, n);
        const std::int32_t stretchEnd = quote < 0 ? n : quote;
        if (multiple) {
            count += CountInSet(text + i, stretchEnd - i, d);
        } else if (stretchEnd > i) {
            count += CountRunStarts(text + i, stretchEnd - i, d, previous);
            previous = d[text[stretchEnd - 1]];
        }
        if (quote < 0) return count;
        if (!multiple) count += previous;
        i = QuotedSectionEnd(text, n, quote);
        if (i < 0) return count;
        previous = 0;  // the closing quote is a word byte
    }
}

std::int64_t CountQuotedBackward(const std::uint8_t* text, std::int32_t n, const std::uint8_t* d,
                                 bool multiple) noexcept {
    std::int64_t count = multiple ? 1 : 0;
    std::int32_t j = n;
    for (;;) {
        const std::int32_t quote = LastQuote(text, j);
        const std::int32_t stretchStart = quote + 1;
        if (multiple) {
            count += CountInSet(text + stretchStart, j - stretchStart, d);
        } else {
            // Before the stretch lies the quote, a word byte, or the text's start.
            count += CountRunStarts(text + stretchStart, j - stretchStart, d, quote < 0 ? 1 : 0);
        }
        if (quote < 0) return count;
        const std::int32_t open = QuotedSectionStart(text, quote);
        if (open < 0) return multiple ? count : count + 1;  // the section's word starts the text
        if (!multiple && (open == 0 || d[text[open - 1]] != 0)) ++count;
        j = open;
    }
}

}  // namespace

std::int64_t CountWordRuns(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* delimiters) noexcept {
    return CountRunStarts(text, n, delimiters, 1);
}

std::int64_t CountWords(const std::uint8_t* text, std::int32_t n, const WordRules& rules,
                        bool backward) noexcept {
    const std::uint8_t* d = rules.delimiters;
    if (n < 0) n = 0;
    if (!rules.quoted) {
        // Either direction gives the same count.
        return rules.multiple ? CountInSet(text, n, d) + 1 : CountWordRuns(text, n, d);
    }
    return backward ? CountQuotedBackward(text, n, d, rules.multiple)
                    : CountQuotedForward(text, n, d, rules.multiple);
}

namespace {

// The first delimiter at index `from` or later among the n bytes, or -1.
inline std::int32_t FirstDelimiter(const std::uint8_t* text, std::int32_t from, std::int32_t n,
                                   const std::uint8_t* d) noexcept {
    std::int32_t i = from;
    // Flags are 0 or 1, so one OR tests four of them.
    for (; i + 4 <= n; i += 4) {
        if ((d[text[i]] | d[text[i + 1]] | d[text[i + 2]] | d[text[i + 3]]) != 0) break;
    }
    for (; i < n; ++i) {
        if (d[text[i]] != 0) return i;
    }
    return -1;
}

// The last delimiter before index j, or -1.
inline std::int32_t LastDelimiter(const std::uint8_t* text, std::int32_t j,
                                  const std::uint8_t* d) noexcept {
    std::int32_t k = j - 1;
    for (; k >= 3; k -= 4) {
        if ((d[text[k]] | d[text[k - 1]] | d[text[k - 2]] | d[text[k - 3]]) != 0) break;
    }
    for (; k >= 0; --k) {
        if (d[text[k]] != 0) return k;
    }
    return -1;
}

inline bool EqualAt(const std::uint8_t* a, const std::uint8_t* b, std::int32_t m,
                    const std::uint8_t* fold) noexcept {
    if (m <= 0) return true;
    if (fold == nullptr) {
        return a[0] == b[0] && std::memcmp(a, b, static_cast<std::size_t>(m)) == 0;
    }
    for (std::int32_t k = 0; k < m; ++k) {
        if (fold[a[k]] != fold[b[k]]) return false;
    }
    return true;
}

// The first delimiter at index i or later, stepping over quoted sections
// with Q; -1 when there is none.
std::int32_t NextDelimiter(const WordSearch& s, std::int32_t i) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    if (!s.rules.quoted) return FirstDelimiter(s.text, i, s.n, d);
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
    if (!s.rules.quoted) return LastDelimiter(s.text, j, d);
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
    if (i != last && s.rules.delimiters[s.text[i + s.m]] == 0) return false;
    return EqualAt(s.text + i, s.word, s.m, s.foldMap) &&
           (!s.rules.quoted || QuotedSectionsClosed(s.text + i, s.m)) && Confirmed(s, i);
}

// The candidate ending before j (a word end) is the word, preceded by a
// delimiter or the start.
inline bool MatchesBackward(const WordSearch& s, std::int32_t j) noexcept {
    const std::int32_t b = j - s.m;
    if (b != 0 && s.rules.delimiters[s.text[b - 1]] == 0) return false;
    return EqualAt(s.text + b, s.word, s.m, s.foldMap) &&
           (!s.rules.quoted || QuotedSectionsClosedLeftwards(s.text + b, s.m)) && Confirmed(s, b);
}

// When occurrences that are not whole words come closer together than this
// on average, the substring scan hands over to the start filter below.
constexpr std::int32_t DenseHitGap = 48;
constexpr std::int32_t DenseHitCount = 8;

std::int64_t WalkForwardFrom(const WordSearch& s, std::int32_t i) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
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
        if (MatchesForward(s, i, last)) return s.numbered ? count : i + 1;
        const std::int32_t k = NextDelimiter(s, i);
        if (k < 0 || k >= last) return 0;
        i = k + 1;
    }
    return 0;
}

std::int64_t WalkBackwardFrom(const WordSearch& s, std::int32_t j) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    std::int64_t count = 0;
    while (j >= s.m) {
        if (s.numbered) {
            if (!s.rules.multiple) {
                while (j > 0 && d[s.text[j - 1]] != 0) --j;
                if (j < s.m) return 0;
            }
            ++count;
        }
        if (MatchesBackward(s, j)) return s.numbered ? count : j - s.m + 1;
        j = PreviousDelimiter(s, j);
        if (j < s.m) return 0;
    }
    return 0;
}

// The first word start at or after i: i itself unless it lies inside a word.
std::int32_t FirstCandidate(const WordSearch& s, std::int32_t i) noexcept {
    if (i > 0 && s.rules.delimiters[s.text[i - 1]] == 0) {
        const std::int32_t k = NextDelimiter(s, i);
        return k < 0 ? -1 : k + 1;
    }
    return i;
}

// The last word end at or before j: j itself unless it lies inside a word.
std::int32_t LastCandidate(const WordSearch& s, std::int32_t j) noexcept {
    if (j < s.n && s.rules.delimiters[s.text[j]] == 0) return PreviousDelimiter(s, j);
    return j;
}

}  // namespace

std::int64_t WalkWordsForward(const WordSearch& s, std::int32_t start) noexcept {
    if (start < 0) start = 0;
    if (start > s.n) return 0;
    const std::int32_t i = FirstCandidate(s, start);
    return i < 0 ? 0 : WalkForwardFrom(s, i);
}

std::int64_t WalkWordsBackward(const WordSearch& s, std::int32_t end) noexcept {
    if (end > s.n) end = s.n;
    if (end < 0) return 0;
    const std::int32_t j = LastCandidate(s, end);
    return j < 0 ? 0 : WalkBackwardFrom(s, j);
}

// Without Q the candidates are exactly the word starts (ends) in the range,
// so the occurrences of the word can be found by a substring scan and then
// tested for delimiters on both sides. A failed occurrence sends the scan
// past the next delimiter; when failures come densely the scan hands over
// to a filter that tests every start at once for the word's first byte and
// for delimiters on both sides, and compares only the starts it lets through.
// With E the word's number is then counted over the words passed, which
// gives the walk's count whenever the word neither begins nor ends with a
// delimiter (the walk would otherwise skip a start that could match).

namespace {

// The filter's chunk of starts, and the longest word it serves.
constexpr std::int32_t FilterChunk = 256;
constexpr std::int32_t FilterLongestWord = 64;

// Per byte value: bit 0 a delimiter, bit 1 the word's first byte (through
// the fold map with I).
using StartTable = std::array<std::uint8_t, 256>;

StartTable MakeStartTable(const WordSearch& s) noexcept {
    StartTable table{};
    const std::uint8_t first = s.word[0];
    for (int c = 0; c < 256; ++c) {
        const bool same = s.foldMap != nullptr ? s.foldMap[c] == s.foldMap[first] : c == first;
        table[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(s.rules.delimiters[c] | (same ? 2 : 0));
    }
    return table;
}

// A chunk of starts i .. i + count - 1 as byte flags: flags[k] describes the
// byte at i - 1 + k, bytes outside the text counting as delimiters, with
// eight spare bytes so that whole words can be read past the last start.
struct FilterChunkFlags {
    std::uint8_t flags[FilterChunk + FilterLongestWord + 1 + 8];
    std::int32_t i;
    std::int32_t count;
};

void FillFlags(const WordSearch& s, const StartTable& table, FilterChunkFlags& chunk) noexcept {
    const std::int32_t i = chunk.i;
    const std::int32_t total = chunk.count + s.m + 1;
    std::int32_t from = 0;
    if (i == 0) {
        chunk.flags[0] = 1;
        from = 1;
    }
    std::int32_t to = total;
    if (i - 1 + total > s.n) to = s.n - (i - 1);
    const std::uint8_t* base = s.text + (i - 1);
    for (std::int32_t k = from; k < to; ++k) chunk.flags[k] = table[base[k]];
    for (std::int32_t k = to; k < total + 8; ++k) chunk.flags[k] = 1;
}

// Bit 0 of byte b set for each start k + b of the chunk (b < 8, k + b <
// count) that follows a delimiter, holds the word's first byte and has a
// delimiter m bytes later.
inline std::uint64_t PassedStarts(const FilterChunkFlags& chunk, std::int32_t k, std::int32_t m) noexcept {
    std::uint64_t before, first, after;
    std::memcpy(&before, chunk.flags + k, 8);
    std::memcpy(&first, chunk.flags + k + 1, 8);
    std::memcpy(&after, chunk.flags + k + 1 + m, 8);
    if constexpr (std::endian::native == std::endian::big) {
        before = __builtin_bswap64(before);
        first = __builtin_bswap64(first);
        after = __builtin_bswap64(after);
    }
    // Shifting right by one moves each byte's bit 1 to its bit 0; the bits
    // that cross into the byte below are masked off.
    std::uint64_t passed = before & after & (first >> 1) & 0x0101010101010101ull;
    if (chunk.count - k < 8) passed &= (std::uint64_t{1} << (8 * (chunk.count - k))) - 1;
    return passed;
}

// The first start in [i, last] that the filter passes and the word matches, or -1.
std::int32_t FilterForward(const WordSearch& s, std::int32_t i, std::int32_t last) noexcept {
    const StartTable table = MakeStartTable(s);
    FilterChunkFlags chunk;
    while (i <= last) {
        chunk.i = i;
        chunk.count = last - i + 1 < FilterChunk ? last - i + 1 : FilterChunk;
        FillFlags(s, table, chunk);
        for (std::int32_t k = 0; k < chunk.count; k += 8) {
            for (std::uint64_t passed = PassedStarts(chunk, k, s.m); passed != 0; passed &= passed - 1) {
                const std::int32_t p = i + k + std::countr_zero(passed) / 8;
                if (EqualAt(s.text + p, s.word, s.m, s.foldMap)) return p;
            }
        }
        i += chunk.count;
    }
    return -1;
}

// The last start in [0, first] that the filter passes and the word matches, or -1.
std::int32_t FilterBackward(const WordSearch& s, std::int32_t first) noexcept {
    const StartTable table = MakeStartTable(s);
    FilterChunkFlags chunk;
    while (first >= 0) {
        chunk.count = first + 1 < FilterChunk ? first + 1 : FilterChunk;
        chunk.i = first - chunk.count + 1;
        FillFlags(s, table, chunk);
        for (std::int32_t k = (chunk.count - 1) & ~7; k >= 0; k -= 8) {
            for (std::uint64_t passed = PassedStarts(chunk, k, s.m); passed != 0;) {
                const int top = 63 - std::countl_zero(passed);
                const std::int32_t p = chunk.i + k + top / 8;
                if (EqualAt(s.text + p, s.word, s.m, s.foldMap)) return p;
                passed &= ~(std::uint64_t{1} << top);
            }
        }
        first = chunk.i - 1;
    }
    return -1;
}

// Start of the first whole-word match at a candidate start from i on, or -1.
std::int32_t FirstWholeWord(const WordSearch& s, std::int32_t i) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    const std::int32_t last = s.n - s.m;
    const std::int32_t origin = i;
    std::int32_t failures = 0;
    while (i <= last) {
        const std::int32_t hit =
            s.foldMap != nullptr ? FindForwardMapped(s.text + i, s.n - i, s.word, s.m, s.foldMap)
                                 : FindForward(s.text + i, s.n - i, s.word, s.m);
        if (hit < 0) return -1;
        const std::int32_t p = i + hit;
        if ((p == 0 || d[s.text[p - 1]] != 0) && (p == last || d[s.text[p + s.m]] != 0)) return p;
        const std::int32_t k = FirstDelimiter(s.text, p, s.n, d);
        if (k < 0) return -1;
        i = k + 1;
        if (++failures >= DenseHitCount && i - origin < failures * DenseHitGap) {
            if (s.m <= FilterLongestWord) return FilterForward(s, i, last);
            WordSearch plain = s;
            plain.numbered = false;
            return static_cast<std::int32_t>(WalkForwardFrom(plain, i)) - 1;
        }
    }
    return -1;
}

// Start of the last whole-word match ending at a candidate end at or before j, or -1.
std::int32_t LastWholeWord(const WordSearch& s, std::int32_t j) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    const std::int32_t origin = j;
    std::int32_t failures = 0;
    while (j >= s.m) {
        const std::int32_t b = s.foldMap != nullptr
                                   ? FindBackwardMapped(s.text, j, s.word, s.m, s.foldMap)
                                   : FindBackward(s.text, j, s.word, s.m);
        if (b < 0) return -1;
        if ((b == 0 || d[s.text[b - 1]] != 0) && (b + s.m == s.n || d[s.text[b + s.m]] != 0)) return b;
        j = LastDelimiter(s.text, b + s.m, d);
        if (j < 0) return -1;
        if (++failures >= DenseHitCount && origin - j < failures * DenseHitGap) {
            if (s.m <= FilterLongestWord) return j >= s.m ? FilterBackward(s, j - s.m) : -1;
            WordSearch plain = s;
            plain.numbered = false;
            return static_cast<std::int32_t>(WalkBackwardFrom(plain, j)) - 1;
        }
    }
    return -1;
}

// E may be counted after the search when the word's ends are word bytes.
bool CountableAfterSearch(const WordSearch& s) noexcept {
    const std::uint8_t* d = s.rules.delimiters;
    return d[s.word[0]] == 0 && d[s.word[s.m - 1]] == 0;
}

}  // namespace

std::int64_t FindWordForward(const WordSearch& s, std::int32_t start) noexcept {
    if (s.rules.quoted || s.m <= 0 || s.confirm.equal != nullptr || (s.numbered && !CountableAfterSearch(s))) {
        return WalkWordsForward(s, start);
    }
    if (start < 0) start = 0;
    if (start > s.n) return 0;
    const std::int32_t i = FirstCandidate(s, start);
    if (i < 0) return 0;
    const std::int32_t p = FirstWholeWord(s, i);
    if (p < 0) return 0;
    if (!s.numbered) return p + 1;
    // The words examined: those starting in [i, p].
    const std::uint8_t* d = s.rules.delimiters;
    return s.rules.multiple ? CountInSet(s.text + i, p - i, d) + 1 : CountWordRuns(s.text + i, p - i + 1, d);
}

std::int64_t FindWordBackward(const WordSearch& s, std::int32_t end) noexcept {
    if (s.rules.quoted || s.m <= 0 || s.confirm.equal != nullptr || (s.numbered && !CountableAfterSearch(s))) {
        return WalkWordsBackward(s, end);
    }
    if (end > s.n) end = s.n;
    if (end < 0) return 0;
    const std::int32_t j = LastCandidate(s, end);
    if (j < 0) return 0;
    const std::int32_t b = LastWholeWord(s, j);
    if (b < 0) return 0;
    if (!s.numbered) return b + 1;
    // The words examined: those ending in [b + m, j], the match's own last
    // byte counting as the start of the first.
    const std::uint8_t* d = s.rules.delimiters;
    const std::int32_t matchEnd = b + s.m;
    return s.rules.multiple ? CountInSet(s.text + matchEnd, j - matchEnd, d) + 1
                            : CountWordRuns(s.text + matchEnd - 1, j - matchEnd + 1, d);
}

StartPosition StartFrom(double x, std::int32_t length) noexcept {
    StartPosition start;
    if (x >= 0) {
        if (x > static_cast<double>(length)) {
            start.beyond = true;
        } else {
            start.position = static_cast<std::int32_t>(x);
        }
    } else {
        start.negative = true;
        start.position = x < -static_cast<double>(length) ? length : static_cast<std::int32_t>(-x);
    }
    return start;
}

namespace {

// Removes the word's leading and trailing delimiters.
Text StripDelimiters(Text word, const std::uint8_t* delimiters) noexcept {
    while (word.length > 0 && delimiters[word.data[0]] != 0) {
        ++word.data;
        --word.length;
    }
    while (word.length > 0 && delimiters[word.data[word.length - 1]] != 0) --word.length;
    return word;
}

}  // namespace

std::int64_t FindWholeWord(const WholeWordSearch& request) noexcept {
    const StartPosition start = request.start;
    if (start.beyond) return 0;
    Text text = request.text;
    Text word = request.word;
    if (request.stripWord) word = StripDelimiters(word, request.delimiters);
    if (text.length < word.length) return 0;
    if (word.length == 0 && !request.multiple) return 0;

    WordSearch search;
    search.text = text.data;
    search.n = text.length;
    search.word = word.data;
    search.m = word.length;
    search.rules.delimiters = request.delimiters;
    search.rules.multiple = request.multiple;
    search.rules.quoted = request.quoted;
    search.foldMap = request.foldMap;
    search.numbered = request.numbered;
    search.confirm = request.confirm;
    search.wordOffset = static_cast<std::int32_t>(word.data - request.word.data);

    if (request.backward || start.negative) {
        const std::int32_t end = start.negative || start.position > 0 ? start.position : text.length;
        return FindWordBackward(search, end);
    }
    return FindWordForward(search, start.position > 0 ? start.position - 1 : 0);
}

}  // namespace lix
