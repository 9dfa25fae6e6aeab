// Quotation-mark choice and quoted writing, shared by name literals and CATQ.
#pragma once

#include <cstdint>
#include <cstring>

namespace lix {

inline constexpr std::uint8_t SingleQuote = '\'';
inline constexpr std::uint8_t DoubleQuote = '"';

struct QuoteCounts {
    std::int64_t singles = 0;
    std::int64_t doubles = 0;
    std::int64_t percentOrAmpersand = 0;
};

// Counts in one pass; four counters let the compiler keep them in registers.
inline QuoteCounts CountQuotes(const std::uint8_t* text, std::int64_t n) noexcept {
    QuoteCounts counts;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint8_t c = text[i];
        counts.singles += c == SingleQuote;
        counts.doubles += c == DoubleQuote;
        counts.percentOrAmpersand += (c == '%') | (c == '&');
    }
    return counts;
}

// The mark that needs the fewest doublings; a text holding a percent sign or
// an ampersand always gets single quotation marks.
inline std::uint8_t ChooseQuote(const QuoteCounts& counts) noexcept {
    return counts.singles < counts.doubles || counts.percentOrAmpersand > 0 ? SingleQuote
                                                                            : DoubleQuote;
}

inline std::int64_t OccurrencesOf(std::uint8_t mark, const QuoteCounts& counts) noexcept {
    return mark == SingleQuote ? counts.singles : counts.doubles;
}

// Writes mark, the text with every mark doubled, mark; returns the bytes written
// (n + 2 + the number of marks in the text).
inline std::int64_t WriteQuoted(std::uint8_t* out, const std::uint8_t* text, std::int64_t n,
                                std::uint8_t mark) noexcept {
    std::uint8_t* p = out;
    *p++ = mark;
    for (std::int64_t i = 0; i < n; ++i) {
        *p++ = text[i];
        if (text[i] == mark) *p++ = mark;
    }
    *p++ = mark;
    return p - out;
}

}  // namespace lix
