/*
 * Tests the rng module's setting parser and its setting readers and writers against a substitute
 * host. Tests that touch settings first construct a rngtest::Host, which binds the module to
 * simulated settings and a message log for the test's life. They seed settings through
 * host.services, call the readers, then check what came back, what was written back, and which
 * trace lines and coded messages reached host.log. Tracing is switched on only by an integer 1 in
 * OSENV.KRO_QKNR_DEBUG, and the expected lines depend on it being set before the calls.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "rng/settings.h"
#include "rng/stream_messages.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;
using hostsim::SettingValue;
using rngtest::Host;

// One input text, whether it should parse, and the integer expected; value is only checked when
// valid is true.
struct ParseCase {
    std::u16string text;
    bool valid;
    std::int64_t value;
};

// The cases fix the rules. Blanks may surround the number, but a tab may not. A sign is allowed. A
// fraction is allowed only if all its digits are zeros. Positive overflow clamps to 2^53, while
// negatives must stay at or above -(2^53 - 1).
TEST(RngSettings, ParseSettingInteger) {
    // 2^53, the value that overlong positive inputs clamp to.
    const std::int64_t twoTo53 = 9007199254740992;
    const ParseCase cases[] = {
        {u"12", true, 12},
        {u"  12.000  ", true, 12},
        {u"12.", true, 12},
        {u"+7", true, 7},
        {u"-5", true, -5},
        {u"-0", true, 0},
        {u"0", true, 0},
        {u"99999999999999999999", true, twoTo53},
        {u"99999999999999999999xyz", true, twoTo53},  // the rest is not looked at
        {u"9007199254740992", true, twoTo53},
        {u"-9007199254740991", true, -9007199254740991},
        {u"-9007199254740992", false, 0},
        {u"-99999999999999999999", false, 0},
        {u"12.5", false, 0},
        {u"12.0001", false, 0},
        {u"12a", false, 0},
        {u"1 2", false, 0},
        {u"", false, 0},
        {u"   ", false, 0},
        {u"-", false, 0},
        {u".5", false, 0},
        {u"\t3", false, 0},
    };
    for (const ParseCase& c : cases) {
        // Starts at -1 so that a true return that never wrote the value would show.
        std::int64_t value = -1;
        const bool valid =
            ParseSettingInteger(c.text.data(), static_cast<std::int64_t>(c.text.size()), &value);
        // Narrows each unit to char, which is enough for these ASCII texts.
        EXPECT_EQ(valid, c.valid) << std::string(c.text.begin(), c.text.end());
        if (c.valid) {
            EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
        }
    }
}

TEST(RngSettings, TextRead) {
    Host host;
    // The 'x' marks let the next checks see whether qknrtget wrote anything.
    char16_t buffer[8] = {u'x', u'x'};
    // With room 0 nothing is written. With room 1 only the terminating NUL fits, so the result is
    // 0 and buffer[0] becomes 0.
    EXPECT_EQ(qknrtget(u"S", 1, buffer, 0), 0);
    EXPECT_EQ(buffer[0], u'x');
    EXPECT_EQ(qknrtget(u"S", 1, buffer, 1), 0);
    EXPECT_EQ(buffer[0], 0);

    // An absent setting gives 0 and adds nothing to the log, as the check below confirms.
    EXPECT_EQ(qknrtget(u"S", 1, buffer, 8), 0);  // not found
    host.services.setText("S", "MT64");
    // A name length of 0 makes the reader take the name up to its NUL.
    EXPECT_EQ(qknrtget(u"S", 0, buffer, 8), 4);  // a length of 0: the name runs to its NUL
    EXPECT_EQ(std::u16string(buffer), u"MT64");
    host.services.setText("S", "ABCDEFGHIJ");
    // Ten characters into eight slots: seven are copied plus a NUL, and 7 is returned.
    EXPECT_EQ(qknrtget(u"S", 1, buffer, 8), 7);  // cut to the room
    EXPECT_EQ(std::u16string(buffer), u"ABCDEFG");
    host.services.setText("S", std::string("AB\0CD", 5));
    // The stored text holds a NUL at index 2, so only "AB" comes back.
    EXPECT_EQ(qknrtget(u"S", 1, buffer, 8), 2);  // up to the first NUL
    host.services.setDouble("S", 1.0);
    EXPECT_EQ(qknrtget(u"S", 1, buffer, 8), 0);  // wrong type: no report
    EXPECT_TRUE(host.log.all().empty());

    // Another failure is reported: a line at level 4, then the status.
    host.services.failNextSettingsCall(0x80001234);
    // A failing settings call still returns 0, but it logs two entries at severity 4: a line
    // naming the service, the setting and the caller, then the status number itself.
    EXPECT_EQ(qknrtget(u"S", 1, buffer, 8), 0);
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log.all()[0].text, "qkNameValueGet failed for S in qknrtget");
    EXPECT_EQ(host.log.all()[0].severity, 4);
    EXPECT_EQ(host.log.all()[1].number, 0x80001234);
    EXPECT_EQ(host.log.all()[1].severity, 4);
}

TEST(RngSettings, DoubleRead) {
    Host host;
    // With no setting, the default passed in comes back unchanged.
    EXPECT_EQ(qknrdget(u"qkbug.RNGSEED", -1, 3.5), 3.5);
    host.services.setDouble("qkbug.RNGSEED", 42.0);
    // 13 is the exact length of the name, and a double setting returns its stored value.
    EXPECT_EQ(qknrdget(u"qkbug.RNGSEED", 13, 0), 42.0);
    host.services.setInteger("qkbug.RNGSEED", 42);
    // An integer-typed setting is not converted; the default comes back.
    EXPECT_EQ(qknrdget(u"qkbug.RNGSEED", 13, 1.5), 1.5);  // wrong type: the default
    EXPECT_TRUE(host.log.all().empty());
}

// A new limit setting returns its default and then counts down; the call
// that returns 0 issues 0x8c7fe8ca; from then on -1.
TEST(RngSettings, LimitCountsDown) {
    Host host;
    const char16_t* name = u"OSENV.KRO_RNG_NOTE_LIMIT";
    std::vector<std::int64_t> returned;
    // Calls 1 to 101 return 100 down to 0, and the later three return -1.
    for (int i = 0; i < 104; ++i) returned.push_back(qknrlimit(name, 0, 100));
    for (int i = 0; i <= 100; ++i) ASSERT_EQ(returned[static_cast<std::size_t>(i)], 100 - i);
    EXPECT_EQ(returned[101], -1);
    EXPECT_EQ(returned[103], -1);
    // Once exhausted, the stored setting itself holds -1.
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_NOTE_LIMIT"), SettingValue(std::int64_t{-1}));
    // Only the call that returned 0 issued a coded message, even though -1 was returned three
    // times after it.
    const auto coded = host.coded();
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(coded[0].number, 0x8C7FE8CA);
    EXPECT_EQ(coded[0].severity, 2);
    EXPECT_EQ(coded[0].inserts, std::vector<hostsim::Insert>{std::string("OSENV.KRO_RNG_NOTE_LIMIT")});
    // With a null name, the default is returned.
    EXPECT_EQ(qknrlimit(nullptr, 0, 7), 7);
}

TEST(RngSettings, LimitHeldAsText) {
    Host host;
    const char16_t* name = u"OSENV.KRO_RNG_ERROR_LIMIT";
    host.services.setText("OSENV.KRO_RNG_ERROR_LIMIT", " 3.0 ");
    // An existing text " 3.0 " parses as 3 and is decremented before it is returned, so the result
    // is 2. The new value is written back as an integer.
    EXPECT_EQ(qknrlimit(name, 0, 100), 2);
    // This host lets a write change the setting's type.
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_ERROR_LIMIT"), SettingValue(std::int64_t{2}));
    EXPECT_EQ(qknrlimit(name, 0, 100), 1);
    EXPECT_TRUE(host.coded().empty());

    // Text that is no integer: 0x8c7fe8c8, and the count goes on from 100.
    host.services.setText("OSENV.KRO_RNG_ERROR_LIMIT", "12a");
    // When the text does not parse, the count restarts from the default: 100 is decremented to 99.
    // The coded message carries the bad text, the name and the bounds of ±2^53.
    EXPECT_EQ(qknrlimit(name, 0, 100), 99);
    const auto coded = host.coded();
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(coded[0].number, 0x8C7FE8C8);
    EXPECT_EQ(coded[0].severity, 4);
    EXPECT_EQ(coded[0].inserts, (std::vector<hostsim::Insert>{
                                    std::string("12a"), std::string("OSENV.KRO_RNG_ERROR_LIMIT"),
                                    std::int64_t{-9007199254740992}, std::int64_t{9007199254740992}}));

    // A stored value of INT64_MIN gives -1.
    host.services.setInteger("OSENV.KRO_RNG_ERROR_LIMIT", std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(qknrlimit(name, 0, 100), -1);
}

// Each keyword maps to a value, and the tracing test shows entries are tried in order. WARN and
// WARNING both give 3.
const KeywordValue Keywords[] = {{u"ERROR", 4}, {u"WARN", 3}, {u"WARNING", 3}, {u"ALL", 0}};

TEST(RngSettings, KeywordLookup) {
    Host host;
    const char16_t* name = u"OSENV.KRO_RNG_SEVERITY";
    EXPECT_EQ(qknrlook(name, 0, 7, Keywords), 7);  // no setting
    // Trailing blanks are dropped and case is folded, so "warn   " matches WARN.
    host.services.setText("OSENV.KRO_RNG_SEVERITY", "warn   ");
    EXPECT_EQ(qknrlook(name, 0, 7, Keywords), 3);
    host.services.setText("OSENV.KRO_RNG_SEVERITY", "Warning");
    EXPECT_EQ(qknrlook(name, 0, 7, Keywords), 3);
    // Text made only of blanks gives the default and issues no message.
    host.services.setText("OSENV.KRO_RNG_SEVERITY", "   ");
    EXPECT_EQ(qknrlook(name, 0, 7, Keywords), 7);
    host.services.setText("OSENV.KRO_RNG_SEVERITY", " ALL");  // leading blanks count
    EXPECT_TRUE(host.coded().empty());

    // An unmatched keyword gives the default and one coded message. Its inserts are the raw text
    // and the setting's name.
    EXPECT_EQ(qknrlook(name, 0, 7, Keywords), 7);
    auto coded = host.coded();
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(coded[0].number, 0x8C7FE8C9);
    EXPECT_EQ(coded[0].severity, 4);
    EXPECT_EQ(coded[0].inserts, (std::vector<hostsim::Insert>{std::string(" ALL"),
                                                              std::string("OSENV.KRO_RNG_SEVERITY")}));
    // The setting is emptied, so the error is not repeated.
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_SEVERITY"), SettingValue(std::u16string()));
    // A second lookup of the emptied setting gives the default without a new message.
    EXPECT_EQ(qknrlook(name, 0, 7, Keywords), 7);
    EXPECT_EQ(host.coded().size(), 1u);
    // With a null name, the default is returned.
    EXPECT_EQ(qknrlook(nullptr, 0, 5, Keywords), 5);
}

TEST(RngSettings, Tracing) {
    Host host;
    // An integer 1 here turns on tracing for every later call. All trace lines come out at
    // severity 1.
    host.services.setInteger("OSENV.KRO_QKNR_DEBUG", 1);
    host.services.setText("OSENV.KRO_RNG_METHOD", "MT64");
    host.services.setDouble("qkbug.RNGSEED", 42);
    host.services.setText("OSENV.KRO_RNG_SEVERITY", "warn ");
    char16_t buffer[16];
    qknrtget(u"OSENV.KRO_RNG_METHOD", 0, buffer, 16);
    qknrdget(u"qkbug.RNGSEED", 0, 0);
    qknrlook(u"OSENV.KRO_RNG_SEVERITY", 0, 7, Keywords);
    qknrlimit(u"L", 1, 5);
    // qknrlook traces its own text read, each keyword comparison up to the match, and the result.
    // The double is printed padded to a fixed width. For the new limit L, the default is written
    // and traced as qknrlset before qknrlimit reports it.
    const std::vector<std::string> expected = {
        "qknrtget(OSENV.KRO_RNG_METHOD)='MT64'",
        "qknrdget(qkbug.RNGSEED)=                  42",
        "qknrtget(OSENV.KRO_RNG_SEVERITY)='warn '",
        "qknrlook(OSENV.KRO_RNG_SEVERITY) 'WARN' != 'ERROR' 4",
        "qknrlook(OSENV.KRO_RNG_SEVERITY) 'WARN' == 'WARN' 3",
        "qknrlook(OSENV.KRO_RNG_SEVERITY)=3 'WARN'",
        "qknrlset(L)=5",
        "qknrlimit(L)=5",
    };
    EXPECT_EQ(host.lines(), expected);
    for (const auto& m : host.log.all()) EXPECT_EQ(m.severity, 1);

    // A defined limit read: the integer read traces too.
    host.log.clear();
    // L now exists, so it is read (qknrlget = 5), decremented and written (qknrlset = 4), and 4 is
    // returned.
    qknrlimit(u"L", 1, 5);
    EXPECT_EQ(host.lines(), (std::vector<std::string>{"qknrlget(L)=5", "qknrlset(L)=4", "qknrlimit(L)=4"}));
}

// A host that refuses to change a setting's type gets the number as text.
TEST(RngSettings, IntegerWriteFallsBackToText) {
    Host host;
    host.services.setText("N", "old");
    // When the integer write fails with this status, qknrlset writes the number as text and
    // returns 0.
    host.services.failNextSettingsCall(0x803FC009);
    EXPECT_EQ(qknrlset(u"N", 1, -1234567890123), 0u);
    EXPECT_EQ(host.services.get("N"), SettingValue(std::u16string(u"-1234567890123")));
    EXPECT_TRUE(host.log.all().empty());  // the wrong-type status is issued only when tracing

    host.services.setInteger("OSENV.KRO_QKNR_DEBUG", 1);
    // With tracing on, this status also leads to the text write. Both write attempts are traced,
    // and the status is issued as a coded message.
    host.services.failNextSettingsCall(0x803FC264);
    EXPECT_EQ(qknrlset(u"N", 1, 5), 0u);
    EXPECT_EQ(host.lines(), (std::vector<std::string>{"qknrlset(N)=5", "qknrlset(N)='5'"}));
    EXPECT_EQ(host.codes(), std::vector<std::int64_t>{0x803FC264});
    host.services.remove("OSENV.KRO_QKNR_DEBUG");
    host.log.clear();

    // Any other failing status is returned to the caller. It is reported as a line naming the
    // service, the setting and the caller, followed by the status.
    host.services.failNextSettingsCall(0x80005555);
    EXPECT_EQ(qknrlset(u"N", 1, 5), 0x80005555u);
    ASSERT_EQ(host.log.size(), 2u);
    EXPECT_EQ(host.log.all()[0].text, "qkNameValueSet failed for N in qknrlset");
    EXPECT_EQ(host.log.all()[1].number, 0x80005555);
}

}  // namespace
