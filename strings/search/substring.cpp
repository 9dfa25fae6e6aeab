// Candidates are the starts where two bytes of the needle stand in the
// text: the rarest of its bytes in ordinary text and the rarest byte unlike
// that one (pair_scan.h tests both at 16, 32 or 64 starts a step), each
// confirmed by a full comparison. Two unlike bytes keep a periodic text from
// passing every start when the needle breaks its period. When the full
// comparisons cost more than the text they cover (periodic texts and
// needles), the rest of the text goes to the two-way search, so every
// search is linear. Through a case map a probe tests both bytes of an image;
// an image of more than two bytes is not probed.
#include "strings/search/substring.h"

#include <array>
#include <cstring>

#include "strings/common/character_set.h"
#include "strings/common/pair_scan.h"
#include "strings/common/two_way.h"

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

// The text bytes a probe at needle byte c passes: c alone, or through a
// map the bytes of c's image when there are at most two of them.
struct Images {
    std::uint8_t count[256];       // bytes of each image, counted up to 3
    std::uint8_t first[256];       // the lowest byte of each image
    std::uint8_t second[256];      // the next byte of each image
    std::uint8_t commonness[256];  // ByteCommonness of its commonest byte
};

Images ImagesOf(const std::uint8_t* map) noexcept {
    Images images{};
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t image = map[c];
        const auto byte = static_cast<std::uint8_t>(c);
        if (images.count[image] == 0) images.first[image] = byte;
        if (images.count[image] == 1) images.second[image] = byte;
        if (images.count[image] < 3) ++images.count[image];
        if (ByteCommonness[byte] > images.commonness[image]) images.commonness[image] = ByteCommonness[byte];
    }
    return images;
}

// The filter's probes for an exact search: the needle's rarest byte, then
// the rarest byte unlike it (or, in a needle of one byte value, its other
// end).
void ChooseProbes(const std::uint8_t* needle, std::int32_t nn, pair_scan::Search& s) noexcept {
    std::int32_t one = nn - 1;
    for (std::int32_t i = nn - 2; i >= 0; --i) {
        if (ByteCommonness[needle[i]] < ByteCommonness[needle[one]]) one = i;
    }
    std::int32_t two = -1;
    for (std::int32_t i = nn - 1; i >= 0; --i) {
        if (needle[i] == needle[one]) continue;
        if (two < 0 || ByteCommonness[needle[i]] < ByteCommonness[needle[two]]) two = i;
    }
    if (two < 0) two = one == 0 ? nn - 1 : 0;
    s.one = {one, needle[one], needle[one]};
    s.two = {two, needle[two], needle[two]};
}

// The same through the map, over the needle bytes whose image has at most
// two bytes; false when none has.
bool ChooseMappedProbes(const std::uint8_t* needle, std::int32_t nn, const std::uint8_t* map,
                        pair_scan::Search& s) noexcept {
    const Images images = ImagesOf(map);
    auto rank = [&](std::int32_t i) { return images.commonness[map[needle[i]]]; };
    auto probed = [&](std::int32_t i) { return images.count[map[needle[i]]] <= 2; };
    std::int32_t one = -1;
    for (std::int32_t i = nn - 1; i >= 0; --i) {
        if (probed(i) && (one < 0 || rank(i) < rank(one))) one = i;
    }
    if (one < 0) return false;
    std::int32_t two = -1;
    for (std::int32_t i = nn - 1; i >= 0; --i) {
        if (!probed(i) || map[needle[i]] == map[needle[one]]) continue;
        if (two < 0 || rank(i) < rank(two)) two = i;
    }
    if (two < 0) two = one;
    auto probe = [&](std::int32_t i) {
        const std::uint8_t image = map[needle[i]];
        const std::uint8_t a = images.first[image];
        return pair_scan::Probe{i, a, images.count[image] == 2 ? images.second[image] : a};
    };
    s.one = probe(one);
    s.two = probe(two);
    return true;
}

pair_scan::Search SearchOf(const std::uint8_t* haystack, std::int32_t hn, const std::uint8_t* needle,
                           std::int32_t nn, const std::uint8_t* map) noexcept {
    pair_scan::Search s;
    s.text = haystack;
    s.n = hn;
    s.needle = needle;
    s.m = nn;
    s.map = map;
    return s;
}

// The answer of a forward filtered search, the two-way search taking over
// after a start whose comparison spent the budget.
std::int32_t ForwardAnswer(const pair_scan::Search& s, pair_scan::Outcome found) noexcept {
    if (!found.handOver) return found.at;
    const std::int32_t from = found.at + 1;
    const std::int32_t rest = s.map != nullptr
                                  ? TwoWayForwardMapped(s.text + from, s.n - from, s.needle, s.m, s.map)
                                  : TwoWayForward(s.text + from, s.n - from, s.needle, s.m);
    return rest < 0 ? -1 : from + rest;
}

