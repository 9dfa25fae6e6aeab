// The search kernels against naive references, on sizes that straddle the
// eight-byte steps and the memchr hand-over (0, 1, 63, 64, 65, 127, 128 and
// 4096 bytes), and the start-position rules as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "hostsim/tables.h"
#include "strings/common/character_set.h"
#include "strings/common/name_chars.h"
#include "strings/common/positions.h"
#include "strings/common/search_region.h"
#include "strings/search/shift_and.h"
#include "strings/search/substring.h"
#include "strings/common/two_way.h"

namespace {

// Views a string's storage as unsigned bytes, as the kernels take them.
const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
// Narrows the size to the kernels' int32 length; every test text is far below 2^31 bytes.
std::int32_t len(const std::string& s) { return static_cast<std::int32_t>(s.size()); }

// A 256-entry uppercase map. The folded checks treat two bytes as equal when their entries in this
// map agree.
const std::uint8_t* Upper = hostsim::latin1::uppercaseMap().data();

// Compares needle n with h starting at offset at, either byte for byte or through Upper. The
// caller must keep at + n.size() within h.
bool equalAt(const std::string& h, std::size_t at, const std::string& n, bool fold) {
    for (std::size_t k = 0; k < n.size(); ++k) {
        const auto a = static_cast<std::uint8_t>(h[at + k]), b = static_cast<std::uint8_t>(n[k]);
        if (fold ? Upper[a] != Upper[b] : a != b) return false;
    }
    return true;
}

// Returns the leftmost start, 0 for an empty needle, or -1. For example, "xabab" with "ab" gives
// 1.
std::int32_t naiveForward(const std::string& h, const std::string& n, bool fold = false) {
    if (n.empty()) return 0;
    for (std::size_t i = 0; i + n.size() <= h.size(); ++i)
        if (equalAt(h, i, n, fold)) return static_cast<std::int32_t>(i);
    return -1;
}

// Returns the rightmost start, or -1. With h "aaaa" and n "aa", i starts at 3, the first test
// moves it to 2, and that matches, so the result is 2. An empty needle gives h.size().
std::int32_t naiveBackward(const std::string& h, const std::string& n, bool fold = false) {
    if (h.size() < n.size()) return -1;
    for (std::size_t i = h.size() - n.size() + 1; i-- > 0;)
        if (equalAt(h, i, n, fold)) return static_cast<std::int32_t>(i);
    return -1;
}

// Fills n bytes, each picked from alphabet by a modulo of the generator. The alphabet must not be
// empty.
std::string randomText(std::mt19937_64& rng, std::size_t n, const std::string& alphabet) {
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
}

// The sizes sit on both sides of the eight-byte and 64-byte boundaries, with 0 and a long 4096
// added.
const std::size_t Sizes[] = {0, 1, 2, 7, 8, 9, 31, 63, 64, 65, 127, 128, 129, 4096};

TEST(Substring, AgreesWithNaiveScan) {
    std::mt19937_64 rng(1);
    const std::string alphabets[] = {"ab", "abc ", "etaoin shrdlu", "zqxj"};
    for (const std::string& alphabet : alphabets) {
        for (std::size_t hn : Sizes) {
            for (int trial = 0; trial < 30; ++trial) {
                const std::string h = randomText(rng, hn, alphabet);
                std::string n;
                // Needles are 1 to 12 bytes long, so the empty needle is never tried here.
                const std::size_t nn = 1 + rng() % 12;
                if (trial % 3 == 0 && hn >= nn) {
                    // Every third trial takes the needle from the text itself whenever it fits, so
                    // that a match exists.
                    n = h.substr(rng() % (hn - nn + 1), nn);  // present at least once
                } else {
                    n = randomText(rng, nn, alphabet);
                }
                ASSERT_EQ(lix::FindForward(bytes(h), len(h), bytes(n), len(n)), naiveForward(h, n))
                    << '"' << n << "\" in " << hn << " bytes";
                ASSERT_EQ(lix::FindBackward(bytes(h), len(h), bytes(n), len(n)), naiveBackward(h, n));
            }
        }
    }
}

// The memchr scan hands over to the pairwise scan after many close hits;
// the answer stays the leftmost occurrence wherever it lies.
TEST(Substring, HandOverToPairScanKeepsLeftmost) {
    // Every position fits, so "eeez" is always planted. Its only z makes position at the sole
    // occurrence, while the run of e gives a near-hit at every earlier position.
    for (std::size_t at : {0u, 5u, 100u, 300u, 301u, 4000u}) {
        std::string h(4096, 'e');
        const std::string n = "eeez";
        if (at + n.size() <= h.size()) h.replace(at, n.size(), n);
        EXPECT_EQ(lix::FindForward(bytes(h), len(h), bytes(n), len(n)), naiveForward(h, n)) << at;
    }
    // Overlapping occurrences: the first and the last start count.
    const std::string h = "aaaa";
    // For overlapping "aa" in "aaaa", forward finds 0 and backward finds 2, the last possible
    // start.
    EXPECT_EQ(lix::FindForward(bytes(h), 4, bytes(h), 2), 0);
    EXPECT_EQ(lix::FindBackward(bytes(h), 4, bytes(h), 2), 2);
}

// Needles of 1 to 70 bytes over texts around the filter's 16-, 32- and
// 64-byte blocks, placed at a block's edge, at either end or absent, and
// longer than the text; plain and through the case map.
TEST(Substring, NeedlesAroundBlockWidthsAgreeWithNaiveScan) {
    std::mt19937_64 rng(5);
    // The second alphabet adds two high bytes, so the mapped searches see bytes above 0x7F.
    const std::string alphabets[] = {"etaoin shrdlu", "zZ \xE9\xC9", "ab"};
    for (const std::string& alphabet : alphabets) {
        for (std::size_t hn : {0u, 1u, 15u, 16u, 17u, 33u, 64u, 65u, 95u, 96u, 97u, 130u, 700u}) {
            for (std::size_t nn = 1; nn <= 70; ++nn) {
                std::string h = randomText(rng, hn, alphabet);
                const std::string n = randomText(rng, nn, alphabet);
                if (hn >= nn && rng() % 2 == 0) {
                    // The candidate starts lie on block edges and at the text's end. hn - nn - (hn
                    // > nn) falls back to 0 when the text and needle are the same length.
                    const std::size_t edges[] = {0, 15, 16, 31, 32, 63, 64, hn - nn, hn - nn - (hn > nn)};
                    // min moves any edge past hn - nn back, so the planted needle always fits.
                    h.replace(std::min(edges[rng() % 9], hn - nn), nn, n);
                }
                const auto H = bytes(h), N = bytes(n);
                ASSERT_EQ(lix::FindForward(H, len(h), N, len(n)), naiveForward(h, n)) << n << " in " << h;
                ASSERT_EQ(lix::FindBackward(H, len(h), N, len(n)), naiveBackward(h, n)) << n << " in " << h;
                ASSERT_EQ(lix::FindForwardMapped(H, len(h), N, len(n), Upper), naiveForward(h, n, true))
                    << n << " in " << h;
                ASSERT_EQ(lix::FindBackwardMapped(H, len(h), N, len(n), Upper), naiveBackward(h, n, true))
                    << n << " in " << h;
            }
        }
    }
}

// Needles that break a one-byte text's period at one byte, which the
// filter probes, with an occurrence planted near either end or none.
TEST(Substring, PeriodBreakingNeedles) {
    // A needle of z bytes with one byte changed to breaker at breakAt. planted is where the single
    // matching spot in the text starts.
    struct Case {
        std::size_t needle;
        char breaker;
        std::size_t breakAt;   // in the needle
        std::int64_t planted;  // start of the one occurrence, or -1
    };
    const Case cases[] = {
        {16, ' ', 15, -1},  {16, ' ', 15, 0},        {16, ' ', 15, 9000 - 16}, {4096, ' ', 4095, -1},
        {4096, ' ', 0, -1}, {4096, 'e', 2000, 3000}, {2, ' ', 1, 8983},        {70, 'Z', 35, 4000},
    };
    for (const Case& c : cases) {
        std::string h(9000, 'z');
        std::string n(c.needle, 'z');
        n[c.breakAt] = c.breaker;
        // Matching the needle needs only the breaker byte copied at planted + breakAt. For
        // example, {2, ' ', 1, 8983} puts a blank at 8984 and makes "z " occur at 8983.
        if (c.planted >= 0) h[static_cast<std::size_t>(c.planted) + c.breakAt] = c.breaker;
        const std::string context = std::to_string(c.needle) + " bytes broken at " + std::to_string(c.breakAt);
        const auto H = bytes(h), N = bytes(n);
        EXPECT_EQ(lix::FindForward(H, len(h), N, len(n)), naiveForward(h, n)) << context;
        EXPECT_EQ(lix::FindBackward(H, len(h), N, len(n)), naiveBackward(h, n)) << context;
        // Through the case map, the 'Z' breaker can match the text's z run, so folded answers may
        // differ from plain ones. Both kinds are checked against their own naive scan.
        EXPECT_EQ(lix::FindForwardMapped(H, len(h), N, len(n), Upper), naiveForward(h, n, true)) << context;
        EXPECT_EQ(lix::FindBackwardMapped(H, len(h), N, len(n), Upper), naiveBackward(h, n, true)) << context;
    }
}

TEST(Substring, MappedAgreesWithNaiveFoldedScan) {
    std::mt19937_64 rng(2);
    for (std::size_t hn : Sizes) {
        for (int trial = 0; trial < 30; ++trial) {
            // Mixed-case letters and two high bytes, with a blank only in the text, so that
            // folding decides most matches.
            const std::string h = randomText(rng, hn, "aAbB\xE9\xC9 ");
            const std::string n = randomText(rng, 1 + rng() % 4, "aAbB\xE9\xC9");
            ASSERT_EQ(lix::FindForwardMapped(bytes(h), len(h), bytes(n), len(n), Upper), naiveForward(h, n, true));
            ASSERT_EQ(lix::FindBackwardMapped(bytes(h), len(h), bytes(n), len(n), Upper), naiveBackward(h, n, true));
        }
    }
}


// ------------------------------------------------------- periodic inputs

const std::size_t Lengths[] = {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 64, 65, 200};

// A text of n bytes repeating a short unit, with a few bytes changed: what
// makes candidate checks long and frequent.
std::string periodicText(std::mt19937_64& rng, std::size_t n, const std::string& unit,
                         const std::string& alphabet) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = unit[i % unit.size()];
    // Up to two random bytes are changed. The n == 0 guard avoids taking rng() % 0 below.
    const std::size_t changes = n == 0 ? 0 : rng() % 3;
    for (std::size_t k = 0; k < changes; ++k) s[rng() % n] = alphabet[rng() % alphabet.size()];
    return s;
}

