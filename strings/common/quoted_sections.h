// Quoted sections of the word scans: a quotation mark (0x22) or an
// apostrophe (0x27) opens a section that runs to the next occurrence of the
// same byte; a doubled quote byte inside it belongs to the section. Scanning
// leftwards mirrors the rule.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lix {

inline constexpr std::uint8_t QuotationMark = 0x22;
inline constexpr std::uint8_t Apostrophe = 0x27;

inline constexpr bool IsQuote(std::uint8_t c) noexcept {
    return c == QuotationMark || c == Apostrophe;
}

namespace quote_scan {

inline std::uint64_t Load8(const std::uint8_t* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;  // byte k of the text is byte k of the word, counted from the lowest
}

// High bit set in each byte of w that is a quote byte, and only there.
inline std::uint64_t QuoteBytes(std::uint64_t w) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7Full;
    auto zeroBytes = [](std::uint64_t x) { return ~(((x & lows) + lows) | x | lows); };
    return zeroBytes(w ^ (ones * QuotationMark)) | zeroBytes(w ^ (ones * Apostrophe));
}

}  // namespace quote_scan

// Index of the first quote byte in [from, n), or -1; eight bytes at a time.
inline std::int32_t FirstQuote(const std::uint8_t* text, std::int32_t from, std::int32_t n) noexcept {
    std::int32_t i = from;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t hits = quote_scan::QuoteBytes(quote_scan::Load8(text + i));
        if (hits != 0) return i + std::countr_zero(hits) / 8;
    }
    for (; i < n; ++i) {
        if (IsQuote(text[i])) return i;
    }
    return -1;
}

// Index of the last quote byte in [0, end), or -1; eight bytes at a time.
inline std::int32_t LastQuote(const std::uint8_t* text, std::int32_t end) noexcept {
    std::int32_t j = end;
    for (; j >= 8; j -= 8) {
        const std::uint64_t hits = quote_scan::QuoteBytes(quote_scan::Load8(text + j - 8));
        if (hits != 0) return j - 8 + (63 - std::countl_zero(hits)) / 8;
    }
    for (; j > 0; --j) {
        if (IsQuote(text[j - 1])) return j - 1;
    }
    return -1;
}

// text[open] is the quote byte that opens a section. Returns the index just
// past the byte that closes it, or -1 when it stays open to text[n - 1].
inline std::int32_t QuotedSectionEnd(const std::uint8_t* text, std::int32_t n,
                                     std::int32_t open) noexcept {
    const std::uint8_t q = text[open];
    std::int32_t k = open + 1;
    while (k < n) {
        const void* hit = std::memchr(text + k, q, static_cast<std::size_t>(n - k));
        if (hit == nullptr) return -1;
        k = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(hit) - text);
        if (k + 1 < n && text[k + 1] == q) {
            k += 2;  // a doubled quote byte stays inside
            continue;
        }
        return k + 1;
    }
    return -1;
}

// text[close] is a quote byte met moving leftwards. Returns the index of the
// byte that opens its section on the left, or -1 when none does.
inline std::int32_t QuotedSectionStart(const std::uint8_t* text, std::int32_t close) noexcept {
    const std::uint8_t q = text[close];
    std::int32_t k = close - 1;
    while (k >= 0) {
        if (text[k] != q) {
            --k;
            continue;
        }
        if (k > 0 && text[k - 1] == q) {
            k -= 2;  // a doubled quote byte stays inside
            continue;
        }
        return k;
    }
    return -1;
}

// True when every section opened within the n bytes also closes within them.
inline bool QuotedSectionsClosed(const std::uint8_t* text, std::int32_t n) noexcept {
    for (std::int32_t i = 0; i < n;) {
        if (!IsQuote(text[i])) {
            ++i;
            continue;
        }
        i = QuotedSectionEnd(text, n, i);
        if (i < 0) return false;
    }
    return true;
}

// The same, with sections matched from their right-hand end.
inline bool QuotedSectionsClosedLeftwards(const std::uint8_t* text, std::int32_t n) noexcept {
    for (std::int32_t j = n - 1; j >= 0;) {
        if (!IsQuote(text[j])) {
            --j;
            continue;
        }
        j = QuotedSectionStart(text, j);
        if (j < 0) return false;
        --j;
    }
    return true;
}

// Index just past the word that starts at text[i] (not a delimiter): up to the
// next delimiter outside a quoted section, or the end of the text.
template <typename IsDelimiter>
inline std::int32_t QuotedWordEnd(const std::uint8_t* text, std::int32_t n, std::int32_t i,
                                  IsDelimiter isDelimiter) noexcept {
    while (i < n && !isDelimiter(text[i])) {
        if (IsQuote(text[i])) {
            i = QuotedSectionEnd(text, n, i);
            if (i < 0) return n;
        } else {
            ++i;
        }
    }
    return i;
}

// Index of the first byte of the word whose last byte is text[j - 1] (not a
// delimiter), with sections matched from their right-hand end.
template <typename IsDelimiter>
inline std::int32_t QuotedWordStart(const std::uint8_t* text, std::int32_t j,
                                    IsDelimiter isDelimiter) noexcept {
    while (j > 0 && !isDelimiter(text[j - 1])) {
        if (IsQuote(text[j - 1])) {
            j = QuotedSectionStart(text, j - 1);
            if (j < 0) return 0;
        } else {
            --j;
        }
    }
    return j;
}

}  // namespace lix
