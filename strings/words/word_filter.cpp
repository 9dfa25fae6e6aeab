// The substring scan and its candidate filter. Without Q the candidates are
// exactly the word starts (ends) in the range, so the occurrences of the
// word can be found by a substring scan and then tested for delimiters on
// both sides. A failed occurrence sends the scan past the next delimiter;
// when failures come densely the scan hands over to a filter that tests
// every start at once for the word's first byte and for delimiters on both
// sides, and compares only the starts it lets through. With E the word's
// number is then counted over the words passed, which gives the walk's count
// whenever the word neither begins nor ends with a delimiter (the walk would
// otherwise skip a start that could match).
#include <array>
#include <bit>
#include <cstring>

#include "strings/common/character_set.h"
#include "strings/search/substring.h"
#include "strings/words/word_count.h"
#include "strings/words/word_find.h"

namespace lix {

using word_scan::EqualAt;
using word_scan::FirstDelimiter;
using word_scan::LastDelimiter;

namespace {

// When occurrences that are not whole words come closer together than this
// on average, the substring scan hands over to the start filter below.
constexpr std::int32_t DenseHitGap = 48;
constexpr std::int32_t DenseHitCount = 8;

// The filter's chunk of starts, and the longest word it serves.
constexpr std::int32_t FilterChunk = 256;
constexpr std::int32_t FilterLongestWord = 64;

// Per byte value: bit 0 a delimiter, bit 1 the word's first byte (through
// the fold map with I).
using StartTable = std::array<std::uint8_t, 256>;

StartTable MakeStartTable(const WordSearch& s) noexcept {
    StartTable table{};
    const std::uint8_t* d = s.delimiters();
    const std::uint8_t first = s.word[0];
    for (int c = 0; c < 256; ++c) {
        const bool same = s.foldMap != nullptr ? s.foldMap[c] == s.foldMap[first] : c == first;
        table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(d[c] | (same ? 2 : 0));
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
// delimiter m bytes later. Byte b of a word read from memory is its b-th
// lowest byte (the module runs little-endian only).
inline std::uint64_t PassedStarts(const FilterChunkFlags& chunk, std::int32_t k, std::int32_t m) noexcept {
    std::uint64_t before, first, after;
    std::memcpy(&before, chunk.flags + k, 8);
    std::memcpy(&first, chunk.flags + k + 1, 8);
    std::memcpy(&after, chunk.flags + k + 1 + m, 8);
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
    const std::uint8_t* d = s.delimiters();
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
            return static_cast<std::int32_t>(word_scan::WalkForwardFrom(s, i, false)) - 1;
        }
    }
    return -1;
}

// Start of the last whole-word match ending at a candidate end at or before j, or -1.
std::int32_t LastWholeWord(const WordSearch& s, std::int32_t j) noexcept {
    const std::uint8_t* d = s.delimiters();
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
            return static_cast<std::int32_t>(word_scan::WalkBackwardFrom(s, j, false)) - 1;
        }
    }
    return -1;
}

}  // namespace

std::int64_t ScanWordsForward(const WordSearch& s, std::int32_t start) noexcept {
    if (start < 0) start = 0;
    if (start > s.n) return 0;
    const std::int32_t i = word_scan::FirstCandidate(s, start);
    if (i < 0) return 0;
    const std::int32_t p = FirstWholeWord(s, i);
    if (p < 0) return 0;
    if (!s.numbered()) return p + 1;
    // The words examined: those starting in [i, p].
    const std::uint8_t* d = s.delimiters();
    return s.multiple() ? CountInSet(s.text + i, p - i, d) + 1 : CountWordRuns(s.text + i, p - i + 1, d);
}

std::int64_t ScanWordsBackward(const WordSearch& s, std::int32_t end) noexcept {
    if (end > s.n) end = s.n;
    if (end < 0) return 0;
    const std::int32_t j = word_scan::LastCandidate(s, end);
    if (j < 0) return 0;
    const std::int32_t b = LastWholeWord(s, j);
    if (b < 0) return 0;
    if (!s.numbered()) return b + 1;
    // The words examined: those ending in [b + m, j], the match's own last
    // byte counting as the start of the first.
    const std::uint8_t* d = s.delimiters();
    const std::int32_t matchEnd = b + s.m;
    return s.multiple() ? CountInSet(s.text + matchEnd, j - matchEnd, d) + 1
                        : CountWordRuns(s.text + matchEnd - 1, j - matchEnd + 1, d);
}

}  // namespace lix
