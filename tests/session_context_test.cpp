/*
 * Tests session-context creation and startup-option lookup against an in-process substitute host.
 * CreateSessionContext must fill the session slot with its constants, tables and a random stream.
 * A failing allocation or a failing YEARCUTOFF query must leave that slot empty, so a later fetch
 * is fatal. FindStartupOptionValue must read RNGSEED from the startup option text, including text
 * longer than its buffer and a host without a root record.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "host/host.h"
#include "hostsim/substitute_host.h"
#include "test_support.h"
#include "session/session_context.h"
#include "session/startup_option.h"
#include "rng/random_stream.h"

namespace {

using hostsim::Host;

class SessionContextTest : public lixtest::InProcessHost {
protected:
    // Reads the raw session slot, which stays null until creation succeeds.
    lix::SessionContext* slot37() {
        return static_cast<lix::SessionContext*>(host.session().slot(lix::SessionContextSlot));
    }
};

TEST_F(SessionContextTest, CreatesTheContextWithItsTables) {
    ASSERT_EQ(lix::CreateSessionContext(host.session().context()), lix::StatusOk);
    lix::SessionContext* s = slot37();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s->minusPi), lix::MinusPiBits);
    EXPECT_EQ(s->zero, 0);
    double yearCutoff;
    // The field holds the bytes of a double, so they are copied out before comparing.
    std::memcpy(&yearCutoff, s->yearCutoff, 8);
    EXPECT_EQ(yearCutoff, 1926);
    // The length is that of the 8-byte short text without its trailing blanks.
    EXPECT_EQ(s->shortTextLength, static_cast<std::int16_t>(std::string(s->shortText, 8).find_last_not_of(' ') + 1));
    EXPECT_EQ(s->costTable, nullptr);

    int delimiters = 0;
    for (int b = 0; b < 256; ++b) {
        delimiters += s->delimiterTable[b];
        EXPECT_EQ(s->secondTable[b], 0);
    }
    // Exactly the 17 bytes listed below are delimiters; the second table stays all zero.
    EXPECT_EQ(delimiters, 17);
    for (char c : std::string(" .<(+&!$*);^-/,%|")) EXPECT_EQ(s->delimiterTable[static_cast<unsigned char>(c)], 1) << c;

    auto* stream = static_cast<lix::rng::RandomStream*>(s->randomStream);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->magic, lix::rng::StreamMagic);
    EXPECT_EQ(stream->owner, host.session().context());
    // A second lookup returns the stored context instead of building another.
    EXPECT_EQ(lix::SessionContextFor(host.session().context()), s);  // fetched, not made again
}

// Every failing step leaves the slot empty; the fetch then raises fatal error 1016.
TEST_F(SessionContextTest, FailuresLeaveTheSlotEmpty) {
    struct Case {
        const char* what;
        long failingAllocation;  // 0: the YEARCUTOFF query fails instead
        std::uint32_t status;
    };
    const Case cases[] = {
        {"context", 1, lix::StatusNoSessionContext},
        {"random stream", 2, lix::StatusNoSessionContext},
        {"delimiter table", 3, lix::StatusNoSessionContext},
        {"second table", 4, lix::StatusNoSessionContext},
        {"YEARCUTOFF", 0, 0},
    };
    for (const Case& c : cases) {
        Host h;
        // Each case gets a fresh host, so failure settings from one case never reach the next.
        const hostsim::Binding bound(h.vector(), hostsim::linkedModule());
        if (c.failingAllocation > 0) {
            // The failing allocation's number picks the step: context, stream, delimiter table,
            // then second table.
            h.failAllocation(c.failingAllocation, true);
        } else {
            h.failNamedNumericOption(true);
        }
        const std::uint32_t status = lix::CreateSessionContext(h.session().context());
        if (c.failingAllocation > 0) {
            EXPECT_EQ(status, c.status) << c.what;
        } else {
            // For the YEARCUTOFF failure only a non-OK status is required.
            EXPECT_NE(status, lix::StatusOk) << c.what;
        }
        EXPECT_EQ(h.session().slot(lix::SessionContextSlot), nullptr) << c.what;

        // The fetch runs guarded so its fatal error is caught and recorded.
        hostsim::CallResult fetched = h.guarded([&] { lix::SessionContextFor(h.session().context()); });
        EXPECT_TRUE(fetched.fatal) << c.what;
        EXPECT_EQ(fetched.fatalCode, 1016) << c.what;
    }
}

TEST_F(SessionContextTest, StartupOptionValues) {
    struct Case {
        const char* options;
        std::int32_t value;
    };
    // Matching ignores case, and a bare name gives 1. A longer name such as RNGSEEDX does not
    // match, though RNG* does. The last occurrence wins, and other options and blanks are skipped.
    const Case cases[] = {
        {"", 0},
        {"RNGSEED=123", 123},
        {"rngseed", 1},
        {"RNGSEEDX=5", 0},
        {"RNG*=7", 7},
        {"RNGSEED=1 RNGSEED=2", 2},
        {"  -nodate RNGSEED=-1 ", -1},
        {"OTHER=4", 0},
        {"rngseed_x=3", 0},
    };
    for (const Case& c : cases) {
        host.setStartupOptions(c.options);
        const auto before = host.optionFoundCounts();
        EXPECT_EQ(lix::FindStartupOptionValue("-rngseed"), c.value) << c.options;
        const auto after = host.optionFoundCounts();
        // Each of the host's three found-option counters moves by one exactly when a nonzero value
        // is found.
        const int calls = c.value != 0 ? 1 : 0;
        EXPECT_EQ(after.outerBefore - before.outerBefore, calls) << c.options;
        EXPECT_EQ(after.inner - before.inner, calls) << c.options;
        EXPECT_EQ(after.outerAfter - before.outerAfter, calls) << c.options;
    }
}

TEST_F(SessionContextTest, StartupOptionTextFillingTheBuffer) {
    // A text as long as the room, and longer: the read stays inside its buffer.
    for (std::size_t length : {1023u, 1024u, 1025u, 4000u}) {
        std::string text(length, 'x');
        // The option sits at the front and filler pads the text to the tested length.
        text.replace(0, 10, "RNGSEED=9 ");
        host.setStartupOptions(text);
        EXPECT_EQ(lix::FindStartupOptionValue("-rngseed"), 9) << length;
    }
    host.failOptionText(true);
    // When reading the option text fails, the value counts as absent.
    EXPECT_EQ(lix::FindStartupOptionValue("-rngseed"), 0);
}

TEST(SessionContextWithoutRoot, OptionCountsAsAbsent) {
    hostsim::HostConfig config;
    config.rootRecord = false;
    config.startupOptions = "RNGSEED=5";
    Host host(config);
    const hostsim::Binding bound(host.vector(), hostsim::linkedModule());
    EXPECT_EQ(lix::FindStartupOptionValue("-rngseed"), 0);
}

TEST_F(SessionContextTest, SessionStreamTakesTheStartupSeed) {
    host.setStartupOptions("RNGSEED=123");
    ASSERT_EQ(lix::CreateSessionContext(host.session().context()), lix::StatusOk);
    auto* stream = static_cast<lix::rng::RandomStream*>(slot37()->randomStream);
    // The session stream takes the startup value 123 as both seed and seed copy.
    EXPECT_EQ(stream->seed, 123u);
    EXPECT_EQ(stream->seedCopy, 123u);
    EXPECT_STREQ(stream->embeddedMethod.name, "MTHYBRID");
}

}  // namespace
