// The word functions' delimiters: the DelimiterTable built from a character
// list and modifier letters, the session's default table, and the
// CachedWordTable that modifier O keeps for a call site.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/arguments.h"
#include "host/records.h"
#include "strings/common/character_set.h"

namespace lix {

// One flag per byte value: 1 for a delimiter.
using DelimiterTable = CharacterSet;

// The letters each word function knows differ (E, R and V are FINDW's only).
enum class WordFunction { COUNTW, FINDW };

inline const char* WordFunctionName(WordFunction function) noexcept {
    return function == WordFunction::FINDW ? "FINDW" : "COUNTW";
}

// What a modifier list asked for besides the bytes it added to the table.
struct WordFlags {
    bool backward = false;      // B
    bool numbered = false;      // E: the word's number instead of its position
    bool ignoreCase = false;    // I
    bool multiple = false;      // M: every delimiter ends a word
    bool keep = false;          // O
    bool quoted = false;        // Q
    bool stripWord = false;     // R: the word loses its leading and trailing delimiters
    bool trim = false;          // T
    bool invert = false;        // K (and V for FINDW)
};

// Builds the table from a modifier list and a character list. Each modifier
// byte, mapped through the UppercaseMap, acts at once: class letters add
// their bytes as for a CharacterSet, flag letters set their flag, blanks do
// nothing and any other byte issues message 6 (function name, mapped byte).
// The character list follows (trailing blanks removed with T; with I each
// byte's upper- and lower-case images instead of the byte), then K inverts.
void BuildDelimiterTable(Text modifiers, Text characterList, WordFunction function,
                         const CharTables& tables, DelimiterTable& table,
                         WordFlags& flags) noexcept;

// With Q the quote bytes are never delimiters.
inline void ClearQuoteDelimiters(DelimiterTable& table) noexcept {
    table[0x22] = 0;
    table[0x27] = 0;
}

// The session's default delimiters, " .<(+&!$*);^-/,%|".
const std::uint8_t* DefaultDelimiterTable(ArgumentBlock* block) noexcept;

// COUNTW's CachedWordTable.
struct CachedWordTableCountW {
    std::uint8_t backward;   // B
    std::uint8_t multiple;   // M
    std::uint8_t quoted;     // Q
    std::uint8_t trim;       // T
    DelimiterTable table;
};
static_assert(offsetof(CachedWordTableCountW, backward) == 0);
static_assert(offsetof(CachedWordTableCountW, multiple) == 1);
static_assert(offsetof(CachedWordTableCountW, quoted) == 2);
static_assert(offsetof(CachedWordTableCountW, trim) == 3);
static_assert(offsetof(CachedWordTableCountW, table) == 4);
static_assert(sizeof(CachedWordTableCountW) == 260);
static_assert(std::is_standard_layout_v<CachedWordTableCountW> &&
              std::is_trivially_copyable_v<CachedWordTableCountW>);

// FINDW's CachedWordTable. The M flag follows the table, in the byte after
// the six flags and 256 table bytes.
struct CachedWordTableFindW {
    std::uint8_t backward;   // B, or a negative start position on the caching call
    std::uint8_t numbered;   // E
    std::uint8_t ignoreCase; // I
    std::uint8_t quoted;     // Q
    std::uint8_t stripWord;  // R
    std::uint8_t trim;       // T
    DelimiterTable table;
    std::uint8_t multiple;   // M
};
static_assert(offsetof(CachedWordTableFindW, backward) == 0);
static_assert(offsetof(CachedWordTableFindW, numbered) == 1);
static_assert(offsetof(CachedWordTableFindW, ignoreCase) == 2);
static_assert(offsetof(CachedWordTableFindW, quoted) == 3);
static_assert(offsetof(CachedWordTableFindW, stripWord) == 4);
static_assert(offsetof(CachedWordTableFindW, trim) == 5);
static_assert(offsetof(CachedWordTableFindW, table) == 6);
static_assert(offsetof(CachedWordTableFindW, multiple) == 262);
static_assert(sizeof(CachedWordTableFindW) == 263);
static_assert(std::is_standard_layout_v<CachedWordTableFindW> &&
              std::is_trivially_copyable_v<CachedWordTableFindW>);

}  // namespace lix
