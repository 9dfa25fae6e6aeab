// The fixed classes of name characters: the name-start class ("A"-"Z",
// "a"-"z", "_") and the name class (those and "0"-"9"). They are the
// module's own, independent of the host's tables.
#pragma once

#include <array>
#include <cstdint>

namespace lix {

using NameClassTable = std::array<std::uint8_t, 256>;

constexpr NameClassTable MakeNameClassTable(bool digits) noexcept {
    NameClassTable table{};
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = 1;
    for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = 1;
    table['_'] = 1;
    if (digits) {
        for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = 1;
    }
    return table;
}

inline constexpr NameClassTable NameStartChars = MakeNameClassTable(false);
inline constexpr NameClassTable NameChars = MakeNameClassTable(true);

}  // namespace lix
