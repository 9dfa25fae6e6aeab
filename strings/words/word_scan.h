// The scans of COUNTW and FINDW over a byte text and a DelimiterTable.
#pragma once

#include <cstdint>

#include "host/arguments.h"

namespace lix {

// How words are formed.
struct WordRules {
    const std::uint8_t* delimiters = nullptr;  // 256 flags; with `quoted` the quote bytes are 0
    bool multiple = false;  // M: every delimiter ends a word, so empty words count
    bool quoted = false;    // Q: quoted sections stay inside their word
};

// Number of maximal runs of non-delimiters in the n bytes.
std::int64_t CountWordRuns(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* delimiters) noexcept;

// COUNTW's count: runs of non-delimiters, or with M the delimiters plus one;
// with Q quoted sections are taken whole, matched from their right-hand end
// when `backward`.
std::int64_t CountWords(const std::uint8_t* text, std::int32_t n, const WordRules& rules,
                        bool backward) noexcept;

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

// A whole-word search. A match begins at the start of the text or after a
// delimiter and ends at the end of the text or before a delimiter.
struct WordSearch {
    const std::uint8_t* text = nullptr;
    std::int32_t n = 0;
    const std::uint8_t* word = nullptr;
    std::int32_t m = 0;
    WordRules rules;
    const std::uint8_t* foldMap = nullptr;  // compare through this map (I), or null
    bool numbered = false;                  // E: answer the word's number
    MatchConfirmation confirm;              // when set, the walks below serve every search
    std::int32_t wordOffset = 0;            // where `word` begins in the word confirm knows
};

// Forward from the 0-based index `start` (0 to n): the 1-based position of
// the first match, or with `numbered` its number among the words examined;
// 0 when there is none. A start inside a word moves to the next word.
std::int64_t FindWordForward(const WordSearch& search, std::int32_t start) noexcept;

// Backward over words that end at or before the 0-based exclusive end `end`
// (0 to n): the 1-based position of the last match's first byte, or its
// number counted backward; 0 when there is none. An end inside a word moves
// to the end of the previous word.
std::int64_t FindWordBackward(const WordSearch& search, std::int32_t end) noexcept;

// The candidate walks themselves, one word at a time; the two functions
// above hand the plain cases (no E, no Q, a non-empty word, no confirmation)
// to a substring scan that gives the same answers.
std::int64_t WalkWordsForward(const WordSearch& search, std::int32_t start) noexcept;
std::int64_t WalkWordsBackward(const WordSearch& search, std::int32_t end) noexcept;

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
// trailing blanks when T applies), the delimiters (quote entries cleared with
// Q) and the flags.
struct WholeWordSearch {
    Text text;
    Text word;
    const std::uint8_t* delimiters = nullptr;
    const std::uint8_t* foldMap = nullptr;  // compare through this map (I), or null
    bool multiple = false;                  // M
    bool quoted = false;                    // Q
    bool numbered = false;                  // E
    bool stripWord = false;                 // R: the word loses its leading and trailing delimiters
    bool backward = false;                  // B (a negative start searches backward too)
    StartPosition start;
    MatchConfirmation confirm;              // equal bytes are only a sign of a match
};

// The 1-based position of the first match (the last one backward), or with
// `numbered` its number among the words examined; 0 when there is none.
std::int64_t FindWholeWord(const WholeWordSearch& search) noexcept;

}  // namespace lix