// Needles of n >= 1 bytes: random, taken from the text, or the text's unit
// repeated (at a random phase) with one byte changed, often at either end.
std::string needleFor(std::mt19937_64& rng, const std::string& text, std::size_t n,
                      const std::string& unit, const std::string& alphabet, int kind) {
    // Kind 0 is random. Kind 1 is a slice of the text when it fits, and otherwise falls through.
    if (kind == 0) return randomText(rng, n, alphabet);
    if (kind == 1 && text.size() >= n) return text.substr(rng() % (text.size() - n + 1), n);
    std::string s(n, ' ');
    const std::size_t phase = rng() % unit.size();
    for (std::size_t i = 0; i < n; ++i) s[i] = unit[(i + phase) % unit.size()];
    // The changed byte is the first one a third of the time, and otherwise the last or a random
    // one. For n = 5, that is 0, 4 or rng() % 5.
    const std::size_t where = rng() % 3 == 0 ? 0 : (rng() % 2 == 0 ? n - 1 : rng() % n);
    // Kind 3 keeps the pure repetition of the unit, so it may occur many times.
    if (kind != 3) s[where] = alphabet[rng() % alphabet.size()];
    return s;
}

// The two-way search alone, and the scans that hand over to it, against
// naive scans: forward and backward, plain and through a case map.
TEST(Substring, PeriodicInputsAgreeWithNaiveScan) {
    std::mt19937_64 rng(3);
    struct Alphabet {
        std::string letters;
        bool fold;
    };
    const Alphabet alphabets[] = {{"ab", false}, {"zq", false}, {"abc", false}, {"zZqQ", true}, {"aAb", true}};
    for (const Alphabet& a : alphabets) {
        for (std::size_t hn : Lengths) {
            for (std::size_t nn : Lengths) {
                // Empty needles are skipped, because needleFor and the kernels here are only fed
                // needles of at least one byte.
                if (nn == 0) continue;
                for (int trial = 0; trial < 12; ++trial) {
                    const std::string unit = randomText(rng, 1 + rng() % 4, a.letters);
                    const std::string h = periodicText(rng, hn, unit, a.letters);
                    // trial % 4 runs through all four needle kinds in turn.
                    const std::string n = needleFor(rng, h, nn, unit, a.letters, trial % 4);
                    const std::int32_t forward = naiveForward(h, n, a.fold);
                    const std::int32_t backward = naiveBackward(h, n, a.fold);
                    const auto H = bytes(h), N = bytes(n);
                    const std::int32_t hl = len(h), nl = len(n);
                    // Folded alphabets test only the mapped entry points; FindSubstring is tested
                    // on plain input only.
                    if (a.fold) {
                        ASSERT_EQ(lix::TwoWayForwardMapped(H, hl, N, nl, Upper), forward) << h << " / " << n;
                        ASSERT_EQ(lix::TwoWayBackwardMapped(H, hl, N, nl, Upper), backward) << h << " / " << n;
                        ASSERT_EQ(lix::FindForwardMapped(H, hl, N, nl, Upper), forward) << h << " / " << n;
                        ASSERT_EQ(lix::FindBackwardMapped(H, hl, N, nl, Upper), backward) << h << " / " << n;
                    } else {
                        ASSERT_EQ(lix::TwoWayForward(H, hl, N, nl), forward) << h << " / " << n;
                        ASSERT_EQ(lix::TwoWayBackward(H, hl, N, nl), backward) << h << " / " << n;
                        ASSERT_EQ(lix::FindForward(H, hl, N, nl), forward) << h << " / " << n;
                        ASSERT_EQ(lix::FindBackward(H, hl, N, nl), backward) << h << " / " << n;
                        ASSERT_EQ(lix::FindSubstring(H, hl, N, nl), forward) << h << " / " << n;
                    }
                }
            }
        }
    }
}

