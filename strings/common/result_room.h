// Entries whose room is the result's maxLength: make that room real.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace lix {

// True when n bytes are to be written but the result has no storage: the
// host gave room without a block behind it. Entries refuse such a result
// with StatusInvalidArgument rather than write through a null pointer.
inline bool LacksStorage(const CharacterValue* result, std::int64_t n) noexcept {
    return n > 0 && result->data == nullptr;
}

// Makes n bytes (at most maxLength) writable at result->data. A growable
// result whose `allocated` is smaller is grown first, so that an entry never
// writes past the block the host really gave; a fixed one is left alone.
inline std::uint32_t ReserveResult(CharacterValue* result, std::int64_t n) noexcept {
    if (result->pool == nullptr || result->allocated >= n) return StatusOk;
    return host::ensureResultRoom(result, n);
}

}  // namespace lix
