// The Levenshtein kernels against plain references: the textbook dynamic
// programme, and a literal banded two-row table with its length test, affix
// skips, band and row-minimum exit, whose answer COMPLEV must equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "strings/compare/levenshtein.h"
#include "tests/reference/levenshtein.h"

namespace {

namespace lv = lix::levenshtein;

std::array<std::uint8_t, 256> asciiUpper() {
    std::array<std::uint8_t, 256> map{};
    for (int c = 0; c < 256; ++c) map[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return map;
}
const std::array<std::uint8_t, 256> Upper = asciiUpper();

const std::uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

struct VectorArena {
    std::vector<std::vector<std::uint64_t>> blocks;
    bool fail = false;
    void* operator()(std::size_t n) {
        if (fail) return nullptr;
        blocks.emplace_back((n + 7) / 8 + 1);
        return blocks.back().data();
    }
};

int capped(const std::string& a, const std::string& b, int cutoff = lv::Unbounded,
           bool ignoreCase = false) {
    VectorArena arena;
    auto alloc = [&](std::size_t n) { return arena(n); };
    const auto la = static_cast<std::int32_t>(a.size()), lb = static_cast<std::int32_t>(b.size());
    return ignoreCase ? lv::CappedDistance(bytes(a), la, bytes(b), lb, cutoff, lv::Folded{Upper.data()}, alloc)
                      : lv::CappedDistance(bytes(a), la, bytes(b), lb, cutoff, lv::Identity{}, alloc);
}

int blocks(const std::string& p, const std::string& t, bool ignoreCase = false) {
    VectorArena arena;
    const auto m = static_cast<std::int32_t>(p.size()), n = static_cast<std::int32_t>(t.size());
    auto run = [&](auto map) {
        auto* work = static_cast<std::uint64_t*>(
            arena(lv::BlockWorkspaceWords(m, lv::DistinctBytes(bytes(p), m, map)) * 8));
        return lv::Blocks(bytes(p), m, bytes(t), n, map, work);
    };
    return ignoreCase ? run(lv::Folded{Upper.data()}) : run(lv::Identity{});
}

std::string randomText(std::mt19937_64& rng, std::size_t n, const std::string& alphabet) {
    std::string s(n, ' ');
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (char& c : s) c = alphabet[pick(rng)];
    return s;
}

// b as a edited at random: replacements, insertions and deletions.
std::string mutate(std::mt19937_64& rng, std::string s, int edits, const std::string& alphabet) {
    std::uniform_int_distribution<int> op(0, 2);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (op(rng)) {
            case 0: if (at < s.size()) s[at] = alphabet[pick(rng)]; break;
            case 1: s.insert(at, 1, alphabet[pick(rng)]); break;
            default: if (at < s.size()) s.erase(at, 1); break;
        }
    }
    return s;
}

TEST(Levenshtein, KnownPairs) {
    struct Case { const char* a; const char* b; int cutoff; int expected; };
    const Case cases[] = {
        {"", "", lv::Unbounded, 0},
        {"abc", "", lv::Unbounded, 3},
        {"", "abc", 2, 2},
        {"kitten", "sitting", lv::Unbounded, 3},
        {"kitten", "knitting", lv::Unbounded, 3},
        {"kitten", "knitting", 2, 2},
        {"abc", "abcdef", 2, 2},
        {"flaw", "lawn", lv::Unbounded, 2},
        {"abcdef", "badcfe", lv::Unbounded, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capped(c.a, c.b, c.cutoff), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(reference::bandedLevenshtein(c.a, c.b, c.cutoff), c.expected) << c.a << " / " << c.b;
    }
    EXPECT_EQ(capped("ABC", "abc", lv::Unbounded, true), 0);
    EXPECT_EQ(capped("ABC", "abc"), 3);
}

// The two references agree with each other: the band and the row-minimum exit
// give exactly min(distance, cutoff).
TEST(Levenshtein, LiteralBandedEqualsCappedTextbook) {
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::string alphabet = trial % 2 ? "ab" : "abcdefgh";
        const std::string a = randomText(rng, rng() % 40, alphabet);
        const std::string b = trial % 3 ? mutate(rng, a, static_cast<int>(rng() % 8), alphabet)
                                        : randomText(rng, rng() % 40, alphabet);
        const int cutoff = static_cast<int>(1 + rng() % 12);
        ASSERT_EQ(reference::bandedLevenshtein(a, b, cutoff), std::min(reference::levenshtein(a, b), cutoff)) << a << " / " << b;
        ASSERT_EQ(reference::bandedLevenshtein(a, b, lv::Unbounded), reference::levenshtein(a, b)) << a << " / " << b;
    }
}

// The dispatcher against the literal procedure on a few thousand random
// pairs, with and without cutoffs, across the one-word and multi-word kernels
// and the narrow band.
TEST(Levenshtein, DispatcherEqualsLiteralBandedOnRandomPairs) {
    std::mt19937_64 rng(2024);
    const std::size_t lengths[] = {0, 1, 2, 5, 20, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 300};
    for (int trial = 0; trial < 4000; ++trial) {
        const std::string alphabet = trial % 3 == 0 ? "ab" : (trial % 3 == 1 ? "acgt" : "abcdefghijklmnopqrstuvwxyz ");
        const std::size_t n = lengths[rng() % std::size(lengths)];
        const std::string a = randomText(rng, n, alphabet);
        const std::string b = trial % 2 ? mutate(rng, a, static_cast<int>(rng() % 20), alphabet)
                                        : randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
        const int gap = static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
        const int edges[] = {lv::Unbounded, 1 + static_cast<int>(rng() % 30), 1 + static_cast<int>(rng() % 200),
                             std::max(gap, 1), gap + 1, gap + 2, 64, 65};
        const int cutoff = edges[rng() % std::size(edges)];
        ASSERT_EQ(capped(a, b, cutoff), reference::bandedLevenshtein(a, b, cutoff))
            << "lengths " << a.size() << "/" << b.size() << " cutoff " << cutoff;
    }
}

// Each kernel on its own (without the dispatcher's affix skips and doubling)
// against min(textbook, k): the one-word pattern with its exit, the one-word
// band, the band of blocks, for bounds from 1 to beyond the lengths and
// lengths around the word size.
struct Kernels {
    VectorArena arena;
    template <class Map>
    int bandWord(const std::string& p, const std::string& t, int k, Map map) {
        lv::PeqRing peq{static_cast<std::uint64_t*>(arena(lv::PeqRing::Words(4) * 8)), 3, -1};
        std::int32_t columns = 0;
        return lv::BandWord(bytes(p), static_cast<std::int32_t>(p.size()), bytes(t),
                            static_cast<std::int32_t>(t.size()), k, map, peq, columns);
    }
    template <class Map>
    int bandBlocks(const std::string& p, const std::string& t, int k, Map map) {
        const std::int32_t df = static_cast<std::int32_t>(t.size() - p.size());
        const std::int32_t slots = lv::PeqRing::SlotsFor(lv::BandBlockSpan(k, df));
        auto* work = static_cast<std::uint64_t*>(arena(lv::BandBlocksWords(slots) * 8));
        std::fill(work, work + lv::BandBlocksWords(slots), 0x5A5A5A5A5A5A5A5Aull);  // no reliance on zeroed storage
        std::int32_t columns = 0;
        return lv::BandBlocks(bytes(p), static_cast<std::int32_t>(p.size()), bytes(t),
                              static_cast<std::int32_t>(t.size()), k, map, slots, work, columns);
    }
    template <class Map>
    int singleWord(const std::string& p, const std::string& t, int k, Map map) {
        return lv::SingleWord(bytes(p), static_cast<std::int32_t>(p.size()), bytes(t),
                              static_cast<std::int32_t>(t.size()), k, map);
    }
};

TEST(Levenshtein, KernelsEqualCappedTextbook) {
    std::mt19937_64 rng(13);
    const std::size_t lengths[] = {1, 2, 31, 63, 64, 65, 66, 100, 127, 128, 129, 191, 200, 300, 700};
    Kernels kernels;
    for (int trial = 0; trial < 6000; ++trial) {
        const std::string alphabet = trial % 3 == 0 ? "ab" : (trial % 3 == 1 ? "abcdef" : "abcdefghijklmnopqrstuvwxyz");
        std::string p = randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
        std::string t = trial % 3 ? mutate(rng, p, static_cast<int>(rng() % 40), alphabet)
                                  : randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
        if (p.size() > t.size()) std::swap(p, t);
        if (p.empty()) continue;
        const int df = static_cast<int>(t.size() - p.size());
        const int distance = reference::levenshtein(p, t);
        // Bounds just above the length difference, around the distance, and beyond.
        const int choices[] = {df + 1, df + 2, df + 1 + static_cast<int>(rng() % 64), distance, distance + 1,
                               std::max(distance - 1, df + 1), 64, 65, 127, 200, lv::Unbounded};
        const int k = std::max(choices[rng() % std::size(choices)], df + 1);
        const int expected = std::min(distance, k);
        const std::string where = " lengths " + std::to_string(p.size()) + "/" + std::to_string(t.size()) +
                                  " k " + std::to_string(k) + " distance " + std::to_string(distance);
        if (p.size() <= 64) {
            ASSERT_EQ(kernels.singleWord(p, t, k, lv::Identity{}), expected) << where;
        }
        if (lv::BandFitsWord(k, df)) {
            ASSERT_EQ(kernels.bandWord(p, t, k, lv::Identity{}), expected) << where;
        }
        if (p.size() > 64 && k < lv::Unbounded) {
            ASSERT_EQ(kernels.bandBlocks(p, t, k, lv::Identity{}), expected) << where;
        }
    }
}

// Long texts: a narrow band over thousands of rows, similar and dissimilar
// pairs, the doubling without a cutoff, and 4096-byte texts.
TEST(Levenshtein, LongTextsEqualCappedTextbook) {
    std::mt19937_64 rng(17);
    Kernels kernels;
    for (int trial = 0; trial < 40; ++trial) {
        const std::string alphabet = trial % 2 ? "abcd" : "abcdefghijklmnopqrstuvwxyz";
        const std::size_t n = trial < 30 ? 500 + rng() % 1500 : 4096;
        const std::string p = randomText(rng, n, alphabet);
        const std::string t = trial % 4 == 3 ? randomText(rng, n + rng() % 40, alphabet)
                                             : mutate(rng, p, static_cast<int>(rng() % 300), alphabet);
        const int distance = reference::levenshtein(p, t);
        for (int k : {1, 20, 63, 64, 65, 128, 129, 300, 1000, distance, distance + 1, lv::Unbounded}) {
            ASSERT_EQ(capped(p, t, k), std::min(distance, k)) << n << " k " << k << " distance " << distance;
            const std::string& shorter = p.size() <= t.size() ? p : t;
            const std::string& longer = p.size() <= t.size() ? t : p;
            const int df = static_cast<int>(longer.size() - shorter.size());
            if (k > df && k < lv::Unbounded) {
                ASSERT_EQ(kernels.bandBlocks(shorter, longer, k, lv::Identity{}), std::min(distance, k))
                    << n << " k " << k;
            }
        }
    }
}

// Folding through the UppercaseMap in every kernel.
TEST(Levenshtein, IgnoreCaseEqualsTextbookOnFoldedBytes) {
    std::mt19937_64 rng(5);
    const std::size_t lengths[] = {3, 40, 64, 65, 200};
    for (int trial = 0; trial < 600; ++trial) {
        const std::string alphabet = "aAbBcC";
        const std::string a = randomText(rng, lengths[rng() % 5], alphabet);
        const std::string b = mutate(rng, a, static_cast<int>(rng() % 10), alphabet);
        const int cutoff = trial % 2 ? lv::Unbounded : static_cast<int>(1 + rng() % 5);
        ASSERT_EQ(capped(a, b, cutoff, true), std::min(reference::levenshtein(a, b, Upper.data()), cutoff));
    }
}

// The multi-word kernel against the one-word kernel on the same short
// patterns, and against the textbook programme where words meet
// (0, 1, 63, 64, 65, 127, 128 and 4096 bytes).
TEST(Levenshtein, MultiWordKernelAcrossWordBoundaries) {
    std::mt19937_64 rng(7);
    const std::size_t sizes[] = {1, 2, 63, 64, 65, 127, 128, 129, 200};
    for (std::size_t m : sizes) {
        for (std::size_t n : sizes) {
            for (int k = 0; k < 4; ++k) {
                const std::string alphabet = k % 2 ? "ab" : "abcdefghij";
                const std::string p = randomText(rng, m, alphabet);
                const std::string t = k < 2 ? randomText(rng, n, alphabet)
                                            : mutate(rng, p, static_cast<int>(n % 17), alphabet);
                const int expected = reference::levenshtein(p, t);
                ASSERT_EQ(blocks(p, t), expected) << m << "x" << t.size();
                if (p.size() <= 64 && p.size() <= t.size()) {
                    ASSERT_EQ(lv::SingleWord(bytes(p), static_cast<std::int32_t>(p.size()), bytes(t),
                                             static_cast<std::int32_t>(t.size()), lv::Unbounded, lv::Identity{}),
                              expected);
                }
            }
        }
    }
    const std::string big = randomText(rng, 4096, "abcd");
    const std::string near = mutate(rng, big, 60, "abcd");
    EXPECT_EQ(blocks(big, near), reference::levenshtein(big, near));
    EXPECT_EQ(capped(big, near), reference::levenshtein(big, near));
    EXPECT_EQ(capped(big, near, 20), std::min(reference::levenshtein(big, near), 20));
}

// Diagonal transition on its own against min(textbook, k): random and
// similar pairs of 65 to 3000 bytes, distances from 0 to most of the length,
// both maps, and bounds around the distance and the lengths' difference.
// When the kernel leaves a pair to the band, the floor it reports must not
// exceed the distance.
TEST(Levenshtein, DiagonalTransitionEqualsCappedTextbook) {
    std::mt19937_64 rng(31);
    const std::size_t lengths[] = {65, 66, 100, 127, 128, 129, 300, 700, 1500, 3000};
    std::vector<int> prev, cur;
    std::vector<std::int32_t> work;
    int exact = 0, total = 0;
    for (int trial = 0; trial < 500; ++trial) {
        const bool folded = trial % 4 == 1;
        const std::string alphabet = folded ? "aAbBcCdD" : (trial % 4 == 2 ? "ab" : "abcdefghijklmnopqrstuvwxyz ");
        std::string p = randomText(rng, lengths[rng() % std::size(lengths)], alphabet);
        const int edits = trial % 8 == 0 ? 0 : static_cast<int>(rng() % (p.size() / (trial % 3 ? 8 : 2) + 1));
        std::string t = trial % 5 == 4 ? randomText(rng, p.size() + rng() % 30, alphabet)
                                        : mutate(rng, p, edits, alphabet);
        if (p.size() > t.size()) std::swap(p, t);
        if (p.empty()) continue;
        const int df = static_cast<int>(t.size() - p.size());
        const int distance = reference::levenshtein(p, t, folded ? Upper.data() : nullptr, prev, cur);
        for (int k : {df + 1, distance - 1, distance, distance + 1, distance + 2, 2 * distance, 64, 500}) {
            if (k <= df) continue;
            work.assign(2 * lv::DiagonalEntries(k), 0x5A5A5A5A);  // no reliance on prepared storage
            std::int32_t floor = -7;
            const auto m = static_cast<std::int32_t>(p.size()), n = static_cast<std::int32_t>(t.size());
            // Half the pairs with a pace test that may hand them over, half without.
            const int giveUp = trial % 2 ? k : lv::Unbounded;
            const int got = folded ? lv::DiagonalTransition(bytes(p), m, bytes(t), n, k, giveUp,
                                                            lv::Folded{Upper.data()}, work.data(), floor)
                                   : lv::DiagonalTransition(bytes(p), m, bytes(t), n, k, giveUp, lv::Identity{},
                                                            work.data(), floor);
            const std::string where = "lengths " + std::to_string(m) + "/" + std::to_string(n) + " k " +
                                      std::to_string(k) + " distance " + std::to_string(distance);
            ++total;
            if (got == -1) {
                ASSERT_NE(giveUp, lv::Unbounded) << where;
                ASSERT_GE(floor, 1) << where;
                ASSERT_LE(floor, distance) << where;
            } else {
                ++exact;
                ASSERT_EQ(got, std::min(distance, k)) << where;
                ASSERT_EQ(floor, got) << where;
            }
        }
    }
    EXPECT_GT(exact, total / 2);
}

// The dispatcher on pairs long enough for diagonal transition: the cutoff at
// every crossing of the distance, at the switch to the band and around it,
// and no cutoff; similar pairs with distances on both sides of the switch.
TEST(Levenshtein, DispatcherAcrossTheDiagonalLimit) {
    std::mt19937_64 rng(37);
    std::vector<int> prev, cur;
    for (int trial = 0; trial < 210; ++trial) {
        const bool folded = trial % 3 == 1;
        const std::string alphabet = folded ? "xXyYzZ" : (trial % 3 == 2 ? "acgt" : "abcdefghijklmnopqrstuvwxyz");
        const std::size_t n = 65 + rng() % 2936;
        const std::string a = randomText(rng, n, alphabet);
        // Edits from none to about a tenth of the length, so that the
        // distance falls either side of the limit.
        const int edits = static_cast<int>(rng() % (n / 10 + 2));
        std::string b;
        if (trial % 7 == 6) {
            b = randomText(rng, n - rng() % 10, alphabet);
        } else if (trial % 7 >= 4) {
            // Replacements only, where the bytes that differ with the texts
            // aligned bound the distance; for 4, with a few bytes put in
            // front, so that the texts align at the end.
            b = a;
            for (int e = 0; e < edits; ++e) b[rng() % n] = alphabet[rng() % alphabet.size()];
            if (trial % 7 == 4) b.insert(0, randomText(rng, 1 + rng() % 5, alphabet));
        } else {
            b = mutate(rng, a, edits, alphabet);
        }
        const int distance = reference::levenshtein(a, b, folded ? Upper.data() : nullptr, prev, cur);
        const int limit = lv::DiagonalLimit(static_cast<std::int32_t>(std::max(a.size(), b.size())));
        const int pruned = limit + limit / 2;  // the most a bound by replacements may be
        for (int cutoff : {distance - 1, distance, distance + 1, limit - 1, limit, limit + 1, pruned - 1, pruned,
                           pruned + 1, 2 * limit, 2 * limit + 1, lv::Unbounded}) {
            if (cutoff < 1) continue;
            ASSERT_EQ(capped(a, b, cutoff, folded), std::min(distance, cutoff))
                << "lengths " << a.size() << "/" << b.size() << " cutoff " << cutoff << " distance " << distance
                << " limit " << limit;
        }
    }
}

TEST(Levenshtein, AffixesWordAtATime) {
    // Prefix and suffix scans compare eight bytes at a time; a difference at
    // every offset of a 20-byte word run is found exactly.
    for (std::size_t at = 0; at < 20; ++at) {
        std::string a(20, 'x'), b(20, 'x');
        b[at] = 'y';
        EXPECT_EQ(lv::CommonPrefix(bytes(a), bytes(b), 20, lv::Identity{}), static_cast<std::int32_t>(at));
        EXPECT_EQ(lv::CommonSuffix(bytes(a), 20, bytes(b), 20, lv::Identity{}),
                  static_cast<std::int32_t>(19 - at));
        EXPECT_EQ(capped(a, b), 1);
    }
}

TEST(Levenshtein, WorkingStorageRefused) {
    VectorArena arena;
    arena.fail = true;
    auto alloc = [&](std::size_t n) { return arena(n); };
    const std::string a(100, 'a'), b(100, 'b');
    EXPECT_EQ(lv::CappedDistance(bytes(a), 100, bytes(b), 100, lv::Unbounded, lv::Identity{}, alloc), -1);
    EXPECT_EQ(lv::CappedDistance(bytes(a), 100, bytes(b), 100, 1, lv::Identity{}, alloc), -1);
    // Short pairs need none.
    EXPECT_EQ(lv::CappedDistance(bytes(a), 64, bytes(b), 64, lv::Unbounded, lv::Identity{}, alloc), 64);
}

}  // namespace
