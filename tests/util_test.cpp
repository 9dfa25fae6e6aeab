// Character positions, SUBPAD, name literals and name checks, called through
// the FunctionTable of the real module loaded by the substitute host.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "test_support.h"
#include "module/entries.h"
#include "strings/util/util.h"

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

using lixtest::catalogNumbers;

using hostsim::CallResult;
using hostsim::CallSite;
using hostsim::IssuedMessage;
using hostsim::Insert;
using hostsim::ResultSpec;
using hostsim::Value;

using lixtest::N;
using lixtest::T;

ResultSpec resultOf(std::int64_t maxLength, bool growable = true) {
    ResultSpec resultSpec;
    resultSpec.maxLength = maxLength;
    resultSpec.growable = growable;
    return resultSpec;
}

// A growable result whose block is still empty, as a host may hand any entry.
ResultSpec emptyGrowable(std::int64_t maxLength) {
    ResultSpec resultSpec = resultOf(maxLength);
    resultSpec.prepareWholeRoom = false;
    return resultSpec;
}

// The largest room a host hands out: 2 GiB. Under AddressSanitizer freeing
// a block writes its shadow, an eighth of its size, so a smaller room keeps
// the run short there.
#if defined(LIX_SANITIZE)
constexpr std::int64_t HugeRoom = std::int64_t{1} << 26;
#else
constexpr std::int64_t HugeRoom = std::int64_t{1} << 31;
#endif

// Every kind of result an entry may be handed: prepared by the host, growable
// and still empty, fixed; prepared and fixed with a huge room.
const ResultSpec resultKinds[] = {
    ResultSpec{}, emptyGrowable(32767), resultOf(32767, false), resultOf(HugeRoom), resultOf(HugeRoom, false),
};

#if defined(__linux__) && !defined(LIX_SANITIZE)
#define LIX_MEASURE_PEAK 1
// The process's peak resident memory so far, in KiB.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif

class Util : public lixtest::ModuleHost {
protected:
    using ModuleHost::call;
    CallResult call(std::string_view name, const std::vector<Value>& args, const ResultSpec& result) {
        return call(name, args, nullptr, result);
    }
};

// ------------------------------------------------------------------ positions

TEST_F(Util, CharAtPosition) {
    struct Case {
        Value position;
        std::string expected;
    };
    const Case cases[] = {
        {N(2), "b"}, {N(2.9), "b"}, {N(1), "a"}, {N(3), "c"}, {N(0.5), " "}, {N(4), " "}, {N(-7), " "},
        {N(1e300), " "},
    };
    for (const ResultSpec& resultSpec : resultKinds) {
        for (const Case& c : cases) {
            const CallResult r = call("CharAtPosition", {T("abc"), c.position}, resultSpec);
            EXPECT_EQ(r.status, lix::StatusOk) << c.position.number;
            EXPECT_EQ(r.text, c.expected) << c.position.number;
        }
    }
    const CallResult missing = call("CharAtPosition", {T("abc"), Value::missing()});
    EXPECT_EQ(missing.status, lix::StatusInvalidArgument);
    EXPECT_EQ(missing.marks, std::vector<int>{1});
    EXPECT_EQ(missing.resultLength, 0);
    const CallResult noRoom = call("CharAtPosition", {T("abc"), Value::missing()}, resultOf(0));
    EXPECT_EQ(noRoom.status, lix::StatusOk);  // nothing to write into: untouched
    EXPECT_TRUE(noRoom.marks.empty());
}

TEST_F(Util, FirstChar) {
    for (const ResultSpec& resultSpec : resultKinds) {
        EXPECT_EQ(host.callDirect(lix::Slot::FirstChar, T("xyz"), resultSpec).text, "x");
        EXPECT_EQ(host.callDirect(lix::Slot::FirstChar, T(""), resultSpec).text, " ");
    }
    const CallResult noRoom = host.callDirect(lix::Slot::FirstChar, T("xyz"), resultOf(0));
    EXPECT_EQ(noRoom.status, lix::StatusOk);
    EXPECT_EQ(noRoom.resultLength, 0);
}

