// Shared text helpers of the string functions, tested directly.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "strings/common/justify.h"
#include "strings/common/name_rules.h"
#include "strings/common/positions.h"

namespace {

// Lets the helpers, which take unsigned byte pointers, read a string's characters; the non-const
// overload below lets JustifyInPlace and CopyPadded write into the string in place.
const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::uint8_t* bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// Each case gives the field before, the mode byte, the field after, and the start and length of
// the text within it.
TEST(JustifyInPlace, MovesTextAndFillsWithBlanks) {
    struct Case {
        std::string field;
        char mode;
        std::string after;
        std::int32_t start, length;
    };
    // Centring "xy" in ten bytes leaves eight blanks, split four and four, so start is 4. In "  a
    // b" the length 3 runs from the first to the last non-blank, keeping the inner blank. The 'Z'
    // case still reports start 2 and length 2 while moving nothing.
    const Case cases[] = {
        {"  xy  ", 'L', "xy    ", 0, 2},
        {"  xy  ", 'l', "xy    ", 0, 2},
        {"  xy  ", 'R', "    xy", 4, 2},
        {"xy        ", 'C', "    xy    ", 4, 2},
        {"  a  ", 'c', "  a  ", 2, 1},
        {"  a b", 'L', "a b  ", 0, 3},
        {"  xy  ", 'Z', "  xy  ", 2, 2},   // an unknown mode moves nothing
        {"      ", 'L', "      ", 0, 0},   // all blanks: untouched
        {"", 'L', "", 0, 0},
        {"abc", 'R', "abc", 0, 3},
    };
    // Each case works on its own copy because JustifyInPlace rewrites the field.
    for (const Case& c : cases) {
        std::string field = c.field;
        const lix::Justified j =
            lix::JustifyInPlace(bytes(field), static_cast<std::int32_t>(field.size()),
                                static_cast<std::uint8_t>(c.mode));
        EXPECT_EQ(field, c.after) << '"' << c.field << "\" " << c.mode;
        EXPECT_EQ(j.start, c.start) << '"' << c.field << "\" " << c.mode;
        EXPECT_EQ(j.length, c.length) << '"' << c.field << "\" " << c.mode;
    }
}

// Reference search for the test below; it maps npos to -1, the not-found answer FindSubstring
// gives.
std::int32_t naiveFind(const std::string& text, const std::string& pattern) {
    const auto found = text.find(pattern);
    return found == std::string::npos ? -1 : static_cast<std::int32_t>(found);
}

// Every pattern drawn from a small alphabet against texts around word sizes.
TEST(FindSubstring, AgreesWithNaiveSearch) {
    const std::string alphabet = "ab ";
    for (int textLength : {0, 1, 2, 7, 8, 9, 31, 64, 65}) {
        std::string text;
        // A fixed mix of the three characters for each length: i = 0, 1, 2, 3 give 'a', 'b',
        // blank, 'b'.
        for (int i = 0; i < textLength; ++i) text += alphabet[static_cast<std::size_t>((i * 7 + i / 3) % 3)];
        for (int patternLength = 1; patternLength <= 4; ++patternLength) {
            int combinations = 1;
            // Three choices per position, so lengths 1 to 4 give 3, 9, 27 and 81 patterns.
            for (int k = 0; k < patternLength; ++k) combinations *= 3;
            for (int code = 0; code < combinations; ++code) {
                std::string pattern;
                // Reads code as base-3 digits, lowest first: code 5 of length 2 gives digits 2
                // then 1, the pattern " b".
                for (int k = 0, c = code; k < patternLength; ++k, c /= 3) pattern += alphabet[static_cast<std::size_t>(c % 3)];
                ASSERT_EQ(lix::FindSubstring(bytes(text), textLength, bytes(pattern), patternLength),
                          naiveFind(text, pattern))
                    << '"' << text << "\" \"" << pattern << '"';
            }
        }
    }
}

TEST(FindSubstring, EmptyNullAndTerminatedPatterns) {
    const std::string abc = "abcabc";
    // "ca" spans the join of the two "abc" copies, so it is found at 2.
    EXPECT_EQ(lix::FindSubstring(bytes(abc), 6, bytes(std::string("ca")), 2), 2);
    EXPECT_EQ(lix::FindSubstring(nullptr, 0, bytes(abc), 0), 0);    // empty pattern, empty text
    EXPECT_EQ(lix::FindSubstring(bytes(abc), 6, nullptr, 3), 0);    // null pattern counts as found
    EXPECT_EQ(lix::FindSubstring(nullptr, 0, bytes(abc), 1), -1);
    const char terminated[] = "bc";
    // A length of -1 makes the pattern run up to its terminating zero byte, so "bc" is found at 1.
    EXPECT_EQ(lix::FindSubstring(bytes(abc), 6, reinterpret_cast<const std::uint8_t*>(terminated), -1), 1);
    EXPECT_EQ(lix::FindSubstring(bytes(abc), 6, bytes(std::string("abc ")), 4), -1);  // blanks count
}

TEST(CopyPadded, CopiesTheShorterAndPads) {
    std::string field = "xxxxxx";
    // Two bytes are copied and the other three target bytes become blanks; the sixth byte lies
    // outside the target and keeps its 'x'.
    lix::CopyPadded(bytes(std::string("ab")), 2, bytes(field), 5);
    EXPECT_EQ(field, "ab   x");
    // The source is longer than the three-byte target, so only "abc" is copied and no blank is
    // written.
    lix::CopyPadded(bytes(std::string("abcdefgh")), 8, bytes(field), 3);
    EXPECT_EQ(field, "abc  x");
    std::string overlap = "  abcd";
    // The source begins two bytes inside the target; the result shows each byte is read before it
    // is overwritten.
    lix::CopyPadded(bytes(overlap) + 2, 4, bytes(overlap), 6);
    EXPECT_EQ(overlap, "abcd  ");
}

TEST(PositionArithmetic, SaturatesAtTheExtremes) {
    constexpr auto max64 = std::numeric_limits<std::int64_t>::max();
    constexpr auto min64 = std::numeric_limits<std::int64_t>::min();
    constexpr auto min32 = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(lix::TruncateToInt64(2.9), 2);
    // Truncation is toward zero, so -0.5 gives 0.
    EXPECT_EQ(lix::TruncateToInt64(-0.5), 0);
    // The double 2^63 lies just past the int64 range and is clamped to the maximum.
    EXPECT_EQ(lix::TruncateToInt64(9223372036854775808.0), max64);
    EXPECT_EQ(lix::TruncateToInt64(-9223372036854775808.0), min64);
    EXPECT_EQ(lix::TruncateToInt32OrFarBefore(-1.5), -1);
    EXPECT_EQ(lix::TruncateToInt32OrFarBefore(2147483647.5), 2147483647);
    // Values past either end of the int32 range give the int32 minimum, not the nearer limit.
    EXPECT_EQ(lix::TruncateToInt32OrFarBefore(2147483648.0), min32);
    EXPECT_EQ(lix::TruncateToInt32OrFarBefore(-2147483649.0), min32);
    // 5 minus the int64 minimum would overflow, so the result saturates at the maximum.
    EXPECT_EQ(lix::SubtractSaturated(5, min64), max64);
    EXPECT_EQ(lix::SubtractSaturated(min64, 1), min64);
    EXPECT_EQ(lix::SubtractSaturated(5, -3), 8);
}

// Maps each lowercase ASCII letter to its uppercase form and every other byte to itself.
std::array<std::uint8_t, 256> asciiUppercase() {
    std::array<std::uint8_t, 256> map{};
    for (int c = 0; c < 256; ++c) map[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return map;
}

TEST(ParseNameLiteral, ContentLengthOrMalformed) {
    const auto upper = asciiUppercase();
    struct Case {
        std::string text;
        std::int64_t content;
        std::string decoded;
    };
    // Content is the count of bytes between the quotes, a doubled quote mark counting as one, so
    // 'it''s' gives 4; -1 marks a malformed literal.
    const Case cases[] = {
        {"'a b'n", 3, "a b"},
        {"\"a b\"N", 3, "a b"},
        {"'it''s'N", 4, "it's"},
        {"\"say \"\"hi\"\"\"n", 8, "say \"hi\""},
        {"''n", 0, ""},
        {"'abc'", -1, ""},      // no N
        {"'abc'x", -1, ""},     // not N
        {"'abc'nx", -1, ""},    // bytes after the N
        {"'abc", -1, ""},       // no closing mark
        {"'", -1, ""},
        {"abc", -1, ""},        // not quoted
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        // A fresh zeroed buffer for each case.
        std::uint8_t buffer[32] = {};
        const std::int64_t n = lix::ParseNameLiteral(bytes(c.text), static_cast<std::int64_t>(c.text.size()),
                                                     upper.data(), buffer, 32);
        EXPECT_EQ(n, c.content) << c.text;
        if (n > 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)), c.decoded)
                << c.text;
        }
    }
    // A long content is counted in full and stored only as far as the room goes.
    const std::string longLiteral = "'" + std::string(40, 'z') + "'N";
    // The buffer has one byte more than the room given, so buffer[32] shows whether anything was
    // written past the room.
    std::uint8_t buffer[33] = {};
    EXPECT_EQ(lix::ParseNameLiteral(bytes(longLiteral), static_cast<std::int64_t>(longLiteral.size()),
                                    upper.data(), buffer, 32),
              40);
    EXPECT_EQ(buffer[32], 0);
}

}  // namespace
