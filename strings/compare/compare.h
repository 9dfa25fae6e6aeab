// Edit-distance entries of the FunctionTable.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// Slot 23: Levenshtein distance of two strings, with optional cutoff and
// modifier lists.
std::uint32_t COMPLEV(ArgumentBlock* block, double* result) noexcept;

// Slot 21: sets the session's CostTable from pairs of operation name and
// cost. Writes no result; the result pointer is ignored.
std::uint32_t COMPCOST(ArgumentBlock* block, CharacterValue* result) noexcept;

// Slot 22: generalised edit distance of two strings under the session's
// CostTable, with optional cutoff and modifier lists.
std::uint32_t COMPGED(ArgumentBlock* block, double* result) noexcept;

}  // namespace lix
