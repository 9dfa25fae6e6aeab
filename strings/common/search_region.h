// Start positions of the search functions: which part of a string is
// searched, from which end, and the position of its first byte.
#pragma once

#include <cstdint>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/trimmed_length.h"

namespace lix {

// The part of a string that is searched. `base` is the 1-based position of
// its first byte in the whole string.
struct SearchRegion {
    const std::uint8_t* data = nullptr;
    std::int32_t length = 0;
    std::int32_t base = 1;
    bool backward = false;

    // 1-based position in the whole string of the region's byte at offset i.
    double position(std::int32_t offset) const noexcept {
        return static_cast<double>(base) + static_cast<double>(offset);
    }
    void trimTrailingBlanks() noexcept { length = TrimmedLength(data, length); }
};

inline SearchRegion WholeString(Text text) noexcept {
    return {text.data, text.length > 0 ? text.length : 0, 1, false};
}

enum class StartOutcome { Search, NotFound, Missing };

// The positions a start position x selects, over a string of `length`
// characters (bytes, or characters of a multibyte text) (FIND, FINDC, FINDLEV):
//   x > 0: from position max(1, x truncated) to the end, forward; nothing when
//          x is beyond the string;
//   x <= 0: backward over the first t = -x truncated positions, or the whole
//          string when x < -length (so 0 and (-1, 0] give an empty range).
struct PositionRange {
    std::int64_t first = 1;  // 1-based
    std::int64_t count = 0;
    bool backward = false;
};

template <typename Length>
inline StartOutcome RangeFromStart(Length length, double x, PositionRange& range) noexcept {
    if (host::isMissing(x)) return StartOutcome::Missing;
    if (length < 0) length = 0;
    if (x > 0) {
        if (x > static_cast<double>(length)) return StartOutcome::NotFound;
        Length p = static_cast<Length>(x);
        if (p < 1) p = 1;
        range = {p, length - (p - 1), false};
        return StartOutcome::Search;
    }
    // -x <= length here, so the truncation fits.
    const Length t = x < -static_cast<double>(length) ? length : static_cast<Length>(-x);
    range = {1, t, true};
    return StartOutcome::Search;
}

// The region of a byte string that a start position x selects (above).
inline StartOutcome RegionFromStart(Text text, double x, SearchRegion& region) noexcept {
    PositionRange range;
    const StartOutcome outcome = RangeFromStart(text.length, x, range);
    if (outcome != StartOutcome::Search) return outcome;
    const auto first = static_cast<std::int32_t>(range.first);
    region = {text.data + (first - 1), static_cast<std::int32_t>(range.count), first, range.backward};
    return StartOutcome::Search;
}

// Where the name-class searches begin: a 0-based index and a direction, or
// nothing to search.
struct ScanStart {
    std::int32_t index = 0;
    bool backward = false;
    bool none = false;
};

// x = 0 or x > length: nothing. Otherwise s = max(x, -length) truncated:
// s >= 1 forward from position s; s <= 0 backward from position -s, or from
// the last byte when s is 0.
inline ScanStart ClassScanStart(std::int32_t length, double x) noexcept {
    if (length < 0) length = 0;
    if (x == 0 || x > static_cast<double>(length)) return {0, false, true};
    const double bounded = x < -static_cast<double>(length) ? -static_cast<double>(length) : x;
    const auto s = static_cast<std::int32_t>(bounded);
    if (s >= 1) return {s - 1, false, false};
    return {s == 0 ? length - 1 : -s - 1, true, false};
}

}  // namespace lix
