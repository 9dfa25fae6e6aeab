// Quoted sections of the word scans: a quotation mark (0x22) or an
// apostrophe (0x27) opens a section that runs to the next occurrence of the
// same byte; a doubled quote byte inside it belongs to the section. Scanning
// leftwards mirrors the rule.
#pragma once

#include <cstdint>
#include <cstring>

#include "strings/common/pair_scan.h"

namespace lix {

inline constexpr std::uint8_t QuotationMark = 0x22;
inline constexpr std::uint8_t Apostrophe = 0x27;

inline constexpr bool IsQuote(std::uint8_t c) noexcept {
    return c == QuotationMark || c == Apostrophe;
}

// Index of the first quote byte in [from, n), or -1; the kernels of the
// pair scans at `level` (16 to 64 bytes a step).
inline std::int32_t FirstQuote(simd::Level level, const std::uint8_t* text, std::int32_t from,
                               std::int32_t n) noexcept {
    if (from >= n) return -1;
    const std::int32_t hit = pair_scan::FirstOfTwo(level, text + from, n - from, QuotationMark, Apostrophe);
    return hit < 0 ? -1 : from + hit;
}

// Index of the last quote byte in [0, end), or -1.
inline std::int32_t LastQuote(simd::Level level, const std::uint8_t* text, std::int32_t end) noexcept {
    return end <= 0 ? -1 : pair_scan::LastOfTwo(level, text, end, QuotationMark, Apostrophe);
}

// The same at the level allowed now (the portable kernel for a short span).
inline std::int32_t FirstQuote(const std::uint8_t* text, std::int32_t from, std::int32_t n) noexcept {
    return FirstQuote(pair_scan::LevelFor(n - from), text, from, n);
}

inline std::int32_t LastQuote(const std::uint8_t* text, std::int32_t end) noexcept {
    return LastQuote(pair_scan::LevelFor(end), text, end);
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
        k = pair_scan::LastOfTwo(pair_scan::LevelFor(k + 1), text, k + 1, q, q);
        if (k < 0) return -1;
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
