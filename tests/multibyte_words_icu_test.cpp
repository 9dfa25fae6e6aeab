// COUNTW and FINDW in UTF-8 sessions: counts and positions in characters,
// the argument signatures FINDW accepts, and agreement with the single-byte
// answers over texts whose letters are swapped for multibyte ones.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "hostsim/utf8.h"
#include "test_support.h"

namespace {

using hostsim::CallResult;
using hostsim::Host;
using hostsim::Value;
using lixtest::show;
using lixtest::utf8Session;

using lixtest::N;
using lixtest::T;

using Case = lixtest::FunctionCase;

// Fixture for the word tests. The base is built with utf8Session(), and `host` (from the base)
// gives the UTF-8 answers. The extra `latin1` host is what the tests call for the single-byte
// answers they compare against.
class MultibyteWords : public lixtest::ModuleHost {
protected:
    MultibyteWords() : ModuleHost(utf8Session()) {}

    // A default member initialiser runs after the base constructor, so addHost() is called on a
    // fully constructed ModuleHost.
    Host& latin1 = addHost();
};

TEST_F(MultibyteWords, CountWCountsCharacters) {
    // Counts are in words of characters, not bytes. In "é b  c" the double blank yields 3 words,
    // but M makes the empty word between the blanks count, giving 4. With I, É in "aÉb" matches
    // the delimiter é and splits the text into 2. With Q, the quoted "b,c" stays one word, so 3
    // instead of 4.
    expectResults({
        {"COUNTW", {T("héllo wörld")}, 2},
        {"COUNTW", {T("é b  c")}, 3},
        {"COUNTW", {T("é b  c"), T(" "), T("m")}, 4},
        {"COUNTW", {T("   é")}, 1},
        {"COUNTW", {T("é   "), T(" "), T("tm")}, 1},       // trailing blanks add no empty words
        {"COUNTW", {T("aéb")}, 1},
        {"COUNTW", {T("aéb"), T("é")}, 2},
        {"COUNTW", {T("aÉb"), T("é"), T("i")}, 2},
        {"COUNTW", {T("aÉb"), T("é")}, 1},
        {"COUNTW", {T("ñ,\"b,c\",d"), T(","), T("q")}, 3},
        {"COUNTW", {T("ñ,\"b,c\",d"), T(",")}, 4},
        {"COUNTW", {T("ñ,\"b,c\",d"), T(","), T("qb")}, 3},
        {"COUNTW", {T("é b"), T(""), T("k")}, 0},         // every character a delimiter
        {"COUNTW", {T("é1b2"), T(""), T("d")}, 2},
        {"COUNTW", {T("é٣b"), T(""), T("d")}, 2},          // an Arabic-Indic digit delimits
        {"COUNTW", {T("ab、cd"), T(""), T("p")}, 2},       // the ideographic comma is punctuation
        {"COUNTW", {T("αβ γδ"), T("β"), T("k")}, 1},       // only β is a word character
        {"COUNTW", {T("é"), Value::absent()}, 1},
    });
}

TEST_F(MultibyteWords, FindWFindsCharacterPositions) {
    // Positions are character positions. In "é b c", b is at 3 although é takes two bytes, and "😀x
    // 😀" gives 4 because each emoji is one character. A negative start searches backward from that
    // character, so -4 in "b é b" finds the b at 1. The B modifier alone scans backward from the
    // end and finds 5.
    expectResults({
        {"FINDW", {T("é b c"), T("b")}, 3},
        {"FINDW", {T("é b c"), T("b"), T(" "), T("e")}, 2},
        {"FINDW", {T("ébc b"), T("b")}, 5},
        {"FINDW", {T("é B"), T("b"), T(" "), T("i")}, 3},
        {"FINDW", {T("é B"), T("b"), T(" ")}, 0},
        {"FINDW", {T("é É"), T("é"), T(" "), T("i")}, 1},
        {"FINDW", {T("b é b"), T("b"), N(4)}, 5},
        {"FINDW", {T("b é b"), T("b"), N(-4)}, 1},
        {"FINDW", {T("b é b"), T("b"), T(" "), T("b")}, 5},
        {"FINDW", {T("b é b"), T("é"), N(6)}, 0},           // beyond the five characters
        {"FINDW", {T("é,b"), T(",b,"), T(","), T("r")}, 3},
        {"FINDW", {T("α β γ"), T("γ"), T(" "), T("e")}, 3},
        {"FINDW", {T("α β γ"), T("γ"), N(-5), T(" "), T("e")}, 1},  // counted from the start point backward
        {"FINDW", {T("α 'β γ' γ"), T("γ"), T(" "), T("q")}, 9},
        {"FINDW", {T("α  γ"), T(""), T(" "), T("m")}, 3},
        {"FINDW", {T("αγ  "), T("αγ  "), T(" "), T("t")}, 1},
        {"FINDW", {T("😀x 😀"), T("😀")}, 4},
    });
}

TEST_F(MultibyteWords, FindWArgumentSignatures) {
    // Accepted: every order of at most one start position and two character arguments.
    expectResults({
        {"FINDW", {T("é b"), T("b"), T(" ")}, 3},
        {"FINDW", {T("é b"), T("b"), T(" "), T("i")}, 3},
        {"FINDW", {T("é b"), T("b"), T(" "), T("i"), N(2)}, 3},
        {"FINDW", {T("é b"), T("b"), T(" "), N(2)}, 3},
        {"FINDW", {T("é b"), T("b"), T(" "), N(2), T("i")}, 3},
        {"FINDW", {T("é b"), T("b"), N(2)}, 3},
        {"FINDW", {T("é b"), T("b"), N(2), T(" ")}, 3},
        {"FINDW", {T("é b"), T("b"), N(2), T(" "), T("i")}, 3},
    });
    // `marks` holds the zero-based indices of the arguments the call flags. In the first case that
    // is index 3, the second number. In the call with one argument, no argument is flagged.
    struct Rejected {
        std::vector<Value> args;
        std::vector<int> marks;
    };
    const Rejected rejected[] = {
        {{T("é b"), T("b"), N(1), N(2)}, {3}},
        {{T("é b"), T("b"), T(" "), T("i"), T("x")}, {4}},
        {{T("é b"), T("b"), N(1), T(" "), N(2)}, {4}},
        {{T("é b"), T("b"), T(" "), T("i"), N(1), T("x")}, {5}},
        {{T("é b"), N(2)}, {1}},
        {{T("é b")}, {}},
    };
    // Each rejected signature must fail with StatusInvalidArgument, flag exactly the expected
    // arguments and return no number.
    for (const Rejected& c : rejected) {
        const CallResult r = call(host, "FINDW", c.args);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument) << show(c.args);
        EXPECT_EQ(r.marks, c.marks) << show(c.args);
        EXPECT_FALSE(r.number.has_value());
    }
}

