// Candidates are found by one byte of the needle that is likely rare in
// ordinary text, located with memchr (vectorised by the C library), and
// confirmed by a second rare byte and a full comparison. When the chosen
// byte turns out to be common in this haystack, the scan switches to testing
// both rare bytes sixteen positions at a time. When the full comparisons
// cost more than the text they cover (periodic texts and needles), the rest
// of the text goes to the two-way search, so every search is linear.
#include "strings/search/substring.h"

#include <array>
#include <bit>
#include <cstring>

#include "strings/common/character_set.h"
#include "strings/common/two_way.h"
#include "strings/simd/bytes16.h"

namespace lix {

namespace {

// How common a byte is in ordinary text, higher meaning more common: the
// blank, then lower-case letters by English frequency, then digits, common
// punctuation and upper-case letters; control and high bytes are rare.
constexpr std::array<std::uint8_t, 256> MakeByteCommonness() noexcept {
    std::array<std::uint8_t, 256> rank{};
    for (int c = 0; c < 256; ++c) rank[static_cast<std::size_t>(c)] = 10;
    for (int c = 0; c < 32; ++c) rank[static_cast<std::size_t>(c)] = 5;
    for (int c = 128; c < 256; ++c) rank[static_cast<std::size_t>(c)] = 15;
    rank['\n'] = 60;
    rank['\t'] = 30;
    for (int c = 'A'; c <= 'Z'; ++c) rank[static_cast<std::size_t>(c)] = 60;
    for (int c = '0'; c <= '9'; ++c) rank[static_cast<std::size_t>(c)] = 70;
    for (const char c : {'.', ',', '-', '\'', '"', '(', ')', ':', ';', '/'})
        rank[static_cast<std::uint8_t>(c)] = 80;
    const char* byFrequency = "zqxjkvbpygfwmucldrhsnioate";  // rarest first
    for (int i = 0; i < 26; ++i) {
        rank[static_cast<std::uint8_t>(byFrequency[i])] = static_cast<std::uint8_t>(100 + 5 * i);
    }
    rank[' '] = 255;
    return rank;
}
constexpr std::array<std::uint8_t, 256> ByteCommonness = MakeByteCommonness();

// The needle's two rarest positions (distinct when it has two bytes or more),
// ranked through `map` when given.
struct RarePair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};
RarePair ChooseRarePositions(const std::uint8_t* needle, std::int32_t nn,
                             const std::uint8_t* map) noexcept {
    auto rank = [&](std::int32_t i) {
        return ByteCommonness[map != nullptr ? map[needle[i]] : needle[i]];
    };
    RarePair pair;
    for (std::int32_t i = 1; i < nn; ++i) {
        if (rank(i) < rank(pair.first)) pair.first = i;
    }
    pair.second = pair.first == 0 ? (nn > 1 ? 1 : 0) : 0;
    for (std::int32_t i = 0; i < nn; ++i) {
        if (i != pair.first && rank(i) < rank(pair.second)) pair.second = i;
    }
    return pair;
}

// Where a scan stopped: at an occurrence, at the end of its range, or with
// its budget spent just after `at`.
struct ScanOutcome {
    const std::uint8_t* at = nullptr;
    bool handOver = false;
};

// Leftmost start in [from, end) whose bytes at r.first and r.second match,
// then compared in full; sixteen starts per step.
ScanOutcome ScanPairs(const std::uint8_t* haystack, const std::uint8_t* from, const std::uint8_t* end,
                      const std::uint8_t* needle, std::int32_t nn, RarePair r,
                      SearchBudget& budget) noexcept {
    // A full comparison at `at`: true when it matched; a failure is charged.
    bool spent = false;
    auto check = [&](const std::uint8_t* at) noexcept {
        const std::int32_t same = MatchLength(at, needle, nn);
        if (same == nn) return true;
        spent = !budget.spend(same, at - haystack);
        return false;
    };
    const Bytes16 b1 = Splat16(needle[r.first]);
    const Bytes16 b2 = Splat16(needle[r.second]);
    const std::uint8_t* cand = from;
    for (; end - cand >= 16; cand += 16) {
        // Each lane is all ones where both bytes match.
        const Bytes16 lanes = (Bytes16)((Load16(cand + r.first) == b1) & (Load16(cand + r.second) == b2));
        std::uint64_t halves[2];
        std::memcpy(halves, &lanes, 16);
        if ((halves[0] | halves[1]) == 0) continue;
        for (int h = 0; h < 2; ++h) {
            std::uint64_t hits = halves[h] & 0x8080808080808080ull;
            while (hits != 0) {
                const int lane = std::countr_zero(hits) / 8;
                const std::uint8_t* at = cand + 8 * h + lane;
                if (check(at)) return {at, false};
                if (spent) return {at, true};
                hits &= ~(std::uint64_t{0x80} << (8 * lane));
            }
        }
    }
    for (; cand < end; ++cand) {
        if (cand[r.first] != needle[r.first]) continue;
        if (check(cand)) return {cand, false};
        if (spent) return {cand, true};
    }
    return {};
}

// The leftmost occurrence starting after `failed`, by the two-way search.
std::int32_t ForwardAfter(const std::uint8_t* haystack, std::int32_t hn, const std::uint8_t* failed,
                          const std::uint8_t* needle, std::int32_t nn) noexcept {
    const auto from = static_cast<std::int32_t>(failed - haystack) + 1;
    const std::int32_t found = TwoWayForward(haystack + from, hn - from, needle, nn);
    return found < 0 ? -1 : from + found;
}

}  // namespace

