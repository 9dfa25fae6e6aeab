// FINDW's whole-word search over a byte text (or the multibyte scans'
// tokens). A match begins at the start of the text or after a delimiter and
// ends at the end of the text or before a delimiter. Two strategies give the
// same answers: the candidate walk, which serves every search, and the
// substring scan with its candidate filter, which serves the plain ones
// faster; FindWordForward and FindWordBackward choose between them.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/arguments.h"
#include "strings/common/character_set.h"
#include "strings/words/word_options.h"

namespace lix {

// Where a byte may stand for several characters (the multibyte scans'
// tokens, once a word holds more distinct characters than there are token
// values), equal bytes are only a sign of a match. `equal` then decides
// whether the m units of the text from index `textStart` are those of the
// word from index `wordStart` (both 0-based, the word's counted before R
// strips it).
struct MatchConfirmation {
    bool (*equal)(const void* context, std::int32_t textStart, std::int32_t wordStart,
                  std::int32_t m) noexcept = nullptr;
    const void* context = nullptr;
};

// One search: the text and the word (R already applied), FINDW's options
// (quote entries of the table cleared with Q), and how bytes compare.
struct WordSearch {
    const std::uint8_t* text = nullptr;
    std::int32_t n = 0;
    const std::uint8_t* word = nullptr;
    std::int32_t m = 0;
    const FindWOptions* options = nullptr;
    const std::uint8_t* foldMap = nullptr;  // compare through this map (I), or null
    MatchConfirmation confirm;              // when set, the walk serves every search
    std::int32_t wordOffset = 0;            // where `word` begins in the word confirm knows
    // With Q: the delimiters and the two quote bytes, where the walk stops
    // to decide; without it the walk looks at each byte itself.
    const std::uint8_t* stops = nullptr;

    const std::uint8_t* delimiters() const noexcept { return options->table.data(); }
    bool multiple() const noexcept { return options->multiple != 0; }
    bool quoted() const noexcept { return options->quoted != 0; }
    bool numbered() const noexcept { return options->numbered != 0; }
};

// Forward from the 0-based index `start` (0 to n): the 1-based position of
// the first match, or with E its number among the words examined; 0 when
// there is none. A start inside a word moves to the next word.
std::int64_t FindWordForward(const WordSearch& search, std::int32_t start) noexcept;

// Backward over words that end at or before the 0-based exclusive end `end`
// (0 to n): the 1-based position of the last match's first byte, or its
// number counted backward; 0 when there is none. An end inside a word moves
// to the end of the previous word.
std::int64_t FindWordBackward(const WordSearch& search, std::int32_t end) noexcept;

// The two strategies, with the same contract as the two functions above.
// The walk goes from candidate to candidate one word at a time (word_walk.cpp).
std::int64_t WalkWordsForward(const WordSearch& search, std::int32_t start) noexcept;
std::int64_t WalkWordsBackward(const WordSearch& search, std::int32_t end) noexcept;
// The scan finds occurrences of the word and keeps the whole words
// (word_filter.cpp); it serves only searches without Q or a confirmation, of
// a non-empty word, and with E only when the word's ends are word bytes.
std::int64_t ScanWordsForward(const WordSearch& search, std::int32_t start) noexcept;
std::int64_t ScanWordsBackward(const WordSearch& search, std::int32_t end) noexcept;

// Where FINDW's search begins. `position` is 1-based; 0 means the whole text.
struct StartPosition {
    std::int32_t position = 0;
    bool negative = false;  // searches backward from position
    bool beyond = false;    // beyond the end of the text: nothing is found
};

// A start position x over a text of `length`: x >= 0 beyond the length finds
// nothing, else starts there; x < 0 searches backward from min(-x, length).
StartPosition StartFrom(double x, std::int32_t length) noexcept;

// FINDW once its arguments are read: the text and the word (without their
// trailing blanks when T applies), where to start, the options and how bytes
// compare. The 1-based position of the first match (the last one backward),
// or with E its number among the words examined; 0 when there is none.
std::int64_t FindWholeWord(Text text, Text word, StartPosition start, const FindWOptions& options,
                           const std::uint8_t* foldMap, MatchConfirmation confirm = {}) noexcept;

// ------------------------------------------- pieces the two strategies share

namespace word_scan {

// The first delimiter at index `from` or later among the n bytes, or -1.
inline std::int32_t FirstDelimiter(const std::uint8_t* text, std::int32_t from, std::int32_t n,
                                   const std::uint8_t* d) noexcept {
    const std::int32_t hit = FindFirstInSet(text + from, n - from, d);
    return hit < 0 ? -1 : from + hit;
}

// The last delimiter before index j, or -1.
inline std::int32_t LastDelimiter(const std::uint8_t* text, std::int32_t j, const std::uint8_t* d) noexcept {
    return FindLastInSet(text, j, d);
}

// The m bytes at a and b are equal (through `fold` when given).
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

// The first word start at or after i (i itself unless it lies inside a
// word), or -1.
std::int32_t FirstCandidate(const WordSearch& s, std::int32_t i) noexcept;
// The last word end at or before j (j itself unless it lies inside a word), or -1.
std::int32_t LastCandidate(const WordSearch& s, std::int32_t j) noexcept;

// The walk from a candidate start i (end j), counting words when `numbered`.
std::int64_t WalkForwardFrom(const WordSearch& s, std::int32_t i, bool numbered) noexcept;
std::int64_t WalkBackwardFrom(const WordSearch& s, std::int32_t j, bool numbered) noexcept;

}  // namespace word_scan

}  // namespace lix
