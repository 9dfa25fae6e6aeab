/*
 * Parses and formats every number lix reads or prints. parseUnsigned and parseSigned both go
 * through parseInteger, which handles sign and 0x prefix itself before std::from_chars reads the
 * digits, and then apply the caller's range. parseDouble first rejects any character outside a
 * plain decimal number and then uses from_chars. The format functions use to_chars, and
 * formatDouble chooses the fewest digits that read back as the same double.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>

namespace lixtool {
namespace {

// Takes a leading '+' when a digit or a point follows it.
std::string_view withoutPlus(std::string_view text) {
    // "+5" becomes "5". "+-5", "++5" and a lone "+" are kept as they are, so the callers reject
    // them.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

// The magnitude is read unsigned and the sign applied after, so that the
// lowest signed value reads too.
template <typename T>
std::optional<T> parseInteger(std::string_view text) {
    text = withoutPlus(text);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    int base = 10;
    // The 0x prefix is taken only when at least one character follows it. A bare "0x" is left for
    // decimal parsing, which then fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Rejects a second sign, as in "--5" or "-+5", and an empty magnitude.
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Out-of-range magnitudes and any trailing text, blanks included, fail here.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_unsigned_v<T>) {
        if (negative) return std::nullopt;
        return magnitude;
    } else {
        constexpr std::uint64_t Max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        // A negative value may reach one past the maximum. For int64, "-9223372036854775808" has
        // magnitude 2^63 and is accepted.
        if (magnitude > Max + (negative ? 1 : 0)) return std::nullopt;
        if (!negative) return static_cast<T>(magnitude);
        // The minimum is returned directly because negating 2^63 as an int64 would overflow.
        return magnitude == Max + 1 ? std::numeric_limits<T>::min() : -static_cast<T>(magnitude);
    }
}

}  // namespace

std::optional<std::uint64_t> parseUnsigned(std::string_view text, std::uint64_t max) {
    const std::optional<std::uint64_t> v = parseInteger<std::uint64_t>(text);
    // The range check runs after parsing, so "300" with max 255 fails like bad text.
    if (!v || *v > max) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseSigned(std::string_view text, std::int64_t min, std::int64_t max) {
    const std::optional<std::int64_t> v = parseInteger<std::int64_t>(text);
    if (!v || *v < min || *v > max) return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view text) {
    text = withoutPlus(text);
    // from_chars also reads inf, nan and (with chars_format::hex) hexadecimal;
    // the host language writes none of them.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    // Only digits, point, exponent letters and signs reach here. "inf", "nan", "0x1p3" and blanks
    // have already been rejected.
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string formatDouble(double x) {
    char buffer[64];
    // Whole numbers with magnitude below 2^53 print as plain integers. For example, 3.0 prints "3"
    // and -0.0 prints "-0". 1e20 fails the test and takes the path below.
    if (x == std::floor(x) && std::fabs(x) < 9007199254740992.0) {
        if (x == 0) return std::signbit(x) ? "-0" : "0";
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(x));
        return std::string(buffer, end);
    }
    // The shortest round-trip digits, counted in scientific form, then
    // written as %g writes that many digits.
    const auto [sciEnd, sciError] =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    // Infinities and NaNs are returned as to_chars writes them: inf, -inf or nan.
    if (!std::isfinite(x)) return std::string(buffer, sciEnd);
    int digits = 0;
    // Counts the significant digits of the shortest scientific form. For example, 0.1 gives
    // "1e-01", which is 1 digit, and general format at precision 1 then prints "0.1".
    for (const char* p = buffer; p != sciEnd && *p != 'e'; ++p) digits += *p >= '0' && *p <= '9';
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, digits);
    return std::string(buffer, end);
}

std::string formatUnsigned(std::uint64_t x) {
    // 24 bytes hold the 20 digits of UINT64_MAX or a sign and 19 digits.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, end);
}

std::string formatSigned(std::int64_t x) {
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, end);
}

std::string formatHex32(std::uint32_t x) {
    char buffer[8];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, 16);
    std::string digits(buffer, end);
    // Left-pads to eight digits. For example, 255 gives "0x000000ff".
    return "0x" + std::string(8 - digits.size(), '0') + digits;
}

}  // namespace lixtool