// A growable result whose block is still empty is grown before the one byte is
// written, and a failed growth is reported.
TEST_F(Util, SingleCharactersGrowAnEmptyResultFirst) {
    const CallResult r = call("CharAtPosition", {T("abc"), N(3)}, emptyGrowable(100));
    EXPECT_EQ(r.text, "c");
    EXPECT_GE(r.resultAllocated, 1);
    host.failAllocation(1);
    EXPECT_EQ(call("CharAtPosition", {T("abc"), N(3)}, emptyGrowable(100)).status, lix::StatusNoMemory);
}

TEST_F(Util, SubstringIndex) {
    struct Case {
        std::string text, pattern;
        double expected;
    };
    const Case cases[] = {
        {"abcabc", "ca", 3}, {"abc", "abc ", 0}, {"abc", "", 1}, {"", "", 1}, {"", "a", 0},
        {"abc", "abc", 1},   {"a bc ", "c ", 4}, {"aaab", "aab", 2},
    };
    for (const Case& c : cases) {
        const CallResult r = call("SubstringIndex", {T(c.text), T(c.pattern)});
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_EQ(r.number, c.expected) << '"' << c.text << "\" \"" << c.pattern << '"';
    }
}

// -------------------------------------------------------------------- SUBPAD

TEST_F(Util, SubpadPositionsAndPadding) {
    struct Case {
        std::string text;
        double position;
        std::optional<double> length;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdef", 3, {}, "cdef"},
        {"abcdef", 3, 2, "cd"},
        {"abcdef", 5, 4, "ef  "},
        {"abcdef", -1, 4, "  ab"},
        {"abcdef", 8, {}, ""},
        {"abcdef", 8, 3, "   "},
        {"abcdef", 7, {}, ""},
        {"abcdef", 6, {}, "f"},
        {"abcdef", -1, {}, "  abcdef"},
        {"abcdef", -5, 3, "   "},          // wholly before the text
        {"abc", 0.5, {}, "abc"},           // two arguments: start (0.5 - 1) truncated = 0
        {"abc", 0.5, 3, " ab"},            // three: (0.5 truncated) - 1 = -1
        {"abc", 1, 0.5, ""},
        {"abc", 1, 2.9, "ab"},
        {"abc", 3e9, 2, "  "},             // beyond 32 bits: far before the text
        {"", 1, {}, ""},
        {"", 0, {}, " "},
    };
    for (const ResultSpec& resultSpec : resultKinds) for (const Case& c : cases) {
        std::vector<Value> args{T(c.text), N(c.position)};
        if (c.length) args.push_back(N(*c.length));
        const CallResult r = call("SUBPAD", args, resultSpec);
        const std::string label = c.text + " at " + std::to_string(c.position) +
                                  (c.length ? " for " + std::to_string(*c.length) : "");
        EXPECT_EQ(r.status, lix::StatusOk) << label;
        EXPECT_EQ(r.text.value_or("<none>"), c.expected) << label;
        EXPECT_TRUE(r.messages.empty()) << label;
    }
}

TEST_F(Util, SubpadRejectsMissingAndOutOfRangeArguments) {
    struct Case {
        std::vector<Value> args;
        int marked;
    };
    const Case cases[] = {
        {{T("abc"), Value::missing()}, 1},
        {{T("abc"), Value::missing(), N(2)}, 1},
        {{T("abc"), N(1), Value::missing()}, 2},
        {{T("abc"), N(1), N(-1)}, 2},
        {{T("abc"), N(1), N(1e19)}, 2},
        {{T("abc"), N(-1e19)}, 1},
        {{T("abc"), N(-1e19), N(2)}, 1},
    };
    for (const Case& c : cases) {
        const CallResult r = call("SUBPAD", c.args);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument);
        EXPECT_EQ(r.marks, std::vector<int>{c.marked});
        EXPECT_EQ(r.resultLength, 0);
    }
}

TEST_F(Util, SubpadCutsAFieldLongerThanTheResult) {
    for (bool growable : {false, true}) {
        const CallResult r = call("SUBPAD", {T("abcdef"), N(1)}, resultOf(2, growable));
        EXPECT_EQ(r.status, lix::StatusOk);
        EXPECT_EQ(r.text, "ab");
        ASSERT_EQ(catalogNumbers(r), std::vector<std::int64_t>{8});
        EXPECT_EQ(r.messages[0].inserts, (std::vector<Insert>{std::string("SUBPAD"), std::int64_t{6}, std::int64_t{2}}));
    }
}

