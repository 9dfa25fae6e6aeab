// Sixteen bytes handled at once. The compiler lowers operations on this type
// to the processor's vector instructions (SSE2 on x86-64) or to plain words
// elsewhere; a comparison gives a lane of all ones where bytes are equal.
// Every build's baseline has these instructions, so code on this type needs
// no level (level.h) and runs at every one, "portable" included.
#pragma once

#include <cstdint>
#include <cstring>

namespace lix {

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 Load16(const std::uint8_t* p) noexcept {
    Bytes16 v;
    std::memcpy(&v, p, 16);
    return v;
}

inline Bytes16 Splat16(std::uint8_t c) noexcept {
    Bytes16 v;
    for (int i = 0; i < 16; ++i) v[i] = c;
    return v;
}

}  // namespace lix