// Backward: the two-way search over the starts before that one.
std::int32_t BackwardAnswer(const pair_scan::Search& s, pair_scan::Outcome found) noexcept {
    if (!found.handOver) return found.at;
    const std::int32_t n = found.at - 1 + s.m;
    return s.map != nullptr ? TwoWayBackwardMapped(s.text, n, s.needle, s.m, s.map)
                            : TwoWayBackward(s.text, n, s.needle, s.m);
}

// Through a map whose images of the needle's bytes all have more than two
// bytes: candidates by one byte's image found through the set scans.
std::int32_t ForwardThroughSet(const std::uint8_t* haystack, std::int32_t hn, const std::uint8_t* needle,
                               std::int32_t nn, const std::uint8_t* map) noexcept {
    CharacterSet rare{};
    for (int b = 0; b < 256; ++b) rare[static_cast<std::size_t>(b)] = map[b] == map[needle[0]];
    const std::int32_t last = hn - nn;  // last candidate start
    SearchBudget budget(nn);
    std::int32_t i = 0;
    while (i <= last) {
        const std::int32_t hit = FindFirstInSet(haystack + i, last - i + 1, rare.data());
        if (hit < 0) return -1;
        i += hit;
        const std::int32_t same = MatchLengthMapped(haystack + i, needle, nn, map);
        if (same == nn) return i;
        ++i;
        if (!budget.spend(same, i)) {
            const std::int32_t found = TwoWayForwardMapped(haystack + i, hn - i, needle, nn, map);
            return found < 0 ? -1 : i + found;
        }
    }
    return -1;
}

std::int32_t BackwardEachStart(const std::uint8_t* haystack, std::int32_t hn, const std::uint8_t* needle,
                               std::int32_t nn, const std::uint8_t* map) noexcept {
    const std::uint8_t image = map[needle[0]];
    SearchBudget budget(nn);
    const std::int32_t last = hn - nn;
    for (std::int32_t i = last; i >= 0; --i) {
        if (map[haystack[i]] != image) continue;
        const std::int32_t same = MatchLengthMapped(haystack + i, needle, nn, map);
        if (same == nn) return i;
        if (!budget.spend(same, last - i)) return TwoWayBackwardMapped(haystack, i - 1 + nn, needle, nn, map);
    }
    return -1;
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
    pair_scan::Search s = SearchOf(haystack, hn, needle, nn, nullptr);
    ChooseProbes(needle, nn, s);
    return ForwardAnswer(s, pair_scan::Forward(pair_scan::LevelFor(hn - nn + 1), s));
}

std::int32_t FindBackward(const std::uint8_t* haystack, std::int32_t hn,
                          const std::uint8_t* needle, std::int32_t nn) noexcept {
    if (nn <= 0) return hn > 0 ? hn : 0;
    if (hn < nn) return -1;
    pair_scan::Search s = SearchOf(haystack, hn, needle, nn, nullptr);
    ChooseProbes(needle, nn, s);
    return BackwardAnswer(s, pair_scan::Backward(pair_scan::LevelFor(hn - nn + 1), s));
}

std::int32_t FindForwardMapped(const std::uint8_t* haystack, std::int32_t hn,
                               const std::uint8_t* needle, std::int32_t nn,
                               const std::uint8_t* map) noexcept {
    if (nn <= 0) return 0;
    if (hn < nn) return -1;
    pair_scan::Search s = SearchOf(haystack, hn, needle, nn, map);
    if (!ChooseMappedProbes(needle, nn, map, s)) return ForwardThroughSet(haystack, hn, needle, nn, map);
    return ForwardAnswer(s, pair_scan::Forward(pair_scan::LevelFor(hn - nn + 1), s));
}

std::int32_t FindBackwardMapped(const std::uint8_t* haystack, std::int32_t hn,
                                const std::uint8_t* needle, std::int32_t nn,
                                const std::uint8_t* map) noexcept {
    if (nn <= 0) return hn > 0 ? hn : 0;
    if (hn < nn) return -1;
    pair_scan::Search s = SearchOf(haystack, hn, needle, nn, map);
    if (!ChooseMappedProbes(needle, nn, map, s)) return BackwardEachStart(haystack, hn, needle, nn, map);
    return BackwardAnswer(s, pair_scan::Backward(pair_scan::LevelFor(hn - nn + 1), s));
}

}  // namespace lix
