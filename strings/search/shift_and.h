// The Shift-And exact search (R. Baeza-Yates and G. Gonnet, "A new approach
// to text searching", CACM 35(10), 1992) of FINDLEV: bit k of the state is
// set when the last k + 1 bytes read match the first k + 1 positions of the
// pattern. A pattern position is a word byte, or a separator standing before
// or after the word.
#pragma once

#include <array>
#include <cstdint>

namespace lix {

struct WordPattern {
    const std::uint8_t* word = nullptr;
    std::int32_t length = 0;    // bytes of the word
    bool preceded = false;      // a separator (or the region's start) before the word
    bool followed = false;      // a separator (or the region's end) after the word
    bool ignoreCase = false;    // a word byte matches its upper- and lower-case images

    std::int32_t positions() const noexcept { return length + preceded + followed; }
};

// 0-based offset in the region of the word's first byte at the leftmost
// match, or -1. `wordChars` flags the word characters (everything else is a
// separator); positions() must be 1 to 63.
template <typename Mask>
std::int32_t ShiftAndSearch(const std::uint8_t* region, std::int32_t n, const WordPattern& p,
                            const std::uint8_t* wordChars, const std::uint8_t* upper,
                            const std::uint8_t* lower) noexcept {
    static_assert(sizeof(Mask) == 4 || sizeof(Mask) == 8);
    std::array<Mask, 256> masks{};
    const std::int32_t L = p.positions();
    const Mask one = 1;
    int bit = 0;
    if (p.preceded) {
        for (int c = 0; c < 256; ++c) {
            if (wordChars[c] == 0) masks[static_cast<std::size_t>(c)] |= one;
        }
        ++bit;
    }
    for (std::int32_t k = 0; k < p.length; ++k, ++bit) {
        const std::uint8_t c = p.word[k];
        if (p.ignoreCase) {
            masks[lower[c]] |= one << bit;
            masks[upper[c]] |= one << bit;
        } else {
            masks[c] |= one << bit;
        }
    }
    if (p.followed) {
        for (int c = 0; c < 256; ++c) {
            if (wordChars[c] == 0) masks[static_cast<std::size_t>(c)] |= one << bit;
        }
    }

    const Mask accept = one << (L - 1);
    Mask state = p.preceded ? 1 : 0;  // the region's start counts as a separator
    for (std::int32_t j = 0; j < n; ++j) {
        state = static_cast<Mask>(((state << 1) | one) & masks[region[j]]);
        if ((state & accept) != 0) return j - p.length + (p.followed ? 0 : 1);
    }
    // The region's end counts as a separator.
    if (p.followed && (static_cast<Mask>(state << 1) & accept) != 0) return n - p.length;
    return -1;
}

}  // namespace lix