// Lengths near the 64-bit limits saturate instead of wrapping into a
// negative field length.
TEST_F(Util, SubpadLengthsSaturate) {
    constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
    const std::string text(4096, 'a');
    const CallResult far = call("SUBPAD", {T(text), N(-9223372036854773760.0)}, resultOf(4));
    EXPECT_EQ(far.status, lix::StatusOk);
    EXPECT_EQ(far.text, "    ");
    ASSERT_EQ(catalogNumbers(far), std::vector<std::int64_t>{8});
    EXPECT_EQ(far.messages[0].inserts[1], Insert{max64});

    const CallResult huge = call("SUBPAD", {T("abc"), N(1), N(9223372036854775808.0)}, resultOf(5));
    EXPECT_EQ(huge.status, lix::StatusOk);
    EXPECT_EQ(huge.text, "abc  ");
    ASSERT_EQ(catalogNumbers(huge), std::vector<std::int64_t>{8});
    EXPECT_EQ(huge.messages[0].inserts[1], Insert{max64});
}

// The field is written into the room the host really gave: a growable result
// is grown to the field first.
TEST_F(Util, SubpadGrowsAGrowableResult) {
    const CallResult r = call("SUBPAD", {T("abc"), N(1), N(2000)}, emptyGrowable(3000));
    EXPECT_EQ(r.status, lix::StatusOk);
    ASSERT_EQ(r.text->size(), 2000u);
    EXPECT_EQ(r.text->substr(0, 4), "abc ");
    EXPECT_GE(r.resultAllocated, 2000);
    host.failAllocation(1);
    EXPECT_EQ(call("SUBPAD", {T("abc"), N(1), N(2000)}, emptyGrowable(3000)).status, lix::StatusNoMemory);
}

// A result that claims room but has no storage behind it is refused before
// anything is written; no argument is at fault.
TEST_F(Util, ResultsWithoutStorageAreRefused) {
    ResultSpec fixed = resultOf(10, false);
    fixed.nullData = true;
    ResultSpec prepared = resultOf(10);  // growable, allocated already 10
    prepared.nullData = true;
    struct Case {
        const char* name;
        std::vector<Value> args;  // one argument: the entry takes it directly
    };
    const Case cases[] = {
        {"CharAtPosition", {T("abc"), N(2)}},
        {"CharAtPosition", {T("abc"), N(9)}},  // a blank
        {"SUBPAD", {T("abc"), N(2)}},
        {"SUBPAD", {T("abc"), N(-5), N(3)}},   // all blanks
        {"FirstChar", {T("abc")}},
        {"NameLiteral", {T("abc")}},
        {"NameLiteral", {T("a b")}},           // quoted
    };
    for (const ResultSpec& resultSpec : {fixed, prepared}) {
        for (const Case& c : cases) {
            const auto row = &c - cases;
            const std::string_view name = c.name;
            const CallResult r =
                name == "FirstChar" ? host.callDirect(lix::Slot::FirstChar, c.args[0], resultSpec)
                : name == "NameLiteral" ? host.callDirect(lix::Slot::NameLiteral, c.args[0], resultSpec)
                                        : call(name, c.args, resultSpec);
            EXPECT_EQ(r.status, lix::StatusInvalidArgument) << "row " << row;
            EXPECT_EQ(r.resultLength, 0) << "row " << row;
            EXPECT_TRUE(r.marks.empty()) << "row " << row;
            EXPECT_TRUE(r.messages.empty()) << "row " << row;
        }
    }
    // QuotedWordScan grows a growable result itself; a fixed one it cannot.
    const CallResult scan = call("QuotedWordScan", {T("a b"), N(2)}, fixed);
    EXPECT_EQ(scan.status, lix::StatusInvalidArgument);
    EXPECT_EQ(scan.resultLength, 0);
    // Nothing to write needs no storage.
    ResultSpec empty = resultOf(10, false);
    empty.nullData = true;
    EXPECT_EQ(call("SUBPAD", {T("abc"), N(9)}, empty).status, lix::StatusOk);
    EXPECT_EQ(call("SUBPAD", {T("abc"), N(1), N(0)}, empty).status, lix::StatusOk);
}

