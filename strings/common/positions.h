// 1-based positions, substrings and padded copies.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "strings/common/two_way.h"

namespace lix {

// 0-based offset of the first occurrence of pattern in text, or -1. An empty
// pattern is found at 0, even in an empty text; a negative pattern length
// means the pattern is zero-terminated; a null pattern with a nonzero length
// counts as found at 0. Blanks are ordinary bytes.
inline std::int32_t FindSubstring(const std::uint8_t* text, std::int32_t textLength,
                                  const std::uint8_t* pattern, std::int32_t patternLength) noexcept {
    if (patternLength == 0) return 0;
    if (pattern == nullptr) return 0;
    if (patternLength < 0) {
        patternLength = static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(pattern)));
        if (patternLength == 0) return 0;
    }
    if (textLength <= 0 || patternLength > textLength) return -1;
    // Candidates by the first byte; once their comparisons cost more than
    // the text they cover, the rest goes to the two-way search.
    const std::uint8_t first = pattern[0];
    const std::int32_t last = textLength - patternLength;
    SearchBudget budget(patternLength);
    for (std::int32_t i = 0; i <= last; ++i) {
        const void* hit = std::memchr(text + i, first, static_cast<std::size_t>(last - i + 1));
        if (hit == nullptr) return -1;
        i = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(hit) - text);
        const std::int32_t same = MatchLength(text + i, pattern, patternLength);
        if (same == patternLength) return i;
        if (!budget.spend(same, i)) {
            const std::int32_t found = TwoWayForward(text + i + 1, textLength - i - 1, pattern, patternLength);
            return found < 0 ? -1 : i + 1 + found;
        }
    }
    return -1;
}

// Copies the smaller of the two lengths (the areas may overlap) and fills
// the rest of the field with blanks.
inline void CopyPadded(const std::uint8_t* source, std::int64_t sourceLength, std::uint8_t* field,
                       std::int64_t fieldLength) noexcept {
    if (fieldLength <= 0) return;
    const std::int64_t n = sourceLength < 0 ? 0 : (sourceLength < fieldLength ? sourceLength : fieldLength);
    if (n > 0) std::memmove(field, source, static_cast<std::size_t>(n));
    std::memset(field + n, ' ', static_cast<std::size_t>(fieldLength - n));
}

// x truncated toward zero, saturated to the 64-bit range (NaN gives 0).
inline std::int64_t TruncateToInt64(double x) noexcept {
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!(x == x)) return 0;
    if (x >= limit) return std::numeric_limits<std::int64_t>::max();
    if (x <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

// x truncated toward zero as a 32-bit integer; a value outside that range
// becomes the most negative one, a position far before any text.
inline std::int32_t TruncateToInt32OrFarBefore(double x) noexcept {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// a - b, saturated to the 64-bit range.
inline std::int64_t SubtractSaturated(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return r;
}

}  // namespace lix
