// Room for a character result. A ResultBuffer is growable (its `pool` set:
// `allocated` bytes lie at `data` and may grow up to `maxLength`) or fixed
// (`pool` null: `maxLength` bytes lie at `data`).
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// What ReserveResultRoom does to a fixed result.
enum class FixedResult : std::uint8_t {
    // Records its room: `allocated` becomes `maxLength`. EnsureResultRoom as
    // the CAT family and QuotedWordScan call it.
    RecordRoom,
    // Leaves the record as the host gave it. The entries whose room is
    // `maxLength` whatever the result (CharAtPosition, FirstChar, SUBPAD,
    // NameLiteral) make sure of that room this way.
    AsGiven,
};

// Makes room for n bytes of a result; the one routine that grows results.
// - Growable: when `allocated` is below min(n, maxLength) it becomes that
//   size rounded up to a multiple of 1024, at most `maxLength`, and the
//   block is reallocated through `pool` (flags 0x40000000). When the pool
//   refuses, `data` is null, `allocated` holds the size asked for and the
//   status is StatusNoMemory: the entry writes nothing more.
// - Fixed: nothing to grow; `fixed` says whether `allocated` records the room.
// Returns StatusOk or StatusNoMemory.
std::uint32_t ReserveResultRoom(CharacterValue* result, std::int64_t n, FixedResult fixed) noexcept;

// The room an entry may write into: `allocated` when growable, else `maxLength`.
inline std::int64_t ResultRoom(const CharacterValue* result) noexcept {
    return result->pool != nullptr ? result->allocated : result->maxLength;
}

// True when a call that writes a character result came without a
// ResultBuffer. Entries refuse such a call with StatusInvalidArgument before
// anything else: nothing is written and no argument is marked (none is at
// fault).
inline bool LacksResult(const CharacterValue* result) noexcept { return result == nullptr; }

// True when n bytes are to be written but the result has no storage: the
// host gave room without a block behind it. Entries refuse such a result
// with StatusInvalidArgument rather than write through a null pointer.
inline bool LacksStorage(const CharacterValue* result, std::int64_t n) noexcept {
    return n > 0 && result->data == nullptr;
}

}  // namespace lix
