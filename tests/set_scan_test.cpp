// The set scans' kernels (portable, and each vector kernel the processor
// runs) and the dispatching scans of character_set.h against a plain table
// loop: random sets of several sizes, with and without members of
// 0x80-0xFF, texts of 0 to 100 bytes at unaligned starts, and texts whose
// only member (or only non-member) is the first or the last byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "strings/common/character_set.h"
#include "strings/common/set_scan.h"

namespace {

using lix::simd::Level;

struct Answers {
    std::int32_t first = -1, last = -1, firstOutside = -1, lastOutside = -1;
    std::int64_t count = 0, runStarts = 0, runStartsAfterMember = 0;

    bool operator==(const Answers&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answers& a) {
    return out << "{first " << a.first << ", last " << a.last << ", first outside " << a.firstOutside
               << ", last outside " << a.lastOutside << ", count " << a.count << ", run starts "
               << a.runStarts << " / " << a.runStartsAfterMember << "}";
}

Answers TableLoop(const std::uint8_t* text, std::int32_t n, const lix::CharacterSet& set) {
    Answers a;
    std::uint32_t before0 = 0, before1 = 1;
    for (std::int32_t i = 0; i < n; ++i) {
        const bool member = set[text[i]] != 0;
        if (member) {
            if (a.first < 0) a.first = i;
            a.last = i;
            ++a.count;
        } else {
            if (a.firstOutside < 0) a.firstOutside = i;
            a.lastOutside = i;
            a.runStarts += before0;
            a.runStartsAfterMember += before1;
        }
        before0 = before1 = member ? 1 : 0;
    }
    return a;
}

Answers WithKernel(Level k, const std::uint8_t* text, std::int32_t n, const lix::CharacterSet& set) {
    namespace s = lix::set_scan;
    const std::uint8_t* f = set.data();
    return {s::FindFirst(k, text, n, f, true),  s::FindLast(k, text, n, f, true),
            s::FindFirst(k, text, n, f, false), s::FindLast(k, text, n, f, false),
            s::Count(k, text, n, f),            s::CountRunStarts(k, text, n, f, 0),
            s::CountRunStarts(k, text, n, f, 1)};
}

Answers Dispatched(const std::uint8_t* text, std::int32_t n, const lix::CharacterSet& set) {
    const std::uint8_t* f = set.data();
    return {lix::FindFirstInSet(text, n, f),      lix::FindLastInSet(text, n, f),
            lix::FindFirstOutsideSet(text, n, f), lix::FindLastOutsideSet(text, n, f),
            lix::CountInSet(text, n, f),          lix::CountRunStartsOutsideSet(text, n, f, 0),
            lix::CountRunStartsOutsideSet(text, n, f, 1)};
}

// Every level that runs here (SSE2 scans with the portable kernel).
std::vector<Level> RunnableLevels() {
    std::vector<Level> levels;
    for (const Level k : lix::simd::Levels) {
        if (lix::simd::LevelRuns(k)) levels.push_back(k);
    }
    return levels;
}

// `size` distinct members drawn from 0x00-0x7F, or with `upper` from all 256
// values with at least one of 0x80-0xFF.
lix::CharacterSet RandomSet(std::mt19937_64& rng, int size, bool upper) {
    std::vector<int> values(upper ? 256 : 128);
    std::iota(values.begin(), values.end(), 0);
    std::shuffle(values.begin(), values.end(), rng);
    if (upper) {
        const auto high = std::find_if(values.begin(), values.end(), [](int v) { return v >= 0x80; });
        std::iter_swap(values.begin(), high);
    }
    lix::CharacterSet set{};
    for (int k = 0; k < size; ++k) set[static_cast<std::size_t>(values[static_cast<std::size_t>(k)])] = 1;
    return set;
}

std::vector<std::uint8_t> Pick(const lix::CharacterSet& set, bool member) {
    std::vector<std::uint8_t> bytes;
    for (int b = 0; b < 256; ++b) {
        if ((set[static_cast<std::size_t>(b)] != 0) == member) bytes.push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

// Texts of one kind over a buffer: random bytes (members about a third of
// them), or all of one kind but one byte of the other at the first or the
// last position.
enum class Shape { Random, OnlyFirst, OnlyLast };

void Fill(std::mt19937_64& rng, std::uint8_t* text, std::int32_t n, Shape shape,
          const std::vector<std::uint8_t>& members, const std::vector<std::uint8_t>& others, bool flip) {
    const auto& many = flip ? members : others;
    const auto& one = flip ? others : members;
    auto draw = [&](const std::vector<std::uint8_t>& from) {
        return from.empty() ? static_cast<std::uint8_t>(rng()) : from[rng() % from.size()];
    };
    for (std::int32_t i = 0; i < n; ++i) {
        text[i] = shape == Shape::Random ? draw(rng() % 3 == 0 ? members : others) : draw(many);
    }
    if (n == 0 || shape == Shape::Random) return;
    text[shape == Shape::OnlyFirst ? 0 : n - 1] = draw(one);
}

TEST(SetScan, KernelsAgreeWithTableLoop) {
    const std::vector<Level> kernels = RunnableLevels();
    std::mt19937_64 rng(11);
    std::vector<std::uint8_t> buffer(100 + 64);
    for (const int size : {1, 2, 4, 16, 100, 255, 256}) {
        for (const bool upper : {false, true}) {
            if (!upper && size > 128) continue;
            const lix::CharacterSet set = RandomSet(rng, size, upper);
            const std::vector<std::uint8_t> members = Pick(set, true), others = Pick(set, false);
            for (const Shape shape : {Shape::Random, Shape::OnlyFirst, Shape::OnlyLast}) {
                for (const bool flip : {false, true}) {
                    if (shape == Shape::Random && flip) continue;
                    for (std::int32_t n = 0; n <= 100; ++n) {
                        for (const std::int32_t offset : {0, 1, 7, 33}) {
                            std::uint8_t* text = buffer.data() + offset;
                            Fill(rng, text, n, shape, members, others, flip);
                            const Answers expected = TableLoop(text, n, set);
                            for (const Level k : kernels) {
                                ASSERT_EQ(WithKernel(k, text, n, set), expected)
                                    << "level " << lix::simd::LevelName(k) << ", set of " << size
                                    << (upper ? " with upper bytes" : "") << ", shape "
                                    << static_cast<int>(shape) << (flip ? " flipped" : "") << ", " << n
                                    << " bytes at offset " << offset;
                            }
                            ASSERT_EQ(Dispatched(text, n, set), expected)
                                << "dispatched, set of " << size << ", " << n << " bytes";
                        }
                    }
                }
            }
        }
    }
}

// Long texts: the dispatched scans past their look-up head, and the vector
// count past the 255 steps after which its byte-wide sums are emptied.
TEST(SetScan, LongTextsAgreeWithTableLoop) {
    const std::vector<Level> kernels = RunnableLevels();
    std::mt19937_64 rng(12);
    const lix::CharacterSet set = RandomSet(rng, 5, true);
    const std::vector<std::uint8_t> members = Pick(set, true), others = Pick(set, false);
    for (const std::int32_t n : {127, 128, 129, 255 * 16 + 5, 255 * 32 + 31, 20000}) {
        std::vector<std::uint8_t> text(static_cast<std::size_t>(n));
        for (const Shape shape : {Shape::Random, Shape::OnlyFirst, Shape::OnlyLast}) {
            for (const bool flip : {false, true}) {
                Fill(rng, text.data(), n, shape, members, others, flip);
                const Answers expected = TableLoop(text.data(), n, set);
                for (const Level k : kernels) {
                    ASSERT_EQ(WithKernel(k, text.data(), n, set), expected)
                        << "level " << lix::simd::LevelName(k) << ", " << n << " bytes";
                }
                ASSERT_EQ(Dispatched(text.data(), n, set), expected) << n << " bytes";
            }
        }
    }
}

// CountByte hands long texts to the set scans: the count of each byte value
// at the table edges, in texts around the length where it does.
TEST(SetScan, ByteCountsOfLongTexts) {
    std::mt19937_64 rng(13);
    const std::uint8_t values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    for (const std::int32_t n : {511, 512, 513, 20000}) {
        std::vector<std::uint8_t> text(static_cast<std::size_t>(n));
        for (std::uint8_t& b : text) b = values[rng() % std::size(values)];
        for (const std::uint8_t c : values) {
            const auto expected = std::count(text.begin(), text.end(), c);
            ASSERT_EQ(lix::CountByte(text.data(), n, c), expected) << "byte " << int{c} << ", " << n << " bytes";
        }
    }
}

// Byte values next to the row and nibble edges of the tables must not be
// taken for members: a set of one byte at each edge, over all 256 bytes.
TEST(SetScan, SingleMembersAtTableEdges) {
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    for (const int member : {0x00, 0x0F, 0x10, 0x7F, 0x80, 0x8F, 0xF0, 0xFF}) {
        lix::CharacterSet set{};
        set[static_cast<std::size_t>(member)] = 1;
        for (const Level k : RunnableLevels()) {
            EXPECT_EQ(WithKernel(k, all.data(), 256, set), TableLoop(all.data(), 256, set))
                << "level " << lix::simd::LevelName(k) << ", member " << member;
        }
    }
}

TEST(SetScan, NibbleTablesMarkUpperRowsOnlyWhenUsed) {
    lix::CharacterSet set{};
    set['a'] = 1;
    EXPECT_FALSE(lix::NibbleTablesOf(set.data()).upper);
    set[0xE9] = 1;
    const lix::NibbleTables tables = lix::NibbleTablesOf(set.data());
    EXPECT_TRUE(tables.upper);
    EXPECT_EQ(tables.rows[0][1], 1u << 6);  // 'a' = 0x61: row 6 of low nibble 1
    EXPECT_EQ(tables.rows[1][9], 1u << 6);  // 0xE9: row 14 & 7 of low nibble 9
}

}  // namespace
