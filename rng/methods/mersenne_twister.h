// The twisters' regeneration pass, the hot loop of the Mersenne twister
// methods, in two forms that give the same table: word by word, and with
// SSE2 four 32-bit or two 64-bit words at a time (every x86-64 processor
// has SSE2, so the vector form needs no choice at run time). The methods
// use the vector form where it is compiled in: where the vector frame
// (strings/simd/target.h) builds the 16-byte levels.
#pragma once

#include <cstdint>

#include "strings/simd/target.h"

namespace lix::rng {

#if defined(LIX_SIMD_X86)
inline constexpr bool MtVectorRegeneration = true;
#else
inline constexpr bool MtVectorRegeneration = false;
#endif

// Regenerate all 624 (or 312) words of a table in place.
void RegenerateMt32Portable(std::uint32_t* table) noexcept;
void RegenerateMt64Portable(std::uint64_t* table) noexcept;

// The vector forms; the portable ones where SSE2 is not available.
void RegenerateMt32Vector(std::uint32_t* table) noexcept;
void RegenerateMt64Vector(std::uint64_t* table) noexcept;

}  // namespace lix::rng
