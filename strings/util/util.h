// Character positions, padding and names.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

std::uint32_t CharAtPosition(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t FirstChar(CharacterValue* text, CharacterValue* result) noexcept;
std::uint32_t SubstringIndex(ArgumentBlock* args, double* result) noexcept;
std::uint32_t SUBPAD(ArgumentBlock* args, CharacterValue* result) noexcept;

std::uint32_t NameLiteral(CharacterValue* text, CharacterValue* result) noexcept;
std::uint32_t NameIsValid(ArgumentBlock* args, double* result) noexcept;
std::uint32_t NameCheckCode(ArgumentBlock* args, double* result) noexcept;

}  // namespace lix
