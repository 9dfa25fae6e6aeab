// Moves a text within its field: left, right or centre.
#pragma once

#include <cstdint>
#include <cstring>

#include "strings/common/trimmed_length.h"

namespace lix {

struct Justified {
    std::int32_t start = 0;   // offset of the text in the field after the move
    std::int32_t length = 0;  // its length without edge blanks
};

// Justifies the n bytes at text in place by mode 'L', 'R' or 'C' (either
// case; any other mode leaves the text where it is). The bytes the text
// leaves are filled with blanks. An all-blank field is left untouched.
inline Justified JustifyInPlace(std::uint8_t* text, std::int32_t n, std::uint8_t mode) noexcept {
    std::int32_t lead = 0;
    while (lead < n && text[lead] == ' ') ++lead;
    if (lead >= n) return {};
    const std::int32_t m = TrimmedLength(text + lead, n - lead);
    std::int32_t shift = 0;
    switch (mode | 0x20) {
        case 'l': shift = -lead; break;
        case 'r': shift = n - lead - m; break;
        case 'c': shift = (n - lead) - (n + m + 1) / 2; break;
        default: break;
    }
    if (shift != 0) {
        std::memmove(text + lead + shift, text + lead, static_cast<std::size_t>(m));
        if (shift > 0) {
            std::memset(text + lead, ' ', static_cast<std::size_t>(shift));
        } else {
            std::memset(text + lead + shift + m, ' ', static_cast<std::size_t>(-shift));
        }
    }
    return {lead + shift, m};
}

}  // namespace lix
