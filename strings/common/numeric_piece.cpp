#include "strings/common/numeric_piece.h"

#include <cmath>

#include "host/host.h"

namespace lix {

Piece NumericPiece(double x, CallContext* context, NumericText& buffer) noexcept {
    std::int32_t width = 12;
    if (!host::isMissing(x)) {
        const double magnitude = std::fabs(x);
        if (magnitude > 1e10 || magnitude < 1e-4) width = 32;
    }
    std::int32_t length = host::formatNumber(x, width, buffer.bytes, context);
    // The field is never longer than asked for; a host that reports more
    // must not move the stop mark past the buffer.
    if (length < 0) length = 0;
    if (length > width) length = width;
    // The stop mark ends the blank skip at the field's end.
    buffer.bytes[length] = '?';
    std::int32_t start = 0;
    while (buffer.bytes[start] == ' ') ++start;
    return {reinterpret_cast<const std::uint8_t*>(buffer.bytes) + start, length - start};
}

}  // namespace lix
