// The pair filter's kernels and the two-byte scan at every level the
// processor runs, against naive scans: texts of 0 to 200 bytes around the
// 16-, 32- and 64-byte blocks, needles of 1 to 70 bytes, occurrences placed
// at the blocks' edges and at either end, periodic texts that spend the
// budget, and probes anywhere in the needle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hostsim/tables.h"
#include "strings/common/pair_scan.h"
#include "strings/simd/level.h"

namespace {

using lix::simd::Level;
namespace pair_scan = lix::pair_scan;

const std::uint8_t* Upper = hostsim::latin1::uppercaseMap().data();

const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

std::vector<Level> RunningLevels() {
    std::vector<Level> levels;
    for (const Level level : lix::simd::Levels) {
        if (lix::simd::LevelRuns(level)) levels.push_back(level);
    }
    return levels;
}

bool EqualAt(const std::string& h, std::size_t at, const std::string& n, const std::uint8_t* map) {
    for (std::size_t k = 0; k < n.size(); ++k) {
        const auto a = static_cast<std::uint8_t>(h[at + k]), b = static_cast<std::uint8_t>(n[k]);
        if (map != nullptr ? map[a] != map[b] : a != b) return false;
    }
    return true;
}

// Every start of the needle in the text, in order.
std::vector<std::int32_t> Starts(const std::string& h, const std::string& n, const std::uint8_t* map) {
    std::vector<std::int32_t> starts;
    for (std::size_t i = 0; i + n.size() <= h.size(); ++i) {
        if (EqualAt(h, i, n, map)) starts.push_back(static_cast<std::int32_t>(i));
    }
    return starts;
}

// A probe at needle position k: its byte, or through the map both bytes of
// its image (the case map's images hold one or two bytes).
pair_scan::Probe ProbeAt(const std::string& n, std::int32_t k, const std::uint8_t* map) {
    const auto c = static_cast<std::uint8_t>(n[static_cast<std::size_t>(k)]);
    if (map == nullptr) return {k, c, c};
    std::uint8_t members[2] = {c, c};
    int found = 0;
    for (int b = 0; b < 256 && found < 2; ++b) {
        if (map[b] == map[c]) members[found++] = static_cast<std::uint8_t>(b);
    }
    return {k, members[0], members[1]};
}

std::string Random(std::mt19937_64& rng, std::size_t n, const std::string& alphabet) {
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

// A stopped search agrees with the starts: an occurrence is the first
// (last) one; a hand-over leaves none before (after) its start.
void ExpectConsistent(const pair_scan::Outcome& out, const std::vector<std::int32_t>& starts, bool backward,
                      const std::string& context) {
    const std::int32_t first = starts.empty() ? -1 : starts.front();
    const std::int32_t last = starts.empty() ? -1 : starts.back();
    if (!out.handOver) {
        ASSERT_EQ(out.at, backward ? last : first) << context;
    } else if (backward) {
        ASSERT_TRUE(last < out.at) << context << " hand-over at " << out.at;
    } else {
        ASSERT_TRUE(first < 0 || first > out.at) << context << " hand-over at " << out.at;
    }
}

TEST(PairScan, KernelsAgreeWithNaiveScanAtEveryLevel) {
    struct Alphabet {
        std::string letters;
        const std::uint8_t* map;
    };
    const Alphabet alphabets[] = {{"ab", nullptr}, {"etaoin s", nullptr},  {"z", nullptr},
                                  {"aAbB", Upper}, {"zZ \xE9\xC9", Upper}, {"xyz", nullptr}};
    std::mt19937_64 rng(11);
    for (const Level level : RunningLevels()) {
        for (const Alphabet& a : alphabets) {
            for (std::size_t hn = 0; hn <= 200; hn += 1 + hn / 24) {
                for (int trial = 0; trial < 12; ++trial) {
                    std::string h = Random(rng, hn, a.letters);
                    const std::size_t nn = 1 + rng() % 70;
                    std::string n = Random(rng, nn, a.letters);
                    if (trial % 3 == 0 && hn >= nn) {
                        // Placed at a block's edge, or at either end.
                        const std::size_t edges[] = {0, 15, 16, 31, 32, 63, 64, hn - nn};
                        const std::size_t at = std::min(edges[rng() % 8], hn - nn);
                        h.replace(at, nn, n);
                    }
                    if (h.size() < n.size()) continue;
                    pair_scan::Search s;
                    s.text = bytes(h);
                    s.n = static_cast<std::int32_t>(h.size());
                    s.needle = bytes(n);
                    s.m = static_cast<std::int32_t>(n.size());
                    s.map = a.map;
                    const auto m = static_cast<std::int32_t>(nn);
                    s.one = ProbeAt(n, trial % 2 == 0 ? 0 : static_cast<std::int32_t>(rng() % nn), a.map);
                    s.two = ProbeAt(n, trial % 2 == 0 ? m - 1 : static_cast<std::int32_t>(rng() % nn), a.map);
                    const std::vector<std::int32_t> starts = Starts(h, n, a.map);
                    const std::string context =
                        std::string(lix::simd::LevelName(level)) + ": \"" + n + "\" in \"" + h + "\"";
                    ExpectConsistent(pair_scan::Forward(level, s), starts, false, context);
                    ExpectConsistent(pair_scan::Backward(level, s), starts, true, context);
                }
            }
        }
    }
}

// Texts of one byte and needles of that byte: every start passes, and the
// first ones are found before the budget runs out; broken at the end, every
// comparison runs the needle's length and, for needles of 16 bytes or more,
// the budget hands over early.
TEST(PairScan, PeriodicTextsSpendTheBudget) {
    for (const Level level : RunningLevels()) {
        for (const std::size_t nn : {1u, 2u, 16u, 33u, 64u, 65u, 300u}) {
            const std::string h(5000, 'z');
            for (const bool broken : {false, true}) {
                std::string n(nn, 'z');
                if (broken) n.back() = 'q';
                pair_scan::Search s;
                s.text = bytes(h);
                s.n = static_cast<std::int32_t>(h.size());
                s.needle = bytes(n);
                s.m = static_cast<std::int32_t>(nn);
                s.one = ProbeAt(n, 0, nullptr);
                s.two = ProbeAt(n, 0, nullptr);
                const pair_scan::Outcome forward = pair_scan::Forward(level, s);
                const pair_scan::Outcome backward = pair_scan::Backward(level, s);
                const std::string context = std::string(lix::simd::LevelName(level)) + ", needle " +
                                            std::to_string(nn) + (broken ? " broken" : "");
                ExpectConsistent(forward, Starts(h, n, nullptr), false, context);
                ExpectConsistent(backward, Starts(h, n, nullptr), true, context);
                if (broken && nn >= 16) {  // shorter checks stay within the budget
                    EXPECT_TRUE(forward.handOver && forward.at < 4000) << context;
                    EXPECT_TRUE(backward.handOver && backward.at > 1000) << context;
                }
            }
        }
    }
}

TEST(PairScan, EitherOfTwoBytesAtEveryLevel) {
    std::mt19937_64 rng(12);
    for (const Level level : RunningLevels()) {
        for (std::size_t n = 0; n <= 200; ++n) {
            for (int trial = 0; trial < 4; ++trial) {
                std::string t = Random(rng, n, "abcdefgh");
                // None, one, or two of the wanted bytes, often at the ends or block edges.
                for (int k = trial; k > 1 && n > 0; --k) {
                    const std::size_t spots[] = {0, n - 1, 15, 16, 31, 32, 63, 64, rng() % n};
                    t[std::min(spots[rng() % 9], n - 1)] = k % 2 == 0 ? '"' : '\'';
                }
                std::int32_t first = -1, last = -1;
                for (std::size_t i = 0; i < n; ++i) {
                    if (t[i] == '"' || t[i] == '\'') {
                        if (first < 0) first = static_cast<std::int32_t>(i);
                        last = static_cast<std::int32_t>(i);
                    }
                }
                const auto len = static_cast<std::int32_t>(n);
                ASSERT_EQ(pair_scan::FirstOfTwo(level, bytes(t), len, '"', '\''), first)
                    << lix::simd::LevelName(level) << ": " << t;
                ASSERT_EQ(pair_scan::LastOfTwo(level, bytes(t), len, '"', '\''), last)
                    << lix::simd::LevelName(level) << ": " << t;
            }
        }
    }
}

}  // namespace
