// FIND, FINDC and COUNTC over the characters of a multibyte session
// encoding: the same answers as over bytes, with positions and counts in
// characters.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

std::uint32_t FindMultibyte(ArgumentBlock* block, double* result, EncodingObject* object) noexcept;
std::uint32_t FindCMultibyte(ArgumentBlock* block, double* result, EncodingObject* object) noexcept;
std::uint32_t CountCMultibyte(ArgumentBlock* block, double* result, EncodingObject* object) noexcept;

}  // namespace lix
