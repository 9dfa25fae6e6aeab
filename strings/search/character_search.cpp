#include "strings/search/character_search.h"

#include "host/encoding.h"
#include "host/host.h"
#include "strings/common/multibyte.h"

namespace lix {

namespace {

// Where the needle's characters lie: character k (0-based) is the bytes
// [at[k], at[k + 1]). False when the object walks another number of
// characters than the search was given.
bool LocateCharacters(const CharacterSearch& s, std::int32_t* at) noexcept {
    CharacterCursor cursor = CursorOver(s.needle, s.needleBytes);
    std::int64_t k = 0;
    for (std::int64_t position = host::moveCursor(s.object, &cursor, 0, CursorForward);
         position != CursorExhausted; position = host::moveCursor(s.object, &cursor, 0, CursorForward)) {
        if (k == s.needleCharacters) return false;
        at[k++] = static_cast<std::int32_t>(cursor.offset);
    }
    at[k] = static_cast<std::int32_t>(s.needleBytes);
    return k == s.needleCharacters;
}

// The needle's characters in the order the search meets them: from its end
// when the search runs backward.
class Needle {
public:
    Needle(const CharacterSearch& s, const std::int32_t* at) noexcept : s_(s), at_(at) {}

    // Whether the character at the cursor is the needle's j-th in search order.
    bool matches(const CharacterCursor& cursor, std::int64_t j) const noexcept {
        const std::int64_t k = index(j);
        return host::matchesAtCursor(s_.object, &cursor, s_.needle + at_[k], at_[k + 1] - at_[k], s_.ignoreCase);
    }

    // A cursor on the needle's j-th character in search order.
    CharacterCursor cursorOn(std::int64_t j) const noexcept {
        const std::int64_t k = index(j);
        CharacterCursor cursor = CursorOver(s_.needle + at_[k], at_[k + 1] - at_[k]);
        host::moveCursor(s_.object, &cursor, 1, CursorForward);
        return cursor;
    }

private:
    std::int64_t index(std::int64_t j) const noexcept { return s_.backward ? s_.needleCharacters - 1 - j : j; }

    const CharacterSearch& s_;
    const std::int32_t* at_;
};

// The length of the longest match that goes on with the character at the
// cursor, given a match of `matched` characters before it (Knuth-Morris-Pratt:
// `border[i]` is the longest proper border of the needle's first i + 1
// characters in search order).
std::int64_t Extend(const Needle& needle, const std::int32_t* border, const CharacterCursor& cursor,
                    std::int64_t matched) noexcept {
    for (;;) {
        if (needle.matches(cursor, matched)) return matched + 1;
        if (matched == 0) return 0;
        matched = border[matched - 1];
    }
}

// Every start position in turn, the whole needle compared at each: what the
// search falls back on without scratch room for its tables, or when the object
// walks the needle into another number of characters than it counted.
std::int64_t FindAtEveryStart(const CharacterSearch& s) noexcept {
    const std::int64_t lastStart = s.last - s.needleCharacters + 1;
    if (lastStart < s.first) return 0;
    CharacterCursor cursor = CursorOver(s.text, s.textBytes);
    const std::int64_t direction = s.backward ? CursorBackward : CursorForward;
    for (std::int64_t position =
             host::moveCursor(s.object, &cursor, s.backward ? lastStart : s.first, CursorForward);
         position != CursorExhausted && position >= s.first && position <= lastStart;
         position = host::moveCursor(s.object, &cursor, 0, direction)) {
        if (host::matchesAtCursor(s.object, &cursor, s.needle, s.needleBytes, s.ignoreCase)) return position;
    }
    return 0;
}

// The needle's characters are compared one pair at a time, each by the
// object, as the whole needle is compared at a start position. Forward, the
// first hit to end is the leftmost; backward, the text is read from the
// region's end and the needle from its own, so the first hit is the rightmost.
std::int64_t FindWithBorders(const CharacterSearch& s, const std::int32_t* at, std::int32_t* border) noexcept {
    const std::int64_t m = s.needleCharacters;
    const Needle needle(s, at);

    border[0] = 0;
    std::int64_t matched = 0;
    for (std::int64_t i = 1; i < m; ++i) {
        matched = Extend(needle, border, needle.cursorOn(i), matched);
        border[i] = static_cast<std::int32_t>(matched);
    }

    CharacterCursor cursor = CursorOver(s.text, s.textBytes);
    const std::int64_t direction = s.backward ? CursorBackward : CursorForward;
    matched = 0;
    for (std::int64_t position = host::moveCursor(s.object, &cursor, s.backward ? s.last : s.first, CursorForward);
         position != CursorExhausted && position >= s.first && position <= s.last;
         position = host::moveCursor(s.object, &cursor, 0, direction)) {
        matched = Extend(needle, border, cursor, matched);
        if (matched == m) return s.backward ? position : position - m + 1;
    }
    return 0;
}

}  // namespace

std::uint32_t FindCharacters(const CharacterSearch& s, std::int64_t* position) noexcept {
    const std::int64_t m = s.needleCharacters;
    if (m <= 0 || s.last - s.first + 1 < m) {
        *position = 0;
        return StatusOk;
    }
    host::Scratch scratch;
    const auto count = static_cast<std::uint64_t>(m);
    auto* at = static_cast<std::int32_t*>(scratch.allocate((count + 1) * sizeof(std::int32_t)));
    auto* border = static_cast<std::int32_t*>(scratch.allocate(count * sizeof(std::int32_t)));
    // FIND answers without working storage too, only more slowly.
    const bool tables = at != nullptr && border != nullptr && LocateCharacters(s, at);
    *position = tables ? FindWithBorders(s, at, border) : FindAtEveryStart(s);
    return StatusOk;
}

}  // namespace lix
