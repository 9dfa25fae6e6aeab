// Method selection: a requested method name (or the setting
// "OSENV.KRO_RNG_METHOD") turned into a filled GeneratorMethod.
#pragma once

#include <cstdint>

#include "rng/generator_method.h"

namespace lix::rng {

// Bit of SelectMethod's flags: the name is UTF-16 text (else 8-bit text).
inline constexpr std::uint64_t SelectWideName = 0x1;

// Sets up the named method (an alias, any case, blanks around it ignored) in
// `method`. Returns 0, or 0x8c7fe80b for an unknown or unusable name and
// 0x8c7fe80c for the hardware method without hardware, MTHYBRID being set up
// in both cases. A negative length means the name is NUL-terminated.
std::uint32_t SelectMethod(const void* name, std::int64_t length, GeneratorMethod* method,
                           std::uint64_t flags) noexcept;

}  // namespace lix::rng
