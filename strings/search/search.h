// Search and count entries of the FunctionTable.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// Slot 27: position of a substring.
std::uint32_t FIND(ArgumentBlock* block, double* result) noexcept;
// Slot 28: position of a byte of a character set.
std::uint32_t FINDC(ArgumentBlock* block, double* result) noexcept;
// Slot 24: number of bytes of a character set.
std::uint32_t COUNTC(ArgumentBlock* block, double* result) noexcept;
// Slot 29: position of a word, optionally standing alone, by Shift-And.
std::uint32_t FINDLEV(ArgumentBlock* block, double* result) noexcept;

// Slots 1, 2, 35, 36: position of the first byte in, or out of, the name-start
// class or the name class.
std::uint32_t FindNameStartChar(ArgumentBlock* block, double* result) noexcept;
std::uint32_t FindNameChar(ArgumentBlock* block, double* result) noexcept;
std::uint32_t FindNonNameStartChar(ArgumentBlock* block, double* result) noexcept;
std::uint32_t FindNonNameChar(ArgumentBlock* block, double* result) noexcept;

}  // namespace lix