// The reader makes a missing start, or one above 2147483647, start at the
// first character; in single-byte sessions they give the MissingValue and 0.
TEST_F(MultibyteWords, FindWStartPositionsFollowTheReader) {
    // 3e9, infinity and a missing start all act like the first character, so b is found at 3.
    // 2147483647 is in range and lies past the three characters, giving 0. A start of -3e9 scans
    // backward from the end and finds the last b at 5.
    expectResults({
        {"FINDW", {T("é b"), T("b"), Value::missing()}, 3},
        {"FINDW", {T("é b"), T("b"), T(" "), Value::missing()}, 3},
        {"FINDW", {T("é b"), T("b"), Value::missing(), T(" "), T("e")}, 2},
        {"FINDW", {T("é b"), T("b"), N(3000000000.0)}, 3},
        {"FINDW", {T("é b"), T("b"), N(std::numeric_limits<double>::infinity())}, 3},
        {"FINDW", {T("é b"), T("b"), N(2147483647.0)}, 0},  // in range, beyond the text
        {"FINDW", {T("b é b"), T("b"), N(-3000000000.0)}, 5},
    });
    // The single-byte host treats the missing start as a missing result rather than as the first
    // character.
    const CallResult missing = call(latin1, "FINDW", {T("a b"), T("b"), Value::missing()});
    EXPECT_EQ(missing.status, lix::StatusMissingResult);
    // The value is compared as its bit pattern, so the exact MissingValue encoding is checked
    // instead of numeric equality.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(missing.number.value_or(0)), lix::MissingValueBits);
    EXPECT_EQ(call(latin1, "FINDW", {T("a b"), T("b"), N(3000000000.0)}).number.value_or(-1), 0);
}