// A huge room is handed over without the host touching it: the entries
// that take the whole room as theirs write only their few bytes, and the
// host reads back only those.
TEST_F(Util, AHugeRoomCostsOnlyWhatIsWritten) {
    struct Case {
        int slot;
        std::vector<Value> args;
        std::string expected;
    };
    const Case cases[] = {
        {lix::Slot::SUBPAD, {T("abc"), N(1), N(5)}, "abc  "},
        {lix::Slot::CharAtPosition, {T("abc"), N(2)}, "b"},
        {lix::Slot::FirstChar, {T("xyz")}, "x"},
        {lix::Slot::NameLiteral, {T("a b")}, "\"a b\"N"},
        {lix::Slot::CATQ, {T("1"), T("a"), T("b")}, "a b"},
    };
#if defined(LIX_MEASURE_PEAK)
    const long before = peakResidentKiB();
#endif
    for (bool growable : {true, false}) {
        for (const Case& c : cases) {
            const CallResult r = c.slot == lix::Slot::FirstChar || c.slot == lix::Slot::NameLiteral
                                     ? host.callDirect(c.slot, c.args[0], resultOf(HugeRoom, growable))
                                     : host.call(c.slot, c.args, nullptr, resultOf(HugeRoom, growable));
            EXPECT_EQ(r.status, lix::StatusOk) << hostsim::Host::slotName(c.slot);
            EXPECT_EQ(r.text, c.expected) << hostsim::Host::slotName(c.slot);
        }
    }
    EXPECT_TRUE(host.guardViolations().empty());
#if defined(LIX_MEASURE_PEAK)
    // Touching one such room would add 2 GiB.
    EXPECT_LT(peakResidentKiB() - before, 256L * 1024) << "KiB more at the peak";
#endif
}

// A call without a ResultBuffer has nowhere to write: it is refused before
// anything else, as the concatenations refuse it, writing nothing and marking
// no argument (even one that is at fault). QuotedWordScan's call form writes
// into its arguments and needs none.
TEST_F(Util, CallsWithoutAResultPointerAreRefused) {
    ResultSpec none;
    none.nullResult = true;
    struct Case {
        const char* name;
        std::vector<Value> args;
    };
    const Case cases[] = {
        {"CharAtPosition", {T("abc"), N(2)}},
        {"CharAtPosition", {T("abc"), Value::missing()}},
        {"SUBPAD", {T("abc"), N(2)}},
        {"SUBPAD", {T("abc"), N(1), N(-1)}},
        {"SUBPAD", {T("abc"), N(9)}},            // an empty result
        {"QuotedWordScan", {T("a b"), N(2)}},
        {"QuotedWordScan", {T("a b"), N(0)}},    // an empty result
        {"QuotedWordScan", {T("a b"), N(2.5)}},
        {"QuotedWordScan", {T("a b"), N(1), T("'")}},
        {"CAT", {T("a")}},
        {"CATQ", {T(" "), T("a")}},
    };
    for (const Case& c : cases) {
        const auto row = &c - cases;
        const CallResult r = call(c.name, c.args, none);
        EXPECT_EQ(r.status, lix::StatusInvalidArgument) << "row " << row;
        EXPECT_TRUE(r.marks.empty()) << "row " << row;
        EXPECT_TRUE(r.messages.empty()) << "row " << row;
    }

    CallSite callForm;
    callForm.form = lix::Form::Call;
    const CallResult scan = host.call("QuotedWordScan", {T("a bc"), N(2), N(0), N(0)}, &callForm, none);
    EXPECT_EQ(scan.status, lix::StatusOk);
    EXPECT_EQ(scan.arguments[2].number, 3);
    EXPECT_EQ(scan.arguments[3].number, 2);

    // The entries that take their argument directly.
    std::uint8_t bytes[] = {'a', ' ', 'b'};
    lix::CharacterValue text{3, 3, bytes, nullptr, 0};
    EXPECT_EQ(lix::FirstChar(&text, nullptr), lix::StatusInvalidArgument);
    EXPECT_EQ(lix::NameLiteral(&text, nullptr), lix::StatusInvalidArgument);
}

// -------------------------------------------------------------- name literals

