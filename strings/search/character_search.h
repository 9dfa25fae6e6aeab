// A substring search over the characters of a multibyte text, each pair of
// characters compared by the session encoding's object: linear in the
// lengths of the text and the needle.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

struct CharacterSearch {
    EncodingObject* object = nullptr;
    // The text, up to the end of the searched region's last character.
    const std::uint8_t* text = nullptr;
    std::int64_t textBytes = 0;
    // The searched region, in 1-based characters; a hit lies wholly inside it.
    std::int64_t first = 1;
    std::int64_t last = 0;
    // The needle: its bytes and its length in characters (at least 1).
    const std::uint8_t* needle = nullptr;
    std::int64_t needleBytes = 0;
    std::int64_t needleCharacters = 0;
    bool ignoreCase = false;
    bool backward = false;  // the rightmost hit instead of the leftmost
};

// Stores in *position the character position where the needle starts at its
// leftmost (or, backward, rightmost) hit inside the region, 0 for none, and
// returns StatusOk. Without scratch room for the needle's tables it compares
// the whole needle at every start: the same answer, in quadratic time.
std::uint32_t FindCharacters(const CharacterSearch& search, std::int64_t* position) noexcept;

}  // namespace lix
