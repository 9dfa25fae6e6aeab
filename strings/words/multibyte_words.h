// Where COUNTW and FINDW hand a call to their multibyte scans.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// COUNTW and FINDW over the characters of a multibyte session encoding,
// when the text holds multibyte characters.
//
// The multibyte scans give the single-byte answers counted in characters:
// each character of the text and the word becomes one token byte that keeps
// what the scans look at (delimiter or not, quote character, and which of
// the word's characters it equals), and the single-byte scans run over the
// tokens. A word of more distinct characters than there are token values
// shares its last token among the rest, and every match the scans find is
// then confirmed character by character.
std::uint32_t CountWMultibyte(ArgumentBlock* block, EncodingObject* object, double* result) noexcept;
std::uint32_t FindWMultibyte(ArgumentBlock* block, EncodingObject* object, double* result) noexcept;

}  // namespace lix
