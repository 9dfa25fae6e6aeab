// lix's own pieces, in process: numbers read and written, the reference's
// sections, name suggestions, UTF-8 and Latin-1 texts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "json.h"
#include "numbers.h"
#include "reference.h"
#include "suggest.h"
#include "text_codec.h"

namespace {

using namespace lixtool;

// What is printed reads back as the same double, in %g's look.
TEST(LixNumbers, FormatIsShortestAndReadsBack) {
    // Each case pairs a double with the exact text formatDouble must give. The loop also checks
    // that parseDouble reads that text back to the same bits, so -0.0, the smallest denormal and
    // the largest finite double must all survive the round trip.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {3, "3"},
        {100000, "100000"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.0001, "0.0001"},
        {1e-7, "1e-07"},
        {123456789.125, "123456789.125"},
        {1.0 / 3, "0.3333333333333333"},
        {9007199254740992.0, "9007199254740992"},
        {1e20, "1e+20"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDouble(c.x), c.text);
        const std::optional<double> back = parseDouble(formatDouble(c.x));
        ASSERT_TRUE(back.has_value()) << c.text;
        // Bit patterns are compared rather than values because -0.0 == 0.0 holds for doubles, and
        // that comparison would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(c.x)) << c.text;
    }
}

TEST(LixNumbers, ParseTakesTheHostLanguagesNumbersOnly) {
    // parseDouble accepts an optional sign, a fraction with no integer digits and either exponent
    // letter. The rejected list shows that empty text, a lone dot or sign, a bare exponent, hex,
    // inf and nan words, a comma, surrounding blanks and doubled signs all give no value.
    EXPECT_EQ(parseDouble("1e5"), 100000.0);
    EXPECT_EQ(parseDouble("+.5"), 0.5);
    EXPECT_EQ(parseDouble("-2.5E-1"), -0.25);
    for (const char* bad : {"", ".", "-", "1.5e", "0x10", "inf", "nan", "1,5", " 1", "1 ", "--1", "+-1"})
        EXPECT_FALSE(parseDouble(bad).has_value()) << bad;

    // parseUnsigned covers the full 64-bit range and takes a 0x prefix or a plus sign. One past
    // UINT64_MAX gives no value rather than wrapping, and so do a minus sign, a fraction and
    // exponent notation.
    EXPECT_EQ(parseUnsigned("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parseUnsigned("0xFF"), 255u);
    EXPECT_EQ(parseUnsigned("+7"), 7u);
    for (const char* bad : {"", "-1", "18446744073709551616", "1.0", "0x", "x1", "1e3"})
        EXPECT_FALSE(parseUnsigned(bad).has_value()) << bad;
    // With 255 as the second argument, 256 is refused even though it fits in 64 bits.
    EXPECT_FALSE(parseUnsigned("256", 255).has_value());

    // parseSigned reaches INT64_MIN exactly and allows a sign before the hex prefix. 2^63
    // overflows, and with 0 as the second argument -1 is refused.
    EXPECT_EQ(parseSigned("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(parseSigned("-0x10"), -16);
    EXPECT_FALSE(parseSigned("9223372036854775808").has_value());
    EXPECT_FALSE(parseSigned("-1", 0).has_value());
    // formatHex32 pads to eight lowercase digits after 0x, so 5 becomes 0x00000005.
    EXPECT_EQ(formatHex32(0x8c7fe80b), "0x8c7fe80b");
    EXPECT_EQ(formatHex32(5), "0x00000005");
}

TEST(LixJson, NumbersAndTexts) {
    JsonWriter json;
    json.beginArray()
        .number(0.1)
        .number(-0.0)
        .number(std::numeric_limits<double>::infinity())
        .utf8("a\"\xC3\xA9\xFF\n")
        .bytes("\xE9\x01")
        .endArray();
    EXPECT_EQ(json.str(), "[0.1,-0,null,\"a\\\"\xC3\xA9\xEF\xBF\xBD\\n\",\"\xC3\xA9\\u0001\"]");
}

// Two top-level groups; the fenced block holds a line that looks like a second-level heading but
// must not start a section, and COUNTW's deeper heading comes before any paragraph.
constexpr char Fixture[] = R"(# Reference

An introduction.

# String functions

## CAT

Concatenates
its arguments (`CAT('a', 'b')`).

More text.

```lix
## not a heading
CAT('a')  ==> 'a'
```

### Details
## COUNTW
### Arguments

Counts words.

# Random-number methods

Streams.

## MT64

The **64-bit** twister.
)";

// Each second-level heading outside a fence starts an entry, and its group comes from the
// first-level heading above it. The summary is the first paragraph joined onto one line with
// backticks and bold marks removed. The text runs up to the next heading of level one or two,
// without the final newline, so CAT's text keeps the fenced block and its own "### Details" line.
TEST(LixReference, SectionsAndSummaries) {
    const std::vector<ReferenceEntry> entries = parseReference(Fixture);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].group, "String functions");
    EXPECT_EQ(entries[0].name, "CAT");
    EXPECT_EQ(entries[0].summary, "Concatenates its arguments (CAT('a', 'b')).");
    EXPECT_EQ(entries[0].text.substr(0, 7), "## CAT\n");
    EXPECT_NE(entries[0].text.find("## not a heading"), std::string_view::npos);
    EXPECT_EQ(entries[0].text.substr(entries[0].text.size() - 11), "### Details");
    EXPECT_EQ(entries[1].name, "COUNTW");
    EXPECT_EQ(entries[1].summary, "");  // a deeper heading came before any paragraph
    EXPECT_EQ(entries[2].group, "Random-number methods");
    EXPECT_EQ(entries[2].summary, "The 64-bit twister.");
    EXPECT_EQ(entries[2].text, "## MT64\n\nThe **64-bit** twister.");

    // findEntry matches whole names, ignoring case: "mt64" finds MT64, but the prefix "MT6" finds
    // nothing.
    ASSERT_TRUE(findEntry(entries, "mt64").has_value());
    EXPECT_FALSE(findEntry(entries, "MT6").has_value());
    // Names are padded to the longest name plus two (COUNTW, giving eight columns), each entry is
    // indented two spaces, and a blank line separates groups. An empty summary still keeps its
    // padding.
    EXPECT_EQ(referenceList(entries),
              "String functions\n  CAT     Concatenates its arguments (CAT('a', 'b')).\n  COUNTW  \n\n"
              "Random-number methods\n  MT64    The 64-bit twister.\n");
}

TEST(LixSuggest, NearestNames) {
    const std::vector<std::string> names{"CAT", "CATB", "CATQ", "COMPLEV", "COMPGED", "COUNTC", "COUNTW", "FIND"};
    // One clearly closest name is offered alone. Equally close names are listed in the given
    // order, joined by commas and a final "or". Nothing close enough gives an empty string.
    EXPECT_EQ(didYouMean("complv", names), "; did you mean COMPLEV?");
    EXPECT_EQ(didYouMean("CATZ", names), "; did you mean CAT, CATB or CATQ?");
    EXPECT_EQ(didYouMean("COUNT", names), "; did you mean COUNTC or COUNTW?");
    EXPECT_EQ(didYouMean("XYZZY", names), "");
}

TEST(LixText, Utf8AndLatin1) {
    std::uint32_t c = 0;
    const struct {
        const char* bytes;
        std::size_t length;  // of the sequence at the start, 0 when ill-formed
    } sequences[] = {
        {"a", 1},        {"\xC3\xA9", 2},     {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4},
        {"\xC0\xAF", 0}, {"\xE0\x80\xAF", 0}, {"\xED\xA0\x80", 0}, {"\xF4\x90\x80\x80", 0},
        {"\xC3", 0},     {"\x80", 0},         {"\xC3(", 0},
    };
    // utf8Sequence returns the byte length of the well-formed sequence at the offset, and 0 for
    // each ill-formed case listed: truncated sequences, a lone continuation byte, and a lead byte
    // followed by a non-continuation.
    for (const auto& s : sequences) EXPECT_EQ(utf8Sequence(s.bytes, 0, c), s.length) << s.bytes;

    EXPECT_EQ(latin1ToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    std::string offending;
    // The lone 0xE9, which is not valid UTF-8, passes through unchanged. A character beyond
    // Latin-1 makes the whole conversion fail and leaves its bytes in offending.
    EXPECT_EQ(utf8ToLatin1("caf\xC3\xA9 \xE9", offending), "caf\xE9 \xE9");
    EXPECT_FALSE(utf8ToLatin1("\xD0\xB6", offending).has_value());
    EXPECT_EQ(offending, "\xD0\xB6");

    // The text is quoted with inner quotes doubled and converted to the output charset. A byte the
    // output can't show, or a control character such as the tab, turns the whole text into a hex
    // literal of the source bytes.
    EXPECT_EQ(displayText("it's", Charset::Latin1, Charset::Utf8), "'it''s'");
    EXPECT_EQ(displayText("\xE9", Charset::Latin1, Charset::Utf8), "'\xC3\xA9'");
    EXPECT_EQ(displayText("\xE9", Charset::Latin1, Charset::Latin1), "'\xE9'");
    EXPECT_EQ(displayText("\x85", Charset::Latin1, Charset::Utf8), "'85'x");
    EXPECT_EQ(displayText("\xD0\xB6", Charset::Utf8, Charset::Utf8), "'\xD0\xB6'");
    EXPECT_EQ(displayText("\xD0\xB6", Charset::Utf8, Charset::Latin1), "'D0B6'x");
    EXPECT_EQ(displayText("\xC3\xA9", Charset::Utf8, Charset::Latin1), "'\xE9'");
    EXPECT_EQ(displayText("a\tb", Charset::Utf8, Charset::Utf8), "'610962'x");
    // The third argument chooses the unit: true counts UTF-8 characters, so two units are four
    // bytes; false counts bytes, giving a single é.
    EXPECT_EQ(prefixChars("\xC3\xA9\xC3\xA9"
                          "abc",
                          2, true),
              "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(prefixChars("\xC3\xA9\xC3\xA9"
                          "abc",
                          2, false),
              "\xC3\xA9");
}

}  // namespace