// In the multibyte scans K inverts the delimiters and V, though read, has
// no effect; in single-byte sessions FINDW takes V for K.
TEST_F(MultibyteWords, KInvertsAndVDoesNothing) {
    // K turns the list " " into "every character but the blank" as delimiters, so "a" is never a
    // word and the answer is 0. With "vk" and list "ab", the text "éab,a" splits into "ab" at 2
    // and "a" at 5, and the second of these matches.
    expectResults({
        {"FINDW", {T("é a b"), T("a"), T(" "), T("v")}, 3},
        {"FINDW", {T("é a b"), T("a"), T(" "), T("V")}, 3},
        {"FINDW", {T("é a b"), T("a"), T(" "), T("k")}, 0},
        {"FINDW", {T("é a b"), T("a"), T(" "), T("kv")}, 0},
        {"FINDW", {T("éab,a"), T("a"), T("ab"), T("vk")}, 5},   // delimiters: all but a and b
        {"FINDW", {T("é a b"), T("b"), T(" "), T("ve")}, 3},
        {"COUNTW", {T("é a b"), T(" "), T("k")}, 2},
    });
    // In the single-byte session V inverts like K, so the same call gives 0 where the UTF-8
    // session gives 3.
    EXPECT_EQ(call(latin1, "FINDW", {T("x a b"), T("a"), T(" "), T("v")}).number.value_or(-1), 0);
}

// The characters from `first` to `last`, in UTF-8.
std::string Characters(char32_t first, char32_t last) {
    std::string s;
    // Both ends are inclusive, and first > last yields an empty string. Each code point is encoded
    // separately by hostsim::utf8::encode.
    for (char32_t c = first; c <= last; ++c) s += hostsim::utf8::encode(c);
    return s;
}

// Words of more distinct characters than a byte can tell apart: equal
// tokens must not pass for a match.
TEST_F(MultibyteWords, FindWWordsOfManyDistinctCharacters) {
    const std::string word = Characters(0x400, 0x47D);                    // 126 distinct characters
    const std::string nearly = Characters(0x400, 0x47C) + Characters(0x500, 0x500);  // the last one differs
    const std::string wide = Characters(0x4E00, 0x4E00 + 299);           // 300
    const std::string wideNearly = Characters(0x4E00, 0x4E00 + 298) + Characters(0x3042, 0x3042);
    // Cyrillic case pairs are not a fixed distance apart, so the partner is computed per range.
    // For example, 0x401 becomes 0x451, 0x410 becomes 0x430, and from 0x460 on, pairs differ only
    // in the lowest bit.
    std::string swapped;  // the word with each letter in its other case
    for (char32_t c = 0x400; c <= 0x47D; ++c) {
        char32_t other = c;
        if (c < 0x410) other = c + 0x50;
        else if (c < 0x430) other = c + 0x20;
        else if (c < 0x450) other = c - 0x20;
        else if (c < 0x460) other = c - 0x50;
        else other = c ^ 1;
        swapped += hostsim::utf8::encode(other);
    }
    // Positions come from character counts. nearly has 126 characters, so after it and a blank,
    // word starts at 128. The N(-127) search starts on that blank, which is before word, so the
    // result is 0. wideNearly has 300 characters, so wide starts at 302. With Q, the quote, 126
    // characters, quote and blank put word at 130.
    expectResults({
        {"FINDW", {T(nearly), T(word)}, 0},
        {"FINDW", {T(word), T(word)}, 1},
        {"FINDW", {T(nearly + " " + word), T(word)}, 128},
        {"FINDW", {T(word + " " + nearly), T(word), T(" "), T("b")}, 1},
        {"FINDW", {T(nearly + " " + nearly + " " + word), T(word), T(" "), T("e")}, 3},
        {"FINDW", {T(nearly + " " + word + " " + nearly), T(word), N(-300)}, 128},
        {"FINDW", {T(nearly + " " + word), T(word), N(-127)}, 0},
        {"FINDW", {T(swapped), T(word)}, 0},
        {"FINDW", {T(swapped), T(word), T(" "), T("i")}, 1},
        {"FINDW", {T(nearly), T(word), T(" "), T("i")}, 0},
        {"FINDW", {T("é," + word), T(",," + word + ","), T(","), T("r")}, 3},
        {"FINDW", {T("é," + nearly), T(",," + word + ","), T(","), T("r")}, 0},
        {"FINDW", {T("'" + nearly + "' " + word), T(word), T(" "), T("q")}, 130},
        {"FINDW", {T(wideNearly + " " + wide), T(wide)}, 302},
        {"FINDW", {T(wideNearly), T(wide)}, 0},
    });

    // Against a plain reading: the first word of the text that is the word.
    std::mt19937 random(5);
    // The fifth entry is another 300-character near miss of wide that differs only in its last
    // character. "é" is a short, one-character word.
    const std::vector<std::string> words = {word, nearly, wide, wideNearly, Characters(0x4E00, 0x4E00 + 298) + "a", "é"};
    // Each round builds 0 to 5 random words joined by single blanks and records the character
    // position where the target first starts. target < 4, so only the four long words are searched
    // for.
    for (int round = 0; round < 200; ++round) {
        std::string text;
        std::vector<std::size_t> picks;
        // `position` is the 1-based character position where the next word would start, and
        // `expected` stays 0 until the target word is placed.
        std::size_t position = 1, expected = 0;
        const std::size_t target = random() % 4;
        for (std::size_t k = random() % 6; k > 0; --k) {
            const std::size_t pick = random() % words.size();
            if (!text.empty()) {
                text += " ";
                ++position;
            }
            if (pick == target && expected == 0) expected = position;
            text += words[pick];
            // The position advances by the word's character count from utf8::count, not its byte
            // size. Example: word adds 126 characters although it is 252 bytes.
            position += static_cast<std::size_t>(hostsim::utf8::count(
                reinterpret_cast<const std::uint8_t*>(words[pick].data()), static_cast<std::int64_t>(words[pick].size())));
        }
        // An empty text is skipped, so every FINDW call here has at least one word.
        if (text.empty()) continue;
        const CallResult r = call(host, "FINDW", {T(text), T(words[target])});
        EXPECT_EQ(r.number.value_or(-1), static_cast<double>(expected)) << round;
    }
}

