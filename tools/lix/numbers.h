// Every number lix reads or prints goes through here: std::from_chars in,
// std::to_chars out, so that what is printed reads back as the same value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lixtool {

// A decimal integer, or hexadecimal after 0x, within [min, max]. A leading
// '+' is taken; blanks and trailing text are not.
std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t max = UINT64_MAX);
std::optional<std::int64_t> parseSigned(std::string_view text, std::int64_t min = INT64_MIN,
                                        std::int64_t max = INT64_MAX);

// A decimal number in the host language's look: digits, an optional point
// and exponent, an optional sign. No hexadecimal, infinities or NaNs.
std::optional<double> parseDouble(std::string_view text);

// The shortest text that reads back as x, written as printf's %g would
// write it at that precision; whole numbers below 2^53 in plain digits.
// Infinities and NaNs as inf, -inf and nan.
std::string formatDouble(double x);
std::string formatUnsigned(std::uint64_t x);
std::string formatSigned(std::int64_t x);
// 0x and eight lower-case digits.
std::string formatHex32(std::uint32_t x);

}  // namespace lixtool
