#include "hostsim/number_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace hostsim {
namespace {

// Significant digits of |x| rounded to `digits`, and the decimal exponent of the first.
struct Decimal {
    std::string digits;  // no trailing zeros (at least one digit)
    int exponent = 0;
};

// Reads the digits and exponent of std::to_chars's scientific form ("d.ddde-xx").
Decimal fromScientific(const char* first, const char* last) {
    Decimal d;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p)
        if (*p != '.') d.digits.push_back(*p);
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// |x| rounded to `digits` significant digits, from its exact binary value.
Decimal roundTo(double magnitude, int digits) {
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, digits - 1);
    return fromScientific(buffer, r.ptr);
}

// The fewest significant digits that read back as exactly |x|. Where several
// strings of that many digits read back (beside a power of two the doubles
// below lie closer together than those above), the one nearest x: rounding x
// to that many digits may give one that does not read back.
Decimal shortest(double magnitude) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    return fromScientific(buffer, r.ptr);
}

std::string plainForm(const Decimal& d) {
    std::string s;
    if (d.exponent < 0) {
        s = "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    } else {
        const auto intDigits = static_cast<std::size_t>(d.exponent) + 1;
        if (d.digits.size() <= intDigits) {
            s = d.digits + std::string(intDigits - d.digits.size(), '0');
        } else {
            s = d.digits.substr(0, intDigits) + "." + d.digits.substr(intDigits);
        }
    }
    return s;
}

std::string eForm(const Decimal& d) {
    std::string s = d.digits.substr(0, 1);
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "." + string.
    if (d.digits.size() > 1) {
        s += '.';
        s.append(d.digits, 1);
    }
    s += 'E';
    s += std::to_string(d.exponent);
    return s;
}

// The text of |x| within `room` characters that shows the most significant
// digits: the shortest exact digits when they fit (plain notation first),
// else |x| rounded to fewer digits. At each digit count plain notation is
// taken when it fits and E notation otherwise; empty when nothing fits.
std::string bestWithin(double magnitude, const Decimal& exact, int room) {
    const auto fits = [room](const std::string& s) { return static_cast<int>(s.size()) <= room; };
    for (int digits = static_cast<int>(exact.digits.size()); digits >= 1; --digits) {
        // Rounding starts from the binary value; the shortest digits stand
        // for it when none are dropped, so no digit beyond them is shown.
        const Decimal d = digits == static_cast<int>(exact.digits.size()) ? exact : roundTo(magnitude, digits);
        std::string plain = plainForm(d);
        if (fits(plain)) return plain;
        std::string e = eForm(d);
        if (fits(e)) return e;
    }
    return {};
}

}  // namespace

std::string formatBest(double x, int width) {
    if (width < 1) width = 1;
    if (width > 32) width = 32;
    const auto field = static_cast<std::size_t>(width);
    auto rightAligned = [&](const std::string& s) { return std::string(field - s.size(), ' ') + s; };

    if ((std::bit_cast<std::uint64_t>(x) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull)
        return rightAligned(".");
    if (x == 0) return rightAligned("0");

    const bool negative = x < 0;
    const double magnitude = std::fabs(x);
    const int room = width - (negative ? 1 : 0);
    const Decimal exact = shortest(magnitude);

    const std::string body = room > 0 ? bestWithin(magnitude, exact, room) : std::string();
    if (body.empty()) return std::string(field, '*');
    return rightAligned((negative ? "-" : "") + body);
}

}  // namespace hostsim
