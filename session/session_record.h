// The per-session record kept in session slot 37. Other users of the slot
// read it too, so its layout is fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/records.h"

namespace lix {

struct SessionContext {
    std::uint8_t reserved0[4];
    std::int32_t zero;                 // 0x04
    void* randomStream;                // 0x08
    std::uint8_t reserved1[8];
    double minusPi;                    // 0x18
    std::uint8_t reserved2[16];
    std::uint8_t* delimiterTable;      // 0x30: 256 flags, the default word delimiters
    std::uint8_t yearCutoff[8];        // 0x38: as the named-numeric-option service stores it
    std::uint8_t* secondTable;         // 0x40: 256 bytes, all zero
    char shortText[8];                 // 0x48: blank-padded
    std::int16_t shortTextLength;      // 0x50
    std::uint8_t reserved3[62];
    std::int64_t* costTable;           // 0x90: null until the cost table is first set
    std::uint8_t reserved4[72];
};
static_assert(offsetof(SessionContext, zero) == 0x04);
static_assert(offsetof(SessionContext, randomStream) == 0x08);
static_assert(offsetof(SessionContext, minusPi) == 0x18);
static_assert(offsetof(SessionContext, delimiterTable) == 0x30);
static_assert(offsetof(SessionContext, yearCutoff) == 0x38);
static_assert(offsetof(SessionContext, secondTable) == 0x40);
static_assert(offsetof(SessionContext, shortText) == 0x48);
static_assert(offsetof(SessionContext, shortTextLength) == 0x50);
static_assert(offsetof(SessionContext, costTable) == 0x90);
static_assert(sizeof(SessionContext) == 224);
static_assert(std::is_standard_layout_v<SessionContext> && std::is_trivially_copyable_v<SessionContext>);

// The default word delimiters, in the order the session's table is built
// from them. The multibyte word scans use the same seventeen characters.
inline constexpr char DefaultDelimiters[] = " .<(+&!$*);^-/,%|";
static_assert(sizeof(DefaultDelimiters) - 1 == 17);

}  // namespace lix
