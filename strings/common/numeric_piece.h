// Text of a numeric argument as the concatenation functions use it.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// Room for the widest field (32) and the stop mark behind it.
struct NumericText {
    char bytes[40];
};

struct Piece {
    const std::uint8_t* data = nullptr;
    std::int64_t length = 0;
};

// Formats x through the host's number formatter (format code 99) in a field
// of 12, or of 32 when |x| > 1e10 or |x| < 1e-4 (zero included); a missing
// value gets 12. The piece is the field without its leading blanks.
Piece NumericPiece(double x, CallContext* context, NumericText& buffer) noexcept;

// The widest piece NumericPiece can return.
inline constexpr std::int64_t NumericPieceMaxLength = 32;

}  // namespace lix