// Long periodic runs: the scans give up their candidate checks part way and
// the two-way search must pick up exactly where they stopped.
TEST(Substring, HandOverToTwoWayKeepsTheAnswer) {
    std::mt19937_64 rng(4);
    for (int trial = 0; trial < 300; ++trial) {
        const std::string unit = randomText(rng, 1 + rng() % 3, "zq");
        // Texts are 500 to 3499 bytes long and needles 1 to 300. Kind 0 is left out so that the
        // needles stay periodic or are taken from the text.
        const std::string h = periodicText(rng, 500 + rng() % 3000, unit, "zqe");
        const std::string n = needleFor(rng, h, 1 + rng() % 300, unit, "zqe", 1 + trial % 3);
        const auto H = bytes(h), N = bytes(n);
        ASSERT_EQ(lix::FindForward(H, len(h), N, len(n)), naiveForward(h, n)) << trial;
        ASSERT_EQ(lix::FindBackward(H, len(h), N, len(n)), naiveBackward(h, n)) << trial;
        ASSERT_EQ(lix::FindSubstring(H, len(h), N, len(n)), naiveForward(h, n)) << trial;
        ASSERT_EQ(lix::FindForwardMapped(H, len(h), N, len(n), Upper), naiveForward(h, n, true)) << trial;
        ASSERT_EQ(lix::FindBackwardMapped(H, len(h), N, len(n), Upper), naiveBackward(h, n, true)) << trial;
    }
}