std::int32_t FindForward(const std::uint8_t* haystack, std::int32_t hn,
                         const std::uint8_t* needle, std::int32_t nn) noexcept {
    if (nn <= 0) return 0;
    if (hn < nn) return -1;
    if (nn == 1) {
        const void* p = std::memchr(haystack, needle[0], static_cast<std::size_t>(hn));
        return p != nullptr ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(p) - haystack) : -1;
    }
    const RarePair r = ChooseRarePositions(needle, nn, nullptr);
    const std::uint8_t* const end = haystack + (hn - nn) + 1;  // candidate starts lie before end
    const std::uint8_t* cand = haystack;
    const std::uint8_t rare = needle[r.first];
    SearchBudget budget(nn);
    // memchr pays off while hits are sparse; after many close hits switch.
    std::int32_t closeHits = 0;
    while (cand < end) {
        const void* p = std::memchr(cand + r.first, rare, static_cast<std::size_t>(end - cand));
        if (p == nullptr) return -1;
        const std::uint8_t* at = static_cast<const std::uint8_t*>(p) - r.first;
        if (at[r.second] == needle[r.second]) {
            const std::int32_t same = MatchLength(at, needle, nn);
            if (same == nn) return static_cast<std::int32_t>(at - haystack);
            if (!budget.spend(same, at - haystack)) return ForwardAfter(haystack, hn, at, needle, nn);
        }
        closeHits = at - cand < 32 ? closeHits + 1 : 0;
        cand = at + 1;
        if (closeHits > 8) {
            const ScanOutcome found = ScanPairs(haystack, cand, end, needle, nn, r, budget);
            if (found.handOver) return ForwardAfter(haystack, hn, found.at, needle, nn);
            return found.at != nullptr ? static_cast<std::int32_t>(found.at - haystack) : -1;
        }
    }
    return -1;
}

std::int32_t FindBackward(const std::uint8_t* haystack, std::int32_t hn,
                          const std::uint8_t* needle, std::int32_t nn) noexcept {
    if (nn <= 0) return hn > 0 ? hn : 0;
    if (hn < nn) return -1;
    const RarePair r = ChooseRarePositions(needle, nn, nullptr);
    const std::uint8_t c1 = needle[r.first];
    const std::uint8_t c2 = needle[r.second];
    SearchBudget budget(nn);
    const std::int32_t last = hn - nn;  // last candidate start
    for (std::int32_t i = last; i >= 0; --i) {
        const std::uint8_t* at = haystack + i;
        if (at[r.first] != c1 || at[r.second] != c2) continue;
        const std::int32_t same = MatchLength(at, needle, nn);
        if (same == nn) return i;
        // The rest: occurrences starting before i, by the two-way search.
        if (!budget.spend(same, last - i)) return TwoWayBackward(haystack, i - 1 + nn, needle, nn);
    }
    return -1;
}

namespace {

// The bytes that map to the same image as c.
CharacterSet SameImage(std::uint8_t c, const std::uint8_t* map) noexcept {
    CharacterSet set{};
    for (int b = 0; b < 256; ++b) set[static_cast<std::size_t>(b)] = map[b] == map[c];
    return set;
}

}  // namespace

std::int32_t FindForwardMapped(const std::uint8_t* haystack, std::int32_t hn,
                               const std::uint8_t* needle, std::int32_t nn,
                               const std::uint8_t* map) noexcept {
    if (nn <= 0) return 0;
    if (hn < nn) return -1;
    const RarePair r = ChooseRarePositions(needle, nn, map);
    const CharacterSet rare = SameImage(needle[r.first], map);
    const std::int32_t last = hn - nn;  // last candidate start
    SearchBudget budget(nn);
    std::int32_t i = 0;
    while (i <= last) {
        const std::int32_t hit = FindFirstInSet(haystack + i + r.first, last - i + 1, rare.data());
        if (hit < 0) return -1;
        i += hit;
        const std::int32_t same = MatchLengthMapped(haystack + i, needle, nn, map);
        if (same == nn) return i;
        ++i;
        if (!budget.spend(same, i)) {
            // The rest: occurrences starting at i or later, by the two-way search.
            const std::int32_t found = TwoWayForwardMapped(haystack + i, hn - i, needle, nn, map);
            return found < 0 ? -1 : i + found;
        }
    }
    return -1;
}

std::int32_t FindBackwardMapped(const std::uint8_t* haystack, std::int32_t hn,
                                const std::uint8_t* needle, std::int32_t nn,
                                const std::uint8_t* map) noexcept {
    if (nn <= 0) return hn > 0 ? hn : 0;
    if (hn < nn) return -1;
    const RarePair r = ChooseRarePositions(needle, nn, map);
    const std::uint8_t image = map[needle[r.first]];
    SearchBudget budget(nn);
    const std::int32_t last = hn - nn;  // last candidate start
    for (std::int32_t i = last; i >= 0; --i) {
        if (map[haystack[i + r.first]] != image) continue;
        const std::int32_t same = MatchLengthMapped(haystack + i, needle, nn, map);
        if (same == nn) return i;
        // The rest: occurrences starting before i, by the two-way search.
        if (!budget.spend(same, last - i)) return TwoWayBackwardMapped(haystack, i - 1 + nn, needle, nn, map);
    }
    return -1;
}

}  // namespace lix
