// Length of a text without its trailing blanks (bytes 0x20).
#pragma once

#include <cstdint>
#include <cstring>

namespace lix {

// Beyond 16 bytes the scan compares eight aligned bytes at a time against
// eight blanks, then finishes bytewise; the answer equals a bytewise scan.
inline std::int32_t TrimmedLength(const std::uint8_t* text, std::int32_t length) noexcept {
    if (length <= 0) return 0;
    std::int32_t n = length;
    if (n > 16) {
        constexpr std::uint64_t blanks = 0x2020202020202020ull;
        // Bytewise down to an 8-byte boundary of the address, then whole words.
        while (n > 0 && (reinterpret_cast<std::uintptr_t>(text + n) & 7u) != 0) {
            if (text[n - 1] != 0x20) return n;
            --n;
        }
        while (n >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text + n - 8, 8);
            if (word != blanks) break;
            n -= 8;
        }
    }
    while (n > 0 && text[n - 1] == 0x20) --n;
    return n;
}

}  // namespace lix
