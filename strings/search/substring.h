// Exact substring search over byte texts, forward (leftmost occurrence) and
// backward (rightmost), optionally comparing through a case map.
#pragma once

#include <cstdint>

namespace lix {

// 0-based offset of the leftmost occurrence of needle (nn bytes) in
// haystack (hn bytes), or -1. An empty needle is found at 0.
std::int32_t FindForward(const std::uint8_t* haystack, std::int32_t hn,
                         const std::uint8_t* needle, std::int32_t nn) noexcept;
// The rightmost occurrence, or -1. An empty needle is found at hn.
std::int32_t FindBackward(const std::uint8_t* haystack, std::int32_t hn,
                          const std::uint8_t* needle, std::int32_t nn) noexcept;

// As above, bytes compared through `map` (the UppercaseMap for FIND's I).
std::int32_t FindForwardMapped(const std::uint8_t* haystack, std::int32_t hn,
                               const std::uint8_t* needle, std::int32_t nn,
                               const std::uint8_t* map) noexcept;
std::int32_t FindBackwardMapped(const std::uint8_t* haystack, std::int32_t hn,
                                const std::uint8_t* needle, std::int32_t nn,
                                const std::uint8_t* map) noexcept;

}  // namespace lix
