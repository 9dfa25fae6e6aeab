// FINDLEV through the loaded module and the substitute host.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "test_support.h"

namespace {

using lixtest::N;
using lixtest::T;

using hostsim::CallResult;
using hostsim::IssuedMessage;
using hostsim::Value;

// Adds a one-argument call that sends every argument list to FINDLEV. The using declaration keeps
// the base class's named call visible; declaring call here would otherwise hide it, and the
// overload itself relies on it.
class Findlev : public lixtest::ModuleHost {
protected:
    using ModuleHost::call;
    CallResult call(const std::vector<Value>& args) { return call("FINDLEV", args); }
};

// String, word, the unused third argument, then optional start and modifiers.
TEST_F(Findlev, Positions) {
    // Each row holds the arguments and the expected 1-based position, where 0 means no match. For
    // example, "at" in "the cat sat" starts at byte 6 (t1 h2 e3 blank4 c5 a6).
    const Value any = N(0);
    // With w, the word must stand alone, so "at" inside "cat" gives 0 while "bat at" finds it at
    // 5. Under p, "my_cat" gives 0 but "my-cat" gives 4, so p counts the underscore but not the
    // hyphen as part of a word. Under s, "cat9 cat" skips to 6. A numeric start of 2 finds the
    // later "ab" at 7, while a start of 9 or 0 gives 0.
    expectResults("FINDLEV", {
        {{T("the cat sat"), T("at"), any}, 6},
        {{T("the cat sat"), T("at"), any, T("w")}, 0},
        {{T("at bat"), T("at"), any, T("w")}, 1},
        {{T("bat at"), T("at"), any, T("w")}, 5},
        {{T("scatter"), T("cat"), any, T("p")}, 0},
        {{T("scatter"), T("cat"), any, T("s")}, 0},
        {{T("a cat."), T("cat"), any, T("w")}, 3},
        {{T("my_cat"), T("cat"), any, T("p")}, 0},
        {{T("my-cat"), T("cat"), any, T("p")}, 4},
        {{T("cat9 cat"), T("cat"), any, T("s")}, 6},
        {{T("Cat"), T("cAT"), any, T("i")}, 1},
        {{T("Cat"), T("cAT"), any}, 0},
        {{T("x \xC9t\xE9"), T("\xE9T\xC9"), any, T("i")}, 3},
        {{T("abcdefab"), T("ab"), any, N(-5)}, 1},   // leftmost within the first five bytes
        {{T("xxcdefab"), T("ab"), any, N(-5)}, 0},
        {{T("abcdefab"), T("ab"), any, N(2)}, 7},
        {{T("abcdefab"), T("ab"), any, N(9)}, 0},
        {{T("abcdefab"), T("ab"), any, N(0)}, 0},
        {{T("abcdefab"), T("ab"), any, N(2), T("w")}, 0},
        {{T("abcdefab"), T("ab"), any, T("s"), N(7)}, 7},    // either order; region end is a separator
        {{T("ab cab"), T("ab"), any, N(5), T("p")}, 5},      // region start is a separator
        {{T("ab  "), T("ab  "), any, T("w")}, 1},
        {{T("ab  x"), T("ab  "), any, T("tw")}, 1},          // word trimmed to ab: followed by a blank
        {{T("abx  "), T("ab  "), any, T("ts")}, 0},
        {{T("abx  "), T("x  "), any, T("ts")}, 3},
        {{T("abc"), T(""), any}, 0},                         // an empty word alone never matches
        {{T(""), T("a"), any}, 0},
        {{T("abc"), T("abc"), T("text third")}, 1},          // the third argument's value is not used
    });
}

// The second case has two numeric options, which OptionalArgumentsOfOneKind shows are refused. It
// still yields the missing result because the missing third argument is checked first.
TEST_F(Findlev, MissingValues) {
    const std::vector<Value> cases[] = {
        {T("abc"), T("b"), Value::missing()},
        {T("abc"), T("b"), Value::missing(), N(1), N(2)},  // the third argument is tested first
        {T("abc"), T("b"), Value::missing(), T("q")},
        {T("abc"), T("b"), N(1), Value::missing()},
        {T("abc"), T("b"), N(1), T("w"), Value::missing()},
    };
    for (const auto& args : cases) {
        const CallResult r = call(args);
        EXPECT_EQ(r.status, lix::StatusMissingResult);
        ASSERT_TRUE(r.number.has_value());
        // The number is compared as raw bits, so the check pins the exact missing-value pattern
        // rather than relying on floating-point equality.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*r.number), lix::MissingValueBits);
        EXPECT_TRUE(r.marks.empty());
        EXPECT_TRUE(r.messages.empty());
    }
}

// Two optional arguments of the same kind (two numbers, or two texts) are refused. The mark 4 is
// the zero-based index of the fifth argument, the second optional one.
TEST_F(Findlev, OptionalArgumentsOfOneKind) {
    for (const auto& args : {std::vector<Value>{T("abc"), T("b"), N(0), N(1), N(2)},
                             std::vector<Value>{T("abc"), T("b"), N(0), T("w"), T("i")}}) {
        const CallResult r = call(args);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument);
        EXPECT_EQ(r.marks, std::vector<int>{4});
        EXPECT_FALSE(r.number.has_value());
    }
}