// Inputs on which checking every candidate in full costs text x needle.
TEST(Substring, OnceQuadraticInputs) {
    // Each case pairs a 100000-byte run with a needle that matches it for 1000 bytes and then
    // differs. Checking every start in full would cost about 10^8 byte comparisons.
    const std::string as(100000, 'a');
    const std::string zs(100000, 'z');
    const std::string upperZs(100000, 'Z');
    struct Case {
        const std::string* text;
        std::string needle;
    };
    const Case cases[] = {
        {&as, std::string(1000, 'a') + "b"},
        {&as, "b" + std::string(1000, 'a')},
        {&zs, std::string(1000, 'z') + "e"},  // z is the needle's rarest byte
        {&zs, "e" + std::string(1000, 'z')},
        {&zs, std::string(500, 'z') + "e" + std::string(500, 'z')},
        {&upperZs, std::string(1000, 'z') + "e"},
    };
    for (const Case& c : cases) {
        const std::string& h = *c.text;
        const std::string& n = c.needle;
        const auto H = bytes(h), N = bytes(n);
        // The needle's odd byte appears nowhere in the text, so every search must return -1, the
        // mapped ones included.
        EXPECT_EQ(lix::FindForward(H, len(h), N, len(n)), -1);
        EXPECT_EQ(lix::FindBackward(H, len(h), N, len(n)), -1);
        EXPECT_EQ(lix::FindSubstring(H, len(h), N, len(n)), -1);
        EXPECT_EQ(lix::FindForwardMapped(H, len(h), N, len(n), Upper), -1);
        EXPECT_EQ(lix::FindBackwardMapped(H, len(h), N, len(n), Upper), -1);

        // Planted at either end of the text, the needle is found there.
        std::string planted = h;
        // The only occurrence is then at the end, 100000 - 1001 = 98999, because the odd byte
        // appears just there.
        planted.replace(planted.size() - n.size(), n.size(), n);
        const auto P = bytes(planted);
        const std::int32_t atEnd = len(planted) - len(n);
        EXPECT_EQ(lix::FindForward(P, len(planted), N, len(n)), atEnd);
        EXPECT_EQ(lix::FindSubstring(P, len(planted), N, len(n)), atEnd);
        EXPECT_EQ(lix::FindForwardMapped(P, len(planted), N, len(n), Upper), atEnd);
        std::string early = h;
        early.replace(0, n.size(), n);
        const auto E = bytes(early);
        // Planted at 0, the needle is the only occurrence, so the backward scan must go all the
        // way down to 0.
        EXPECT_EQ(lix::FindBackward(E, len(early), N, len(n)), 0);
        EXPECT_EQ(lix::FindBackwardMapped(E, len(early), N, len(n), Upper), 0);
    }
}