TEST_F(Util, NameLiteralQuotesWhatIsNotAName) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"abc   ", "abc"},
        {"_a1", "_a1"},
        {"a b", "\"a b\"N"},
        {"it's", "\"it's\"N"},               // one single mark, no double ones
        {"say \"hi\"", "'say \"hi\"'N"},
        {"R&D", "'R&D'N"},
        {"it's 50%", "'it''s 50%'N"},
        {"a\"b'c'd", "\"a\"\"b'c'd\"N"},      // two singles, one double: double marks
        {"1abc", "\"1abc\"N"},
        {" ab", "\" ab\"N"},
    };
    for (const ResultSpec& resultSpec : resultKinds) for (const Case& c : cases) {
        const CallResult r = host.callDirect(lix::Slot::NameLiteral, T(c.text), resultSpec);
        EXPECT_EQ(r.status, lix::StatusOk) << c.text;
        EXPECT_EQ(r.text, c.expected) << c.text;
    }
}

TEST_F(Util, NameLiteralFailures) {
    for (const char* empty : {"", "   "}) {
        const CallResult r = host.callDirect(lix::Slot::NameLiteral, T(empty));
        EXPECT_EQ(r.status, lix::StatusInvalidArgument);
        EXPECT_EQ(catalogNumbers(r), std::vector<std::int64_t>{40});
        EXPECT_EQ(r.resultLength, 0);
    }
    struct Case {
        std::string text;
        std::int64_t maxLength;
    };
    for (const Case& c : {Case{"a b", 4}, Case{"a b", 5}, Case{"abc", 2}}) {
        for (bool growable : {false, true}) {
            const CallResult r = host.callDirect(lix::Slot::NameLiteral, T(c.text), resultOf(c.maxLength, growable));
            EXPECT_EQ(r.status, lix::StatusInvalidArgument) << c.text << ' ' << c.maxLength;
            EXPECT_EQ(r.resultLength, 0);
            ASSERT_EQ(catalogNumbers(r), std::vector<std::int64_t>{41});
            EXPECT_EQ(r.messages[0].inserts, (std::vector<Insert>{c.maxLength, std::int64_t{3}, c.text}));
        }
    }
    const CallResult fits = host.callDirect(lix::Slot::NameLiteral, T("a b"), resultOf(6));
    EXPECT_EQ(fits.text, "\"a b\"N");
}

// -------------------------------------------------------------- name checks

struct NameCase {
    std::string name;
    std::string option;
    double code;
};

const NameCase nameCases[] = {
    {"abc", "V6", 0},
    {"abcdefgh", "V6", 0},
    {"abcdefghi", "V6", -2},
    {"abcdefghi", "V7", 0},
    {"9ab", "V7", 1},
    {"ab-c", "V7", 2},
    {" ab", "V7", 2},                      // leading blanks count
    {"ab  ", "V7", 0},                     // trailing blanks do not
    {std::string(32, 'a'), "V7", 0},
    {std::string(33, 'a'), "V7", -2},
    {std::string(33, 'a'), "ANY", -2},
    {"Abc", "UPCASE", 2},
    {"ABC_1", "UPCASE", 0},
    {"9AB", "UPCASE", 1},
    {"a b", "ANY", 0},
    {"9 %", "ANY", 0},
    {"   ", "V7", -1},
    {"   ", "ANY", -1},
    {"   ", "V6", -1},
    {"", "NLITERAL", -1},
    {"'a b'N", "NLITERAL", 0},
    {"\"a b\"n", "NLITERAL", 0},
    {"'it''s'N", "NLITERAL", 0},
    {"'a b'x", "NLITERAL", 3},
    {"'a b'", "NLITERAL", 3},
    {"'a b'Nx", "NLITERAL", 3},
    {"'a b", "NLITERAL", 3},
    {"''N", "NLITERAL", -1},
    {"'" + std::string(33, 'z') + "'N", "NLITERAL", -2},
    {"abc", "NLITERAL", 0},
    {"a b", "NLITERAL", 2},                // not quoted: judged as a general name
    {"'a b'N", "V7", 2},
    // Keyword matching: case, blanks, abbreviations, trailing text.
    {"9ab", "v7 ", 1},
    {"9ab", " v 7", 1},
    {"abcdefghi", "v6", -2},
    {"Abc", "UP", 2},
    {"Abc", "u p c", 2},
    {"a b", "a", 0},
    {"a b", "ANYLONG", 0},
    {"a b", "any long", 0},
    {"abcdefghi", "L", 0},
    {"'a b'N", "N", 0},
    {"'a b'N", "nlit", 0},
    {"9ab", "V7X", 1},
    {"9ab", "", 1},                        // an empty option selects the general rule
};

