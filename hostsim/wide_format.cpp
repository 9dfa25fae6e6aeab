/*
 * Formats a printf-style UTF-16 format string into a UTF-16 string. formatWide walks the format,
 * parses each % directive into a Directive (flags, width, precision, length, conversion) and pulls
 * its argument from a copy of the caller's va_list. Numbers go through the narrow snprintf with a
 * rebuilt format, and its bytes are widened one per unit. Strings and characters are built
 * directly and padded with spaces by pad. %s and %c take UTF-16 arguments by default; with h or hh
 * they take narrow bytes, which are widened as ISO-8859-1.
 */
#include "hostsim/wide_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

#include "hostsim/utf16.h"

namespace hostsim {
namespace {

// va_list is an array type on some targets; wrapping it lets helpers share one.
struct Arguments {
    // Helpers take Arguments by reference, so every va_arg advances the one shared list in
    // argument order.
    std::va_list list;
};

enum class Length { None, Char, Short, Long, LongLong, Max, Size, Diff, LongDouble };

struct Directive {
    std::string flags;
    // A value of -1 in width or precision means the directive did not give one.
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Digits of a width or precision; large values saturate rather than overflow.
int readNumber(const char16_t*& p) {
    // Once n reaches 100000000, further digits are consumed but ignored. For example, "9999999999"
    // gives 999999999 and leaves p after the last digit.
    int n = 0;
    while (isDigit(*p)) {
        if (n < 100000000) n = n * 10 + (*p - u'0');
        ++p;
    }
    return n;
}

// The narrow printf format for one numeric conversion.
std::string narrowSpec(const Directive& directive, const char* length) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely on "." + string.
    std::string out = "%";
    // For example, flags "-", width 8, precision 2, length "ll" and conversion 'd' produce
    // "%-8.2lld".
    out += directive.flags;
    if (directive.width >= 0) out += std::to_string(directive.width);
    if (directive.precision >= 0) {
        out += '.';
        out += std::to_string(directive.precision);
    }
    out += length;
    out += directive.conversion;
    return out;
}

template <class T>
std::u16string formatNumber(const Directive& directive, const char* length, T value) {
    const std::string format = narrowSpec(directive, length);
    char small[128];
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // The 128-byte buffer covers most output. For a longer result, n tells the exact size, and the
    // second call writes into n+1 bytes to leave room for the terminator, which is then trimmed
    // off.
    const int n = std::snprintf(small, sizeof small, format.c_str(), value);
    // A negative result from snprintf (an encoding failure) yields empty text rather than an
    // error.
    if (n < 0) return {};
    std::string text;
    if (static_cast<std::size_t>(n) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(n));
    } else {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), format.c_str(), value);
        text.resize(static_cast<std::size_t>(n));
    }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    return widenLatin1(text);
}

// Only strings and characters pass through here, because snprintf already pads numbers. The '0'
// flag is ignored and only '-' is looked at.
std::u16string pad(std::u16string text, const Directive& directive) {
    if (directive.width > 0 && text.size() < static_cast<std::size_t>(directive.width)) {
        const std::size_t fill = static_cast<std::size_t>(directive.width) - text.size();
        if (directive.flags.find('-') != std::string::npos)
            text.append(fill, u' ');
        else
            text.insert(0, fill, u' ');
    }
    return text;
}

std::u16string signedValue(const Directive& directive, Arguments& args) {
    long long value = 0;
    switch (directive.length) {
        // Arguments are read at their promoted type and then narrowed. For example, hh with 300
        // gives 44 after the cast to signed char, and every value is then printed with "ll".
        case Length::Char: value = static_cast<signed char>(va_arg(args.list, int)); break;
        case Length::Short: value = static_cast<short>(va_arg(args.list, int)); break;
        case Length::Long: value = va_arg(args.list, long); break;
        case Length::LongLong: value = va_arg(args.list, long long); break;
        case Length::Max: value = static_cast<long long>(va_arg(args.list, std::intmax_t)); break;
        case Length::Size:
        // z and t both read a ptrdiff_t here, while the unsigned path reads a size_t for both.
        case Length::Diff: value = static_cast<long long>(va_arg(args.list, std::ptrdiff_t)); break;
        default: value = va_arg(args.list, int); break;
    }
    return formatNumber(directive, "ll", value);
}

std::u16string unsignedValue(const Directive& directive, Arguments& args) {
    unsigned long long value = 0;
    switch (directive.length) {
        case Length::Char: value = static_cast<unsigned char>(va_arg(args.list, unsigned)); break;
        case Length::Short: value = static_cast<unsigned short>(va_arg(args.list, unsigned)); break;
        case Length::Long: value = va_arg(args.list, unsigned long); break;
        case Length::LongLong: value = va_arg(args.list, unsigned long long); break;
        case Length::Max:
            value = static_cast<unsigned long long>(va_arg(args.list, std::uintmax_t));
            break;
        case Length::Size:
        case Length::Diff: value = static_cast<unsigned long long>(va_arg(args.list, std::size_t)); break;
        default: value = va_arg(args.list, unsigned); break;
    }
    return formatNumber(directive, "ll", value);
}

