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

// Which letters a function knows: COUNTC has neither B nor K.
enum class SetDialect { FindC, CountC };

// What a modifier list asked for besides the classes it added to the set.
struct SetModifiers {
    bool backward = false;    // B
    bool invert = false;      // K, V
    bool ignoreCase = false;  // I
    bool trim = false;        // T
    bool keep = false;        // O
    bool classAdded = false;  // any class letter
};

// Adds the bytes of class letter c (A C D F G H L N P S U W X, already
// upper-case) to `set`; false when c is no class letter.
bool AddClassLetter(std::uint8_t c, const CharTables& tables, CharacterSet& set) noexcept;

// Applies each byte of a modifier list, mapped through the UppercaseMap, at
// once: class letters add their bytes to `set`, the others set flags in
// `modifiers`. Letters the dialect does not know issue message 6 with
// (functionName, mapped byte) and are otherwise ignored.
void ApplySetModifiers(Text list, SetDialect dialect, const char* functionName,
                       const CharTables& tables, CharacterSet& set,
                       SetModifiers& modifiers) noexcept;

// Adds the bytes of a character list: each byte itself, or with ignoreCase
// its UppercaseMap and LowercaseMap images.
void AddCharacterList(Text list, bool ignoreCase, const CharTables& tables,
                      CharacterSet& set) noexcept;

inline void InvertSet(CharacterSet& set) noexcept {
    for (std::uint8_t& flag : set) flag = static_cast<std::uint8_t>(1 - flag);
}

// 0-based index of the first of the n bytes whose flag is set, or -1.
std::int32_t FindFirstInSet(const std::uint8_t* text, std::int32_t n,
                            const std::uint8_t* set) noexcept;
// 0-based index of the last of the n bytes whose flag is set, or -1.
std::int32_t FindLastInSet(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* set) noexcept;
// Number of the n bytes whose flag is set.
std::int64_t CountInSet(const std::uint8_t* text, std::int32_t n,
                        const std::uint8_t* set) noexcept;
// Number of the n bytes equal to c.
std::int64_t CountByte(const std::uint8_t* text, std::int32_t n, std::uint8_t c) noexcept;

}  // namespace lix
