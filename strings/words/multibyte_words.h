// Where COUNTW and FINDW hand a call to their multibyte scans.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "strings/words/delimiters.h"

namespace lix {

// Takes the call of `function` when its text holds multibyte characters of
// the session encoding: true with the entry's status in `status` when it
// made the result, false when the single-byte scan is to run.
//
// The multibyte scans give the single-byte answers counted in characters:
// each character of the text and the word becomes one token byte that keeps
// what the scans look at (delimiter or not, quote character, and which of
// the word's characters it equals), and the single-byte scans run over the
// tokens. A word of more distinct characters than there are token values
// shares its last token among the rest, and every match the scans find is
// then confirmed character by character.
bool MultibyteWordScan(WordFunction function, ArgumentBlock* block, EncodingObject* encoding,
                       double* result, std::uint32_t& status) noexcept;

}  // namespace lix