std::u16string text(const Directive& directive, Arguments& args) {
    // Precision caps the number of units scanned, so the argument need not be terminated within
    // that many units.
    const std::size_t limit =
        directive.precision >= 0 ? static_cast<std::size_t>(directive.precision) : std::u16string::npos;
    std::u16string out;
    if (directive.length == Length::Short || directive.length == Length::Char) {
        const char* bytes = va_arg(args.list, const char*);
        // A null argument prints as "(null)", and the precision can cut that text short too.
        if (bytes == nullptr) bytes = "(null)";
        std::size_t n = 0;
        while (n < limit && bytes[n] != '\0') ++n;
        out = widenLatin1(std::string_view(bytes, n));
    } else {
        const char16_t* units = va_arg(args.list, const char16_t*);
        if (units == nullptr) units = u"(null)";
        std::size_t n = 0;
        while (n < limit && units[n] != u'\0') ++n;
        out.assign(units, n);
    }
    return pad(std::move(out), directive);
}

std::u16string character(const Directive& directive, Arguments& args) {
    const int value = va_arg(args.list, int);
    // With h or hh only the low byte of the argument is kept; otherwise the int is truncated to
    // one UTF-16 unit.
    const char16_t unit = (directive.length == Length::Short || directive.length == Length::Char)
                              ? static_cast<char16_t>(static_cast<unsigned char>(value))
                              : static_cast<char16_t>(value);
    return pad(std::u16string(1, unit), directive);
}

}  // namespace

std::u16string formatWide(const char16_t* format, std::va_list list) {
    std::u16string out;
    // A null format gives empty output and reads no arguments.
    if (format == nullptr) return out;
    Arguments args;
    // The copy leaves the caller's list unconsumed; va_end at the end releases only the copy.
    va_copy(args.list, list);
    const char16_t* p = format;
    while (*p != u'\0') {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        // start is kept so that unknown or truncated directives can be copied out verbatim.
        const char16_t* start = p++;
        Directive directive;
        // Flags are taken in any order and repeats are kept; they reach snprintf as they are.
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            directive.flags.push_back(static_cast<char>(*p++));
        if (*p == u'*') {
            ++p;
            directive.width = va_arg(args.list, int);
            if (directive.width < 0) {
                // A negative width from the arguments means left-justified.
                directive.flags.push_back('-');
                // Negating INT_MIN would overflow, so that width becomes 0.
                directive.width = directive.width == std::numeric_limits<int>::min() ? 0 : -directive.width;
            }
        } else if (isDigit(*p)) {
            directive.width = readNumber(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                ++p;
                directive.precision = va_arg(args.list, int);
                if (directive.precision < 0) directive.precision = -1;  // as if none were given
            } else {
                directive.precision = readNumber(p);
            }
        }
        if (*p == u'h') {
            ++p;
            directive.length = Length::Short;
            if (*p == u'h') {
                ++p;
                directive.length = Length::Char;
            }
        } else if (*p == u'l') {
            ++p;
            directive.length = Length::Long;
            if (*p == u'l') {
                ++p;
                directive.length = Length::LongLong;
            }
        } else if (*p == u'j' || *p == u'z' || *p == u't' || *p == u'L') {
            directive.length = *p == u'j'   ? Length::Max
                          : *p == u'z' ? Length::Size
                          : *p == u't' ? Length::Diff
                                       : Length::LongDouble;
            ++p;
        }
        const char16_t conversion = *p;
        // A format that ends inside a directive copies everything from its '%' to the end as
        // literal text.
        if (conversion == u'\0') {
            out.append(start, p);  // a format that ends inside a conversion
            break;
        }
        ++p;
        directive.conversion = static_cast<char>(conversion);
        switch (conversion) {
            case u'd':
            case u'i': out += signedValue(directive, args); break;
            case u'u':
            case u'o':
            case u'x':
            case u'X': out += unsignedValue(directive, args); break;
            case u'e': case u'E': case u'f': case u'F':
            case u'g': case u'G': case u'a': case u'A':
                if (directive.length == Length::LongDouble)
                    out += formatNumber(directive, "L", va_arg(args.list, long double));
                else
                    out += formatNumber(directive, "", va_arg(args.list, double));
                break;
            case u's':
            case u'S': out += text(directive, args); break;
            case u'c':
            case u'C': out += character(directive, args); break;
            case u'p': {
                Directive pointer = directive;
                // Precision is dropped for %p, while flags and width still reach snprintf; any
                // length modifier is ignored.
                pointer.precision = -1;
                out += formatNumber(pointer, "", va_arg(args.list, void*));
                break;
            }
            // %n consumes its pointer argument so that later arguments stay aligned, but nothing
            // is written through it.
            case u'n': (void)va_arg(args.list, void*); break;
            // Any flags, width or precision given with %% are parsed and then discarded, but a '*'
            // among them still consumes an argument.
            case u'%': out.push_back(u'%'); break;
            // An unknown conversion copies the whole directive, its letter included; no argument
            // is read for the conversion itself.
            default: out.append(start, p); break;
        }
    }
    va_end(args.list);
    return out;
}

}  // namespace hostsim