TEST(CharacterSetScans, AgreeWithNaiveLoops) {
    std::mt19937_64 rng(3);
    lix::CharacterSet set{};
    // The set holds 'x' and 0xFF, so the scans meet members at both ends of the byte range.
    set['x'] = set[0xFF] = 1;
    for (std::size_t n : Sizes) {
        for (int trial = 0; trial < 20; ++trial) {
            // Odd trials use a short alphabet that is rich in members. Even trials have only 'x'
            // among 24 letters.
            const std::string s = randomText(rng, n, trial % 2 ? "abcdefghx\xFF" : "abcdefghijklmnopqrstuvwx");
            std::int32_t first = -1, last = -1;
            std::int64_t count = 0, xs = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                const auto c = static_cast<std::uint8_t>(s[i]);
                if (set[c]) {
                    if (first < 0) first = static_cast<std::int32_t>(i);
                    last = static_cast<std::int32_t>(i);
                    ++count;
                }
                // xs counts only 'x' bytes, as the reference for CountByte.
                xs += c == 'x';
            }
            ASSERT_EQ(lix::FindFirstInSet(bytes(s), len(s), set.data()), first);
            ASSERT_EQ(lix::FindLastInSet(bytes(s), len(s), set.data()), last);
            ASSERT_EQ(lix::CountInSet(bytes(s), len(s), set.data()), count);
            ASSERT_EQ(lix::CountByte(bytes(s), len(s), 'x'), xs);
        }
    }
    // Bytes next to the searched one in value must not count (0x80 and 0x00 edges).
    const std::string edges("\x00\x01\x7F\x80\x81\xFF\x00", 7);
    EXPECT_EQ(lix::CountByte(bytes(edges) , 7, 0x00), 2);
    EXPECT_EQ(lix::CountByte(bytes(edges), 7, 0x80), 1);
    EXPECT_EQ(lix::CountByte(bytes(edges), 7, 0x7F), 1);
}

