// The host's naming rules: which bytes a name may hold, how long it may be,
// and the quoted name-literal form ('a b'N).
#pragma once

#include <array>
#include <cstdint>

#include "host/records.h"
#include "strings/common/name_chars.h"

namespace lix {

using ByteTable = std::array<std::uint8_t, 256>;

// 1 for each byte outside the name class (and, unless they are allowed, for
// the lower-case letters).
constexpr ByteTable MakeNameTable(bool lowerCaseAllowed) noexcept {
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        const bool allowed = NameChars[static_cast<std::size_t>(c)] != 0 &&
                             (lowerCaseAllowed || !IsLowercaseLetter(static_cast<char>(c)));
        table[static_cast<std::size_t>(c)] = allowed ? 0 : 1;
    }
    return table;
}

// 1 for a byte that may not appear in a name: the general table allows
// letters of either case, digits and the underscore; the upper-case table
// allows no lower-case letters.
inline constexpr ByteTable GeneralNameTable = MakeNameTable(true);
inline constexpr ByteTable UpperNameTable = MakeNameTable(false);

inline constexpr std::int32_t NameMaxLength = 32;
inline constexpr std::int32_t ShortNameMaxLength = 8;

enum class NameRule : std::uint8_t { General, Upper, Short, Any, NameLiteral };

// Check codes: why a name is or is not valid.
namespace NameCheck {
inline constexpr int Empty = -1;
inline constexpr int TooLong = -2;
inline constexpr int Valid = 0;
inline constexpr int LeadingDigit = 1;
inline constexpr int BadCharacter = 2;
inline constexpr int MalformedLiteral = 3;
}  // namespace NameCheck

// True when some byte of the text has a 1 in the table.
inline bool HasByteIn(const ByteTable& table, const std::uint8_t* text, std::int64_t n) noexcept {
    std::uint8_t any = 0;
    for (std::int64_t i = 0; i < n; ++i) any |= table[text[i]];
    return any != 0;
}

// Parses a name literal: a quotation mark q, the content with every q
// doubled, q, and one byte that uppercaseMap maps to 'N', which must be the
// text's last. Returns the content length (doubled marks counted once), or
// -1 when the text is not such a literal. When buffer is given, the first
// `room` bytes of the content are stored there.
inline std::int64_t ParseNameLiteral(const std::uint8_t* text, std::int64_t n,
                                     const std::uint8_t* uppercaseMap, std::uint8_t* buffer = nullptr,
                                     std::int64_t room = 0) noexcept {
    if (n < 1) return -1;
    const std::uint8_t q = text[0];
    if (q != '\'' && q != '"') return -1;
    std::int64_t content = 0;
    for (std::int64_t i = 1; i < n; ++i) {
        std::uint8_t c = text[i];
        if (c == q) {
            if (i + 1 >= n) return -1;          // closing mark without its N
            if (text[i + 1] != q) {             // the closing mark
                return i + 2 == n && uppercaseMap[text[i + 1]] == 'N' ? content : -1;
            }
            ++i;                                // a doubled mark stands for one
        }
        if (buffer != nullptr && content < room) buffer[content] = c;
        ++content;
    }
    return -1;                                  // no closing mark
}

// The check code of a name of n bytes under a rule. classTable is the host's
// CharClassTable (digits by bit 0x04), uppercaseMap its UppercaseMap.
inline int JudgeName(const std::uint8_t* name, std::int64_t n, NameRule rule,
                     const std::uint8_t* classTable, const std::uint8_t* uppercaseMap) noexcept {
    if (rule == NameRule::NameLiteral) {
        // A quoted literal is judged by its content under the any rule; any
        // other text as a general name.
        if (n > 0 && (name[0] == '\'' || name[0] == '"')) {
            const std::int64_t content = ParseNameLiteral(name, n, uppercaseMap);
            if (content < 0) return NameCheck::MalformedLiteral;
            if (content == 0) return NameCheck::Empty;
            return content > NameMaxLength ? NameCheck::TooLong : NameCheck::Valid;
        }
        rule = NameRule::General;
    }
    if (n <= 0) return NameCheck::Empty;
    if (n > (rule == NameRule::Short ? ShortNameMaxLength : NameMaxLength)) return NameCheck::TooLong;
    if (rule == NameRule::Any) return NameCheck::Valid;
    if ((classTable[name[0]] & CharClass::Digit) != 0) return NameCheck::LeadingDigit;
    const ByteTable& table = rule == NameRule::Upper ? UpperNameTable : GeneralNameTable;
    return HasByteIn(table, name, n) ? NameCheck::BadCharacter : NameCheck::Valid;
}

}  // namespace lix
