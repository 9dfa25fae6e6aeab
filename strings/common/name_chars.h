// The fixed classes of name characters: the name-start class ("A"-"Z",
// "a"-"z", "_") and the name class (those and "0"-"9"). They are the
// module's own, independent of the host's tables, and are written down
// here once: the name searches, the name rules, the class letters F and N
// and the multibyte lists of F and N all take them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lix {

// The name class; its first 53 characters are the name-start class.
inline constexpr std::string_view NameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789";
inline constexpr std::string_view NameStartCharacters = NameCharacters.substr(0, 53);
static_assert(NameStartCharacters.back() == '_');

inline constexpr bool IsLowercaseLetter(char c) noexcept { return c >= 'a' && c <= 'z'; }

using NameClassTable = std::array<std::uint8_t, 256>;

constexpr NameClassTable MakeNameClassTable(std::string_view members) noexcept {
    NameClassTable table{};
    for (const char c : members) table[static_cast<std::uint8_t>(c)] = 1;
    return table;
}

inline constexpr NameClassTable NameStartChars = MakeNameClassTable(NameStartCharacters);
inline constexpr NameClassTable NameChars = MakeNameClassTable(NameCharacters);

}  // namespace lix
