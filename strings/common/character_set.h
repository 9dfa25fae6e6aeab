// CharacterSet: 256 membership flags built from a character list and
// modifier letters that add whole character classes (FINDC, COUNTC), and the
// scans over it.
#pragma once

#include <array>
#include <cstdint>

#include "host/arguments.h"

namespace lix {

using CharacterSet = std::array<std::uint8_t, 256>;

// The host's single-byte tables a set is built from.
struct CharTables {
    const std::uint8_t* upper;
    const std::uint8_t* lower;
    const std::uint8_t* classes;
};
CharTables HostCharTables() noexcept;

// Adds the bytes of class letter c (A C D F G H L N P S U W X, already
// upper-case) to `set`; false when c is no class letter.
bool AddClassLetter(std::uint8_t c, const CharTables& tables, CharacterSet& set) noexcept;

// Adds the bytes of a character list: each byte itself, or with ignoreCase
// its UppercaseMap and LowercaseMap images.
void AddCharacterList(Text list, bool ignoreCase, const CharTables& tables,
                      CharacterSet& set) noexcept;

inline void InvertSet(CharacterSet& set) noexcept {
    for (std::uint8_t& flag : set) flag = static_cast<std::uint8_t>(1 - flag);
}

// The scans below classify long texts many bytes at a time (set_scan.h)
// and short ones, or the first bytes of a long one, by table look-ups.
// Flags are 0 or 1.

// 0-based index of the first of the n bytes whose flag is set, or -1.
std::int32_t FindFirstInSet(const std::uint8_t* text, std::int32_t n,
                            const std::uint8_t* set) noexcept;
// 0-based index of the last of the n bytes whose flag is set, or -1.
std::int32_t FindLastInSet(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* set) noexcept;
// The same for the first and last byte whose flag is clear.
std::int32_t FindFirstOutsideSet(const std::uint8_t* text, std::int32_t n,
                                 const std::uint8_t* set) noexcept;
std::int32_t FindLastOutsideSet(const std::uint8_t* text, std::int32_t n,
                                const std::uint8_t* set) noexcept;
// Number of the n bytes whose flag is set.
std::int64_t CountInSet(const std::uint8_t* text, std::int32_t n,
                        const std::uint8_t* set) noexcept;
// Number of the n bytes whose flag is clear and whose predecessor's is set,
// the byte before the first counting as set when `previous` is 1: the
// starts of the runs of bytes outside the set.
std::int64_t CountRunStartsOutsideSet(const std::uint8_t* text, std::int32_t n,
                                      const std::uint8_t* set, std::uint32_t previous) noexcept;
// Number of the n bytes equal to c.
std::int64_t CountByte(const std::uint8_t* text, std::int32_t n, std::uint8_t c) noexcept;

}  // namespace lix
