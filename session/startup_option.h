// The start-up options the host was given (its option 4163).
#pragma once

#include <cstdint>

namespace lix {

// The value of a start-up option: 0 when absent, 1 when present without a
// value, else its integer value. A later mention replaces an earlier one.
std::int32_t FindStartupOptionValue(const char* name) noexcept;

}  // namespace lix