TEST_F(Util, NameCheckCodeAndNameIsValidAgree) {
    for (const NameCase& c : nameCases) {
        const CallResult code = call("NameCheckCode", {T(c.name), T(c.option)});
        EXPECT_EQ(code.status, lix::StatusOk) << '"' << c.name << "\" " << c.option;
        EXPECT_EQ(code.number, c.code) << '"' << c.name << "\" " << c.option;
        const CallResult valid = call("NameIsValid", {T(c.name), T(c.option)});
        EXPECT_EQ(valid.status, lix::StatusOk);
        EXPECT_EQ(valid.number, c.code == 0 ? 1.0 : 0.0) << '"' << c.name << "\" " << c.option;
    }
}

TEST_F(Util, UnusableOptionsAreRejected) {
    for (const char* option : {"V", "v", " V  ", "XYZ", "V8", "UPX"}) {
        for (const char* entry : {"NameCheckCode", "NameIsValid"}) {
            const CallResult r = call(entry, {T("abc"), T(option)});
            EXPECT_EQ(r.status, lix::StatusInvalidArgument) << entry << ' ' << option;
            EXPECT_EQ(r.marks, std::vector<int>{1}) << entry << ' ' << option;
            EXPECT_FALSE(r.number.has_value()) << entry << ' ' << option;
        }
    }
}

// With only the name, the host's default naming option decides. When the
// host's option service fails, a positive status is reported and the call
// goes on with the general rule (whatever the option holds); a negative one
// is reported and ends the call without a result.
using UtilHostOption = lixtest::ModuleHost;

TEST_F(UtilHostOption, DefaultNamingComesFromTheHost) {
    struct Case {
        std::string option;
        std::string name;
        std::int64_t serviceFailure;  // the option service's status when it fails, else 0
        std::uint32_t status;
        std::optional<double> code;
    };
    const Case cases[] = {
        {"V7", "abcdefghi", 0, lix::StatusOk, 0},
        {"V6", "abcdefghi", 0, lix::StatusOk, -2},
        {"ANY", "a b", 0, lix::StatusOk, 0},
        {"V", "abc", 0, lix::StatusInvalidArgument, {}},
        {"XYZ", "abc", 0, lix::StatusInvalidArgument, {}},
        {"V6", "abcdefghi", 2, lix::StatusOk, 0},
        {"UPCASE", "Abc", 2, lix::StatusOk, 0},
        {"ANY", "a b", 120836, lix::StatusOk, 2},
        {"V", "9ab", 1, lix::StatusOk, 1},
        {"XYZ", "abc", 2, lix::StatusOk, 0},
        {"V7", "abc", -1, lix::StatusInvalidArgument, {}},
        {"V7", "abc", -120836, lix::StatusInvalidArgument, {}},
    };
    for (const Case& c : cases) {
        hostsim::HostConfig config;
        config.defaultNaming = c.option;
        hostsim::Host& h = addHost(config);
        if (c.serviceFailure != 0) h.failOptionText(true, c.serviceFailure);
        const std::string what = c.option + " \"" + c.name + "\" " + std::to_string(c.serviceFailure);
        const CallResult r = call(h, "NameCheckCode", {T(c.name)});
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.number, c.code) << what;
        EXPECT_TRUE(r.marks.empty()) << what;
        const CallResult valid = call(h, "NameIsValid", {T(c.name)});
        EXPECT_EQ(valid.status, c.status) << what;
        EXPECT_EQ(valid.number, c.code ? std::optional<double>(*c.code == 0 ? 1.0 : 0.0) : std::nullopt) << what;
        const std::vector<std::int64_t> reported =
            c.serviceFailure != 0 ? std::vector<std::int64_t>{c.serviceFailure, c.serviceFailure}
                                  : std::vector<std::int64_t>{};
        EXPECT_EQ(h.reportedOptionStatuses(), reported) << what;
    }
}

}  // namespace