TEST_F(MultibyteWords, UnknownModifiers) {
    // `character` is the code point the message reports for the unknown modifier. Letters are
    // reported in upper case ('J' for "j"), while € is reported as its own code point.
    struct Unknown {
        const char* function;
        std::vector<Value> args;
        std::int64_t character;
        double expected;
    };
    // Letters of the reader's list that a function does not use are taken silently.
    expectResults({
        {"COUNTW", {T("é é"), T(" "), T("e")}, 2},
        {"COUNTW", {T("é é"), T(" "), T("v")}, 2},
        {"COUNTW", {T("é é"), T(" "), T("r:")}, 2},
        {"FINDW", {T("é b"), T("b"), T(" "), T(":")}, 3},
    });
    // Each unknown modifier leaves the result unchanged but must produce exactly one message,
    // number 6. Its two inserts are the function name and the offending character.
    const Unknown cases[] = {
        {"COUNTW", {T("é é"), T(" "), T("j")}, 'J', 2},
        {"COUNTW", {T("é é"), T(" "), T("z")}, 'Z', 2},
        {"FINDW", {T("é b"), T("b"), T(" "), T("j")}, 'J', 3},
        {"FINDW", {T("é b"), T("b"), T(" "), T("€")}, 0x20AC, 3},
    };
    for (const Unknown& c : cases) {
        const CallResult r = call(host, c.function, c.args);
        EXPECT_EQ(r.number.value_or(-1), c.expected) << show(c.args);
        ASSERT_EQ(r.messages.size(), 1u) << show(c.args);
        EXPECT_EQ(r.messages[0].number, 6);
        ASSERT_EQ(r.messages[0].inserts.size(), 2u);
        EXPECT_EQ(std::get<std::string>(r.messages[0].inserts[0]), c.function);
        EXPECT_EQ(std::get<std::int64_t>(r.messages[0].inserts[1]), c.character);
    }
}

TEST_F(MultibyteWords, IllFormedText) {
    // Ill-formed bytes each count as one character. In "\xF0\x9F\x98 x", the three bytes of the
    // truncated sequence take positions 1 to 3, so x is at 5. A lone \xC3 matches only the lone
    // \xC3 word and not the first byte of é. A stray \x82 given as delimiter splits "a\xE2\x82b"
    // into 2 words.
    expectResults({
        {"COUNTW", {T("\x80 \x80")}, 2},
        {"COUNTW", {T("\xC3\xA9\xA9")}, 1},
        {"FINDW", {T("\xC3 \xC3\xA9"), T("\xC3")}, 1},
        {"FINDW", {T("é \xA9"), T("\xA9")}, 3},
        {"FINDW", {T("\xF0\x9F\x98 x"), T("x")}, 5},
        {"COUNTW", {T("a\xE2\x82" "b"), T("\x82")}, 2},
    });
}

