// Word-scanning entries of the FunctionTable.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// Slot 26: the number of words in a text.
std::uint32_t COUNTW(ArgumentBlock* block, double* result) noexcept;
// Slot 30: the position (or number) of a word in a text.
std::uint32_t FINDW(ArgumentBlock* block, double* result) noexcept;

// Slot 25: the number of words, quoted sections kept whole.
std::uint32_t QuotedWordCount(ArgumentBlock* block, double* result) noexcept;
// Slots 38 and 39: the n-th word (from the end for n < 0), quoted sections
// kept whole; as a character result, or in the call form as a position and
// a length stored into arguments 2 and 3.
std::uint32_t QuotedWordScan(ArgumentBlock* block, CharacterValue* result) noexcept;

}  // namespace lix
