// COUNTW's count over a byte text (or the multibyte scans' tokens).
#pragma once

#include <cstdint>

#include "strings/words/word_options.h"

namespace lix {

// Number of maximal runs of non-delimiters in the n bytes.
std::int64_t CountWordRuns(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* delimiters) noexcept;

// The count with the options' table and flags: runs of non-delimiters, or
// with M the delimiters plus one; with Q quoted sections are taken whole,
// matched from their right-hand end with B.
std::int64_t CountWords(const std::uint8_t* text, std::int32_t n, const CountWOptions& options) noexcept;

}  // namespace lix
