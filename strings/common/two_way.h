// Exact substring search in time linear in the text and constant space: the
// two-way algorithm of Crochemore and Perrin ("Two-way string-matching",
// J. ACM 38(3), 1991). The fast scans of the search functions check
// candidates found by a byte or two of the needle; on periodic texts and
// needles those checks can cost the needle's length at every position, so a
// SearchBudget watches them and the scan hands the rest of the text to the
// two-way search once they cost more than the text they have covered.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lix {

// The number of leading bytes on which a and b agree, at most n; compared
// eight at a time.
inline std::int32_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n) noexcept {
    std::int32_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            // The first differing byte is the lowest one of the difference.
            return i + std::countr_zero(x ^ y) / 8;
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// As MatchLength, comparing the images of the bytes under `map`.
inline std::int32_t MatchLengthMapped(const std::uint8_t* a, const std::uint8_t* b, std::int32_t n,
                                      const std::uint8_t* map) noexcept {
    std::int32_t i = 0;
    while (i < n && map[a[i]] == map[b[i]]) ++i;
    return i;
}

// The work a fast scan may spend on failed candidate checks: the bytes they
// compared may reach twice the distance the scan has covered, plus a few
// needle lengths. On ordinary text a false candidate fails within a byte or
// two and the allowance is never reached.
class SearchBudget {
public:
    explicit SearchBudget(std::int32_t needleLength) noexcept
        : slack_(4 * static_cast<std::int64_t>(needleLength) + 64) {}

    // Records a failed check that compared `compared` bytes, made when the
    // scan had covered `covered` bytes of the text. False once the checks
    // have cost more than the allowance: the scan should hand over.
    bool spend(std::int64_t compared, std::int64_t covered) noexcept {
        work_ += compared + 1;  // the mismatching byte too
        return work_ <= slack_ + 2 * covered;
    }

private:
    std::int64_t slack_;
    std::int64_t work_ = 0;
};

namespace two_way {

// Byte i of a text read from its start, read from its end, or either of
// those through a byte map.
struct Ahead {
    const std::uint8_t* first;
    std::uint8_t operator()(std::int32_t i) const noexcept { return first[i]; }
};
struct Behind {
    const std::uint8_t* last;
    std::uint8_t operator()(std::int32_t i) const noexcept { return *(last - i); }
};
template <typename Bytes>
struct Through {
    Bytes bytes;
    const std::uint8_t* map;
    std::uint8_t operator()(std::int32_t i) const noexcept { return map[bytes(i)]; }
};

// The start of the needle's maximal suffix, less one, under the byte order
// (reversed: the opposite order), and the period of that suffix.
template <typename Needle>
void MaximalSuffix(const Needle& x, std::int32_t n, bool reversed, std::int32_t& beforeSuffix,
                   std::int32_t& period) noexcept {
    std::int32_t ms = -1;  // the suffix so far starts at ms + 1
    std::int32_t j = 0;    // the candidate suffix starts at j + 1
    std::int32_t k = 1;    // offset within the current period
    std::int32_t p = 1;    // period of x[ms + 1, j + k)
    while (j + k < n) {
        const std::uint8_t a = x(j + k);
        const std::uint8_t b = x(ms + k);
        if (reversed ? a > b : a < b) {
            // The candidate is smaller: the whole stretch since ms is one period.
            j += k;
            k = 1;
            p = j - ms;
        } else if (a == b) {
            // Still repeating the period.
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            // The candidate is larger: it becomes the suffix.
            ms = j;
            ++j;
            k = p = 1;
        }
    }
    beforeSuffix = ms;
    period = p;
}

// Leftmost start of needle x (n >= 1 bytes) in text t (tn bytes), or -1.
// At most 2 * tn byte comparisons after O(n) preparation.
template <typename Text, typename Needle>
std::int32_t Search(const Text& t, std::int32_t tn, const Needle& x, std::int32_t n) noexcept {
    if (n < 1 || tn < n) return -1;

    // Critical factorisation: the later of the two maximal suffixes.
    std::int32_t ms1 = 0, p1 = 0, ms2 = 0, p2 = 0;
    MaximalSuffix(x, n, false, ms1, p1);
    MaximalSuffix(x, n, true, ms2, p2);
    const std::int32_t split = (ms1 > ms2 ? ms1 : ms2) + 1;
    std::int32_t period = ms1 > ms2 ? p1 : p2;

    // When the part before the split recurs `period` bytes on, `period` is
    // the needle's period; shifts by it keep what is known to match.
    bool periodic = true;
    for (std::int32_t i = 0; i < split; ++i) {
        if (x(i) != x(i + period)) {
            periodic = false;
            break;
        }
    }

    const std::int32_t lastStart = tn - n;
    std::int32_t j = 0;
    if (periodic) {
        std::int32_t memory = 0;  // x[0, memory) is known to match at j
        while (j <= lastStart) {
            std::int32_t i = split > memory ? split : memory;
            while (i < n && x(i) == t(i + j)) ++i;
            if (i < n) {
                j += i - split + 1;
                memory = 0;
                continue;
            }
            i = split - 1;
            while (i >= memory && x(i) == t(i + j)) --i;
            if (i < memory) return j;
            j += period;
            memory = n - period;
        }
    } else {
        // No period to keep: shift past the longer of the two parts.
        period = (split > n - split ? split : n - split) + 1;
        while (j <= lastStart) {
            std::int32_t i = split;
            while (i < n && x(i) == t(i + j)) ++i;
            if (i < n) {
                j += i - split + 1;
                continue;
            }
            i = split - 1;
            while (i >= 0 && x(i) == t(i + j)) --i;
            if (i < 0) return j;
            j += period;
        }
    }
    return -1;
}

}  // namespace two_way

// 0-based start of the leftmost occurrence of needle (nn >= 1 bytes) in
// text (tn bytes), or -1; linear in tn.
inline std::int32_t TwoWayForward(const std::uint8_t* text, std::int32_t tn, const std::uint8_t* needle,
                                  std::int32_t nn) noexcept {
    return two_way::Search(two_way::Ahead{text}, tn, two_way::Ahead{needle}, nn);
}

// The rightmost occurrence: the leftmost one of the reversed needle in the
// reversed text.
inline std::int32_t TwoWayBackward(const std::uint8_t* text, std::int32_t tn, const std::uint8_t* needle,
                                   std::int32_t nn) noexcept {
    if (nn < 1 || tn < nn) return -1;
    const std::int32_t q =
        two_way::Search(two_way::Behind{text + tn - 1}, tn, two_way::Behind{needle + nn - 1}, nn);
    return q < 0 ? -1 : tn - nn - q;
}

// As above, bytes compared through `map`.
inline std::int32_t TwoWayForwardMapped(const std::uint8_t* text, std::int32_t tn, const std::uint8_t* needle,
                                        std::int32_t nn, const std::uint8_t* map) noexcept {
    using Mapped = two_way::Through<two_way::Ahead>;
    return two_way::Search(Mapped{{text}, map}, tn, Mapped{{needle}, map}, nn);
}

inline std::int32_t TwoWayBackwardMapped(const std::uint8_t* text, std::int32_t tn, const std::uint8_t* needle,
                                         std::int32_t nn, const std::uint8_t* map) noexcept {
    if (nn < 1 || tn < nn) return -1;
    using Mapped = two_way::Through<two_way::Behind>;
    const std::int32_t q =
        two_way::Search(Mapped{{text + tn - 1}, map}, tn, Mapped{{needle + nn - 1}, map}, nn);
    return q < 0 ? -1 : tn - nn - q;
}

}  // namespace lix
