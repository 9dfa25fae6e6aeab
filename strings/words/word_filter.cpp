// The substring scan and its candidate filter. Without Q the candidates are
// exactly the word starts (ends) in the range, so the occurrences of the
// word can be found by a substring scan and then tested for delimiters on
// both sides, inside the substring search's vector filter (substring.h).
// When occurrences that are not whole words come densely enough to spend
// its budget, the scan hands over to a filter that tests every start at
// once for the word's first byte and for delimiters on both sides, and
// compares only the starts it lets through. With E the word's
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

namespace {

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

// The occurrence at `at` in a text that starts `base` bytes into the
// search's text is a whole word: a delimiter, or the text's edge, on each side.
struct WholeWordTest {
    const WordSearch* s;
    std::int32_t base;
};

bool IsWholeWord(const void* context, std::int32_t at) noexcept {
    const auto& t = *static_cast<const WholeWordTest*>(context);
    const WordSearch& s = *t.s;
    const std::uint8_t* d = s.delimiters();
    const std::int32_t p = t.base + at;
    return (p == 0 || d[s.text[p - 1]] != 0) && (p + s.m == s.n || d[s.text[p + s.m]] != 0);
}

// Start of the first whole-word match at a candidate start from i on, or -1.
// The substring search's filter finds the occurrences and keeps the whole
// words; when occurrences that are not whole words cost it more than the
// text they cover, the start filter (or, for a long word, the walk) takes
// the starts it left.
std::int32_t FirstWholeWord(const WordSearch& s, std::int32_t i) noexcept {
    const std::int32_t last = s.n - s.m;
    if (i > last) return -1;
    const WholeWordTest test{&s, i};
    const pair_scan::Outcome found =
        FindAcceptedForward(s.text + i, s.n - i, s.word, s.m, s.foldMap, {IsWholeWord, &test});
    if (!found.handOver) return found.at < 0 ? -1 : i + found.at;
    const std::int32_t from = i + found.at + 1;
    if (s.m <= FilterLongestWord) return FilterForward(s, from, last);
    const std::int32_t candidate = word_scan::FirstCandidate(s, from);
    return candidate < 0 ? -1 : static_cast<std::int32_t>(word_scan::WalkForwardFrom(s, candidate, false)) - 1;
}

// Start of the last whole-word match ending at or before j, or -1; the same
// backward.
std::int32_t LastWholeWord(const WordSearch& s, std::int32_t j) noexcept {
    if (j < s.m) return -1;
    const WholeWordTest test{&s, 0};
    const pair_scan::Outcome found = FindAcceptedBackward(s.text, j, s.word, s.m, s.foldMap, {IsWholeWord, &test});
    if (!found.handOver) return found.at;
    const std::int32_t first = found.at - 1;  // the last start left
    if (first < 0) return -1;
    if (s.m <= FilterLongestWord) return FilterBackward(s, first);
    const std::int32_t end = word_scan::LastCandidate(s, first + s.m);
    return end < s.m ? -1 : static_cast<std::int32_t>(word_scan::WalkBackwardFrom(s, end, false)) - 1;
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