// ---------------------------------------------------------------- Shift-And

std::int32_t naiveWord(const std::string& h, const std::string& w, bool pre, bool post, bool fold) {
    // A word byte is alphanumeric or '_', judged by std::isalnum in the current locale.
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i + w.size() <= h.size(); ++i) {
        if (!equalAt(h, i, w, fold)) continue;
        // A preceded word may not follow a word byte; the start of the text counts as a boundary.
        if (pre && i > 0 && isWord(h[i - 1])) continue;
        // A followed word may not be followed by a word byte; the end of the text counts as a
        // boundary.
        if (post && i + w.size() < h.size() && isWord(h[i + w.size()])) continue;
        if (w.empty() && !pre && !post) continue;
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

TEST(ShiftAnd, AgreesWithNaiveWordSearch) {
    std::mt19937_64 rng(4);
    std::uint8_t wordChars[256] = {};
    // Builds the same word rule as naiveWord as a 256-entry table for the kernel.
    for (int c = 0; c < 256; ++c) wordChars[c] = std::isalnum(c) || c == '_';
    const std::uint8_t* lower = hostsim::latin1::lowercaseMap().data();
    for (std::size_t hn : Sizes) {
        for (int trial = 0; trial < 40; ++trial) {
            const std::string h = randomText(rng, hn, "aAb _.");
            // Every fourth trial takes a word of 1 to 60 bytes; the rest take 1 to 3.
            const std::size_t wn = 1 + rng() % (trial % 4 == 0 ? 60 : 3);
            const std::string w = randomText(rng, wn, "aAb");
            // Bits 1, 2 and 4 of trial set preceded, followed and ignoreCase, so every combination
            // occurs.
            lix::WordPattern p{bytes(w), len(w), (trial & 1) != 0, (trial & 2) != 0, (trial & 4) != 0};
            // Patterns needing 64 or more positions are skipped. Fewer than 32 use 32-bit masks,
            // and the rest use 64-bit masks.
            if (p.positions() >= 64) continue;
            const std::int32_t got =
                p.positions() < 32
                    ? lix::ShiftAndSearch<std::uint32_t>(bytes(h), len(h), p, wordChars, Upper, lower)
                    : lix::ShiftAndSearch<std::uint64_t>(bytes(h), len(h), p, wordChars, Upper, lower);
            ASSERT_EQ(got, naiveWord(h, w, p.preceded, p.followed, p.ignoreCase))
                << '"' << w << "\" in \"" << h << '"';
        }
    }
}

TEST(ShiftAnd, WordOfSixtyTwoBytesWithSixtyFourBitMasks) {
    std::uint8_t wordChars[256] = {};
    for (int c = 0; c < 256; ++c) wordChars[c] = std::isalnum(c) || c == '_';
    const std::string w(62, 'q');
    const std::string h = "x " + w + " y";
    // Sixty-two bytes plus the preceded check give 63 positions, one below the 64-bit limit. The
    // word starts after "x ", at index 2.
    lix::WordPattern p{bytes(w), len(w), true, false, false};  // 63 positions
    EXPECT_EQ(lix::ShiftAndSearch<std::uint64_t>(bytes(h), len(h), p, wordChars, Upper, Upper), 2);
}

// ---------------------------------------------------------- start positions

TEST(RegionFromStart, Table) {
    const std::string s = "This is";
    const lix::Text text{bytes(s), len(s)};
    struct Case { double x; lix::StartOutcome outcome; std::int32_t offset, length, base; bool backward; };
    // Positive x is a one-based start, truncated: 4.9 starts at offset 3 with 4 bytes and base 4,
    // and 0.5 acts as 1. Past the end, the result is NotFound. Zero and negative x search backward
    // over the first |x| bytes, truncated and clamped to 7.
    const Case cases[] = {
        {1, lix::StartOutcome::Search, 0, 7, 1, false},
        {4, lix::StartOutcome::Search, 3, 4, 4, false},
        {4.9, lix::StartOutcome::Search, 3, 4, 4, false},
        {0.5, lix::StartOutcome::Search, 0, 7, 1, false},
        {7, lix::StartOutcome::Search, 6, 1, 7, false},
        {7.5, lix::StartOutcome::NotFound, 0, 0, 0, false},
        {8, lix::StartOutcome::NotFound, 0, 0, 0, false},
        {0, lix::StartOutcome::Search, 0, 0, 1, true},
        {-0.5, lix::StartOutcome::Search, 0, 0, 1, true},
        {-4, lix::StartOutcome::Search, 0, 4, 1, true},
        {-7, lix::StartOutcome::Search, 0, 7, 1, true},
        {-100, lix::StartOutcome::Search, 0, 7, 1, true},
    };
    for (const Case& c : cases) {
        lix::SearchRegion r;
        ASSERT_EQ(lix::RegionFromStart(text, c.x, r), c.outcome) << c.x;
        if (c.outcome != lix::StartOutcome::Search) continue;
        EXPECT_EQ(r.data - text.data, c.offset) << c.x;
        EXPECT_EQ(r.length, c.length) << c.x;
        EXPECT_EQ(r.base, c.base) << c.x;
        EXPECT_EQ(r.backward, c.backward) << c.x;
    }
    lix::SearchRegion r;
    // Infinity gives Missing, while the huge finite 1e300 gives NotFound. -1e300 searches all 7
    // bytes backward.
    EXPECT_EQ(lix::RegionFromStart(text, std::numeric_limits<double>::infinity(), r), lix::StartOutcome::Missing);
    EXPECT_EQ(lix::RegionFromStart(text, 1e300, r), lix::StartOutcome::NotFound);
    EXPECT_EQ(lix::RegionFromStart(text, -1e300, r), lix::StartOutcome::Search);
    EXPECT_EQ(r.length, 7);
}

TEST(ClassScanStart, Table) {
    struct Case { std::int32_t length; double x; bool none; std::int32_t index; bool backward; };
    // Positive x starts forward at x - 1, as 3 starts at 2. Zero, 5.5 and anything past the length
    // give none. Negative x starts backward at |x| - 1, clamped to the last byte. 0.5 and -0.5
    // both start backward at the last byte. An empty text with -1 gives index -1.
    const Case cases[] = {
        {5, 3, false, 2, false},   {5, -3, false, 2, true},  {5, -100, false, 4, true},
        {5, 0, true, 0, false},    {5, 6, true, 0, false},   {5, 0.5, false, 4, true},
        {5, -0.5, false, 4, true}, {5, 5, false, 4, false},  {5, 5.5, true, 0, false},
        {5, -5, false, 4, true},   {0, -1, false, -1, true}, {0, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        const lix::ScanStart s = lix::ClassScanStart(c.length, c.x);
        EXPECT_EQ(s.none, c.none) << c.length << " " << c.x;
        if (s.none) continue;
        EXPECT_EQ(s.index, c.index) << c.length << " " << c.x;
        EXPECT_EQ(s.backward, c.backward) << c.length << " " << c.x;
    }
}

TEST(NameClassTables, Members) {
    int start = 0, name = 0;
    for (int c = 0; c < 256; ++c) {
        start += lix::NameStartChars[static_cast<std::size_t>(c)];
        name += lix::NameChars[static_cast<std::size_t>(c)];
    }
    // The counts differ by ten. The check below confirms that a digit is a name byte but not a
    // start byte, and that '_' is a start byte.
    EXPECT_EQ(start, 53);
    EXPECT_EQ(name, 63);
    EXPECT_TRUE(lix::NameChars['7'] && !lix::NameStartChars['7'] && lix::NameStartChars['_']);
}

}  // namespace
