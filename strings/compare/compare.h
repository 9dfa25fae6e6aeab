// Edit-distance entries of the FunctionTable.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// Slot 23: Levenshtein distance of two strings, with optional cutoff and
// modifier lists.
std::uint32_t COMPLEV(ArgumentBlock* block, double* result) noexcept;

}  // namespace lix
