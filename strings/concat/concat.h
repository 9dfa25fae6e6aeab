// The concatenation entries: the CAT family and CATQ.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

std::uint32_t CAT(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t CATB(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t CATC(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t CATM(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t CATS(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t CATT(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t CATX(ArgumentBlock* args, CharacterValue* result) noexcept;
std::uint32_t CATQ(ArgumentBlock* args, CharacterValue* result) noexcept;

}  // namespace lix