// Each unknown modifier character, the blank included, raises its own message 6 and is reported in
// upper case ('q' becomes 'Q'). The known w still applies, and "b" is found at 3.
TEST_F(Findlev, UnknownModifiersIncludingTheBlank) {
    const CallResult r = call({T("a b"), T("b"), N(0), T("w q")});
    EXPECT_EQ(r.number, 3);
    ASSERT_EQ(r.messages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.messages[i].number, 6);
        EXPECT_EQ(std::get<std::string>(r.messages[i].inserts[0]), "FINDLEV");
    }
    EXPECT_EQ(std::get<std::int64_t>(r.messages[0].inserts[1]), ' ');
    EXPECT_EQ(std::get<std::int64_t>(r.messages[1].inserts[1]), 'Q');
}

// With w, a 62-byte word needs 64 positions and is refused. The message inserts the function name
// and 2, while the mark is index 1, the word.
TEST_F(Findlev, PatternLengthLimit) {
    const std::string word62(62, 'k');
    const std::string text = "x " + word62 + " y";
    // 64 positions: message 7, the word marked.
    const CallResult tooLong = call({T(text), T(word62), N(0), T("w")});
    EXPECT_EQ(tooLong.status, lix::StatusInvalidArgument);
    EXPECT_EQ(tooLong.marks, std::vector<int>{1});
    EXPECT_FALSE(tooLong.number.has_value());
    ASSERT_EQ(tooLong.messages.size(), 1u);
    EXPECT_EQ(tooLong.messages[0].number, 7);
    EXPECT_EQ(std::get<std::string>(tooLong.messages[0].inserts[0]), "FINDLEV");
    EXPECT_EQ(std::get<std::int64_t>(tooLong.messages[0].inserts[1]), 2);
    // 63 positions and below: searched, with 64-bit masks from 32 positions on.
    for (const char* modifiers : {"p", "s", ""}) {
        const CallResult r = call({T(text), T(word62), N(0), T(modifiers)});
        EXPECT_EQ(r.status, lix::StatusOk) << modifiers;
        EXPECT_EQ(r.number, 3) << modifiers;
    }
    // These lengths cross the 32-position boundary where wider masks take over. Each word is found
    // at 4, after "ab ". A 64-byte word without modifiers is refused below.
    for (std::size_t n : {30u, 31u, 32u, 33u, 63u}) {
        const std::string word(n, 'k');
        EXPECT_EQ(call({T("ab " + word + "."), T(word), N(0)}).number, 4) << n;
    }
    const CallResult r64 = call({T(std::string(70, 'k')), T(std::string(64, 'k')), N(0)});
    EXPECT_EQ(r64.status, lix::StatusInvalidArgument);
    EXPECT_EQ(r64.marks, std::vector<int>{1});
}

}  // namespace
