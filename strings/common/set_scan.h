// Scans of a text against 256 byte flags (a CharacterSet, a DelimiterTable,
// a name-class table): the first or last byte whose flag is set (or clear),
// how many flags are set, and how many runs of clear flags begin. Each scan
// has a portable kernel, one table look-up a byte, and vector kernels that
// classify 16 (SSSE3), 32 (AVX2) or 64 (AVX-512BW) bytes at once through two
// nibble tables (set_scan.cpp). Each scan takes a level that runs here
// (strings/simd/level.h) and runs its widest kernel at or below it, which
// lets tests run every kernel; the functions of character_set.h pass the
// level allowed at the time.
#pragma once

#include <array>
#include <cstdint>

#include "strings/simd/level.h"

namespace lix {

// The flags as a nibble classifier. Byte b is a member when
//   rows[b >> 7][b & 15] has bit ((b >> 4) & 7) set,
// that is, row table 0 holds the bytes 0x00-0x7F and row table 1 the bytes
// 0x80-0xFF, a bit for each of their eight high nibbles. `upper` is false
// when no byte of 0x80-0xFF is a member, so that the kernels can skip table 1.
struct NibbleTables {
    std::array<std::uint8_t, 16> rows[2];
    bool upper;
};
// A flag counts as set when it is not zero.
NibbleTables NibbleTablesOf(const std::uint8_t* flags) noexcept;

namespace set_scan {

// The fewest bytes any vector kernel scans: shorter texts take the portable
// kernel at every level.
inline constexpr std::int32_t ShortestVector = 16;

// 0-based index of the first (last) of the n bytes whose flag is set, or
// with member false clear; -1 when there is none.
std::int32_t FindFirst(simd::Level level, const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags,
                       bool member) noexcept;
std::int32_t FindLast(simd::Level level, const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags,
                      bool member) noexcept;

// Number of the n bytes whose flag is set. Flags are 0 or 1.
std::int64_t Count(simd::Level level, const std::uint8_t* text, std::int32_t n,
                   const std::uint8_t* flags) noexcept;

// Number of bytes whose flag is clear and that follow a byte whose flag is
// set, the byte before the first counting as set when `previous` is 1: the
// starts of runs of clear flags. Flags (and `previous`) are 0 or 1.
std::int64_t CountRunStarts(simd::Level level, const std::uint8_t* text, std::int32_t n,
                            const std::uint8_t* flags, std::uint32_t previous) noexcept;

// The portable kernels, here so that callers can look up a few bytes
// themselves before they turn to a kernel. A flag's test is
// `(flag != 0) == member`.
inline std::int32_t PortableFirst(const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags,
                                  bool member) noexcept {
    std::int32_t i = 0;
    if (member) {
        // The flags are 0 or 1, so one OR tests four of them.
        for (; i + 4 <= n; i += 4) {
            if ((flags[text[i]] | flags[text[i + 1]] | flags[text[i + 2]] | flags[text[i + 3]]) != 0) break;
        }
    }
    for (; i < n; ++i) {
        if ((flags[text[i]] != 0) == member) return i;
    }
    return -1;
}

inline std::int32_t PortableLast(const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags,
                                 bool member) noexcept {
    for (std::int32_t i = n - 1; i >= 0; --i) {
        if ((flags[text[i]] != 0) == member) return i;
    }
    return -1;
}

inline std::int64_t PortableCount(const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags) noexcept {
    // Four independent sums keep the look-ups from waiting on one another.
    std::int64_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        c0 += flags[text[i]];
        c1 += flags[text[i + 1]];
        c2 += flags[text[i + 2]];
        c3 += flags[text[i + 3]];
    }
    for (; i < n; ++i) c0 += flags[text[i]];
    return c0 + c1 + c2 + c3;
}

// Flags are 0 or 1, so `previous & !current` is the test.
inline std::int64_t PortableRunStarts(const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags,
                                      std::uint32_t previous) noexcept {
    std::int64_t count = 0;
    std::int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint32_t d0 = flags[text[i]];
        const std::uint32_t d1 = flags[text[i + 1]];
        const std::uint32_t d2 = flags[text[i + 2]];
        const std::uint32_t d3 = flags[text[i + 3]];
        count += (previous & (d0 ^ 1)) + (d0 & (d1 ^ 1)) + (d1 & (d2 ^ 1)) + (d2 & (d3 ^ 1));
        previous = d3;
    }
    for (; i < n; ++i) {
        const std::uint32_t d = flags[text[i]];
        count += previous & (d ^ 1);
        previous = d;
    }
    return count;
}

}  // namespace set_scan

}  // namespace lix
