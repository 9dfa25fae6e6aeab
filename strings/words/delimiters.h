// The word functions' delimiters: the DelimiterTable built from a character
// list and modifier letters, and the session's default table.
#pragma once

#include <cstdint>

#include "host/arguments.h"
#include "host/records.h"
#include "strings/common/character_set.h"

namespace lix {

// One flag per byte value: 1 for a delimiter.
using DelimiterTable = CharacterSet;

// Completes a table whose modifier letters are applied: adds the character
// list (trailing blanks removed with T; with I each byte's upper- and
// lower-case images instead of the byte), then inverts it with K.
void FinishDelimiterTable(Text characterList, bool trim, bool ignoreCase, bool invert,
                          const CharTables& tables, DelimiterTable& table) noexcept;

// With Q the quote bytes are never delimiters.
inline void ClearQuoteDelimiters(DelimiterTable& table) noexcept {
    table[0x22] = 0;
    table[0x27] = 0;
}

// The session's default delimiters, " .<(+&!$*);^-/,%|".
const std::uint8_t* DefaultDelimiterTable(ArgumentBlock* block) noexcept;

}  // namespace lix
