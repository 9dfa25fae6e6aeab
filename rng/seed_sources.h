// Where seeds come from when none is given, and the conversion of a seed
// given as a floating-point number.
#pragma once

#include <cstdint>

namespace lix::rng {

// A drawn 32-bit seed: "qkbug.RNGSEED" when its low 32 bits are not 0, else
// a hardware value, else one made from the clock; 0 to 0x7FFFFFFE.
std::int32_t SeedSource32() noexcept;

// A drawn 64-bit seed: "qkbug.RNGSEED" when not 0, else a hardware value,
// else the clock mixed with the process and task numbers; values above 2048
// keep their top 53 bits.
std::uint64_t SeedSource64() noexcept;

// The seed conversion: a whole x within limit is kept; any other positive x
// becomes a whole number from 1 to min(limit, 2^53) - 1 that depends only on
// its mantissa; a missing or non-positive x gives 0.
double SeedFromDouble(double x, std::uint64_t limit) noexcept;

// The host's clock reading, in seconds.
double ClockReading() noexcept;

// Reads the clock until it moves, at most ClockWaitReadings further times,
// and returns the readings before (r0) and after (r1).
inline constexpr std::int64_t ClockWaitReadings = 10'000'000;
void WaitForClock(double* r0, double* r1) noexcept;

// Integer parts of doubles with wrap-around: the integer part of x modulo
// 2^64, negative values in two's complement. NaN and infinities give 0.
std::uint64_t WrapToUint64(double x) noexcept;

// A value whose top 16 bits are all ones: the host's missing-value pattern.
bool IsMissingPattern(double x) noexcept;

}  // namespace lix::rng