// Letters swapped for Greek ones, everything else kept: the UTF-8 session
// must answer in characters what the single-byte session answers in bytes.
std::string greek(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        switch (c) {
        case 'a': out += "α"; break;
        case 'b': out += "β"; break;
        case 'A': out += "Α"; break;
        case 'B': out += "Β"; break;
        default: out += c;
        }
    }
    return out;
}

TEST_F(MultibyteWords, AgreeWithSingleByteAnswersOverSwappedLetters) {
    std::mt19937 random(11);
    // a and b appear twice to weight letters. The blanks, punctuation and both quote marks let the
    // delimiter, quote and R modifiers take effect.
    const std::string alphabet = "aabbAB  ,.-\"'";
    // The drawn length is 0 to `most` inclusive, so empty texts, words and lists all occur.
    auto draw = [&](std::size_t most) {
        std::string s;
        for (std::size_t k = random() % (most + 1); k > 0; --k) s += alphabet[random() % alphabet.size()];
        return s;
    };
    const std::string countLetters = "BIKMQT ";
    const std::string findLetters = "BEIKMQRT ";  // V inverts only in single-byte sessions
    // Zero to three letters, possibly repeated, and possibly including a blank, which exercises
    // how the reader treats a blank among modifiers.
    auto modifiers = [&](const std::string& letters) {
        std::string s;
        for (std::size_t k = random() % 4; k > 0; --k) s += letters[random() % letters.size()];
        return s;
    };
    for (int round = 0; round < 1500; ++round) {
        const std::string text = draw(12);
        const std::string word = draw(3);
        const std::string list = draw(2);
        // The start is an integer from -15 to 15, covering 0, negative starts and positions past
        // the longest text of 12 characters.
        const double start = static_cast<double>(static_cast<int>(random() % 31) - 15);
        std::vector<std::pair<const char*, std::vector<std::string>>> calls;
        std::vector<std::vector<Value>> single, multi;
        // single[k] and multi[k] are the same call in the two sessions, kept aligned by index.
        auto add = [&](std::vector<Value> s, std::vector<Value> m) {
            single.push_back(std::move(s));
            multi.push_back(std::move(m));
        };
        add({T(text)}, {T(greek(text))});
        add({T(text), T(list)}, {T(greek(text)), T(greek(list))});
        const std::string cm = modifiers(countLetters);
        // Modifiers are passed unchanged, not through greek(), because greek() would turn the
        // modifier B into a Greek letter.
        add({T(text), T(list), T(cm)}, {T(greek(text)), T(greek(list)), T(cm)});
        // The first three calls are COUNTW and the rest are FINDW, which selects the function in
        // the loop below. The draws happen in a fixed order, so seed 11 always produces the same
        // sequence.
        const std::size_t countCalls = single.size();
        const std::string fm = modifiers(findLetters);
        add({T(text), T(word)}, {T(greek(text)), T(greek(word))});
        add({T(text), T(word), N(start)}, {T(greek(text)), T(greek(word)), N(start)});
        add({T(text), T(word), T(list), T(fm)}, {T(greek(text)), T(greek(word)), T(greek(list)), T(fm)});
        add({T(text), T(word), N(start), T(list), T(fm)},
            {T(greek(text)), T(greek(word)), N(start), T(greek(list)), T(fm)});
        for (std::size_t k = 0; k < single.size(); ++k) {
            const char* function = k < countCalls ? "COUNTW" : "FINDW";
            const CallResult a = call(latin1, function, single[k]);
            const CallResult b = call(host, function, multi[k]);
            EXPECT_EQ(b.status, a.status) << function << " " << show(single[k]);
            // -7 stands in when no number is returned, so two calls without a number still compare
            // equal.
            EXPECT_EQ(b.number.value_or(-7), a.number.value_or(-7)) << function << " " << show(single[k]);
            EXPECT_EQ(b.messages.size(), a.messages.size()) << function << " " << show(single[k]);
        }
    }
}

}  // namespace
