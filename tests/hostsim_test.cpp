// The substitute host on its own: pools, scratch pool, formatter, HostCall
// services, tables and the message log.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"
#include "hostsim/number_format.h"
#include "hostsim/tables.h"

namespace {

using hostsim::Host;

template <typename Fn>
Fn service(Host& host, lix::HostCallId id) {
    auto** modules = static_cast<void***>(host.vector()[lix::HostVectorWord::HostCallTable]);
    return reinterpret_cast<Fn>(modules[id.module][id.entry]);
}

// ------------------------------------------------------------------ pools

TEST(HostPools, BlocksAreZeroFilledAndOverrunsAreCaught) {
    Host host;
    lix::HostPool* pool = host.newPool();
    auto* block = static_cast<std::uint8_t*>(pool->allocate(pool, 10, 0));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(block[i], 0);
    EXPECT_EQ(host.blockSize(block), 10);
    host.checkGuards();
    EXPECT_TRUE(host.guardViolations().empty());
#if !defined(LIX_SANITIZE)
    block[10] = 1;  // one byte past the end (under ASan the poisoned guard reports it)
    host.checkGuards();
    EXPECT_EQ(host.guardViolations().size(), 1u);
    EXPECT_EQ(host.finish().size(), 2u);  // found again when the block is released
#endif
}

TEST(HostPools, ReallocateCopiesAndZeroFillsTheTail) {
    Host host;
    lix::HostPool* pool = host.newPool();
    auto* block = static_cast<std::uint8_t*>(pool->reallocate(pool, nullptr, 4, 0));
    std::memcpy(block, "abcd", 4);
    auto* grown = static_cast<std::uint8_t*>(pool->reallocate(pool, block, 1024, 0));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    for (int i = 4; i < 1024; ++i) ASSERT_EQ(grown[i], 0) << i;
    EXPECT_EQ(host.blockSize(grown), 1024);
    EXPECT_TRUE(host.guardViolations().empty());
}

TEST(HostPools, InjectedFailures) {
    struct Case {
        long nth;
        bool fromThenOn;
        std::vector<bool> expectOk;  // for five allocations in a row
    };
    const Case cases[] = {
        {1, false, {false, true, true, true, true}},
        {3, false, {true, true, false, true, true}},
        {2, true, {true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        Host host;
        lix::HostPool* pool = host.newPool();
        host.failAllocation(c.nth, c.fromThenOn);
        for (std::size_t i = 0; i < c.expectOk.size(); ++i) {
            // Allocations and reallocations count alike.
            void* block = i % 2 == 0 ? pool->allocate(pool, 8, 0) : pool->reallocate(pool, nullptr, 8, 0);
            EXPECT_EQ(block != nullptr, c.expectOk[i]) << "nth " << c.nth << " call " << i;
        }
        host.clearAllocationFailures();
        EXPECT_NE(pool->allocate(pool, 8, 0), nullptr);
    }
}

// ----------------------------------------------------------- scratch pool

TEST(ScratchPool, FastPathAllocateAndReleaseToTheMark) {
    hostsim::HostConfig fast;
    fast.scratchFastPath = true;
    Host host(fast);
    lix::ScratchPool* pool = host.scratchPool();
    ASSERT_NE(pool->current, nullptr);
    lix::ScratchChunk* first = pool->current;
    std::uint8_t* mark = first->nextFree;
    const std::uint32_t freeBefore = first->freeBytes;
    EXPECT_EQ(mark, reinterpret_cast<std::uint8_t*>(first) + lix::ScratchChunkDataOffset);

    // A request the chunk cannot hold gets a new chunk; a larger one a separate block.
    void* big = pool->allocate(pool, 1 << 20, 0);
    ASSERT_NE(big, nullptr);
    static_cast<std::uint8_t*>(big)[(1 << 20) - 1] = 7;
    void* chunked = pool->allocate(pool, 100, 0);
    ASSERT_NE(chunked, nullptr);
    EXPECT_NE(pool->current, first);
    EXPECT_EQ(pool->lastBlock, chunked);
    EXPECT_EQ(host.scratchDepth(), 2u);

    pool->release(pool, mark);
    EXPECT_EQ(pool->current, first);
    EXPECT_EQ(first->nextFree, mark);
    EXPECT_EQ(first->freeBytes, freeBefore);
    EXPECT_EQ(host.scratchDepth(), 0u);
    EXPECT_TRUE(host.guardViolations().empty());
}

TEST(ScratchPool, FailuresApplyToItsAllocateService) {
    Host host;
    lix::ScratchPool* pool = host.scratchPool();
    std::uint8_t* mark = nullptr;  // no chunk is shown: the module's mark is null
    host.failAllocation(1);
    EXPECT_EQ(pool->allocate(pool, 1 << 20, 0), nullptr);
    EXPECT_NE(pool->allocate(pool, 1 << 20, 0), nullptr);
    pool->release(pool, mark);
    EXPECT_EQ(host.scratchDepth(), 0u);
}

TEST(ScratchPool, GuardedBlocksShowOverrunsAndCountForFailures) {
    Host host;  // every scratch block guarded (the default)
    lix::ScratchPool* pool = host.scratchPool();
    EXPECT_EQ(pool->current, nullptr);  // nothing for a fast path to serve
    std::uint8_t* mark = nullptr;

    auto* a = static_cast<std::uint8_t*>(pool->allocate(pool, 10, 0));
    ASSERT_NE(a, nullptr);
    std::uint8_t* markA = a + 10;  // the end of a's chunk, whose data area is a
    auto* b = static_cast<std::uint8_t*>(pool->allocate(pool, 3, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pool->current, nullptr);
    std::memset(b, 1, 3);
    pool->release(pool, markA);  // an inner mark frees b only
    EXPECT_EQ(host.scratchDepth(), 1u);
    a[9] = 1;
#if !defined(LIX_SANITIZE)
    a[10] = 1;  // one byte past: the guard (poisoned under the sanitizers)
#endif
    pool->release(pool, mark);
    EXPECT_EQ(host.scratchDepth(), 0u);
#if !defined(LIX_SANITIZE)
    EXPECT_EQ(host.guardViolations().size(), 1u);
#endif

    host.failAllocation(2);
    EXPECT_NE(pool->allocate(pool, 8, 0), nullptr);
    EXPECT_EQ(pool->allocate(pool, 8, 0), nullptr);  // small requests are counted too
    pool->release(pool, mark);
}

TEST(ScratchPool, ReleaseToAnUnknownMarkIsReported) {
    Host host;
    lix::ScratchPool* pool = host.scratchPool();
    std::uint8_t elsewhere[8];
    pool->release(pool, elsewhere);
    EXPECT_EQ(host.guardViolations().size(), 1u);
}

// -------------------------------------------------------------- formatter

TEST(NumberFormat, BestFormInItsField) {
    const double missing = std::bit_cast<double>(lix::MissingValueBits);
    struct Case {
        double x;
        int width;
        const char* text;  // without the leading blanks
    };
    const Case cases[] = {
        {3, 12, "3"},
        {0, 32, "0"},
        {0.375, 12, "0.375"},
        {-0.25, 12, "-0.25"},
        {1e11, 12, "100000000000"},
        {1e11, 32, "100000000000"},
        {1e11, 10, "1E11"},
        {1.5e-7, 32, "0.00000015"},  // plain whenever it fits
        {1.5e-7, 12, "0.00000015"},
        {1.5e-7, 9, "1.5E-7"},
        {0.0001, 12, "0.0001"},
        {0.00001, 32, "0.00001"},
        {0.00006103515625, 32, "0.00006103515625"},
        {-0.00006103515625, 32, "-0.00006103515625"},
        {0.00006103515625, 12, "6.1035156E-5"},  // more digits than "0.0000610352"
        {1e-30, 32, "0.000000000000000000000000000001"},  // 32 characters
        {-1e-30, 32, "-1E-30"},
        {1e-31, 32, "1E-31"},
        {1.2345678901234567e-20, 32, "1.2345678901234567E-20"},
        {1e31, 32, "10000000000000000000000000000000"},  // 32 characters
        {-1e31, 32, "-1E31"},  // not the 31 digits of the double's binary value
        {-1e30, 32, "-1000000000000000000000000000000"},
        {1e32, 32, "1E32"},
        {-9999999999.7, 12, "-10000000000"},  // rounded; plain wins the tie with "1E10"
        {9999999999.7, 12, "9999999999.7"},
        {1.0 / 3.0, 12, "0.3333333333"},
        {-1.0 / 3.0, 12, "-0.333333333"},
        {123456789012.6, 12, "123456789013"},
        {-123456789012.6, 12, "-1.234568E11"},
        {0.15, 3, "0.1"},  // rounded from the double, just below 0.15
        {missing, 12, "."},
        {std::numeric_limits<double>::infinity(), 12, "."},
        {1.7976931348623157e308, 12, "1.797693E308"},
        {-1e300, 32, "-1E300"},
        {2.0 / 3.0, 12, "0.6666666667"},
        {123456789.126, 12, "123456789.13"},
        {99999.7, 5, "1E5"},
        {-123456, 3, "***"},
        // Beside a power of two the nearest 16 digits may not read back while
        // other 16 digits do: those, not 17.
        {0x1p-24, 32, "0.00000005960464477539063"},
        {0x1p-44, 32, "0.00000000000005684341886080802"},
        {0x1p89, 32, "618970019642690200000000000"},
        {-0x1p-77, 32, "-6.617444900424222E-24"},
        {0x1p-97, 32, "6.310887241768095E-30"},
    };
    for (const Case& c : cases) {
        const std::string text = hostsim::formatBest(c.x, c.width);
        ASSERT_EQ(text.size(), static_cast<std::size_t>(c.width)) << c.text;
        const std::size_t first = text.find_first_not_of(' ');
        EXPECT_EQ(text.substr(first), c.text) << "width " << c.width;
    }
}

// The significant digits and decimal exponent of a formatter text, plain
// ("-0.0025") or E notation ("2.5E-3"), without trailing zeros.
struct Shown {
    std::string digits;
    int exponent = 0;
    bool operator==(const Shown&) const = default;
};

Shown digitsOf(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" -"), text.size()));
    Shown s;
    int exponentShift = 0;
    const std::size_t e = text.find('E');
    if (e != std::string_view::npos) {
        std::from_chars(text.data() + e + 1, text.data() + text.size(), exponentShift);
        text = text.substr(0, e);
    }
    // The k-th digit (the point left out) stands for 10^(point - 1 - k).
    const int point = static_cast<int>(std::min(text.find('.'), text.size()));
    int k = 0;
    for (char c : text) {
        if (c == '.') continue;
        if (s.digits.empty() && c == '0') {
            ++k;
            continue;
        }
        if (s.digits.empty()) s.exponent = point - 1 - k;
        s.digits.push_back(c);
    }
    while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();
    s.exponent += exponentShift;
    return s;
}

// The shortest digits that read back, from std::to_chars.
Shown shortestOf(double x) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(r.ptr - buffer));
    Shown s;
    for (char c : text.substr(0, text.find('e')))
        if (c != '.') s.digits.push_back(c);
    const std::size_t e = text.find('e') + 1;
    std::from_chars(text.data() + e + (text[e] == '+' ? 1 : 0), text.data() + text.size(), s.exponent);
    while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();
    return s;
}

// The length of the shortest digits written plain or in E notation, whichever is shorter.
int shortestLength(const Shown& s) {
    const int n = static_cast<int>(s.digits.size());
    const int plain = s.exponent < 0 ? 1 - s.exponent + n : (n <= s.exponent + 1 ? s.exponent + 1 : n + 1);
    const int eForm = n + (n > 1 ? 1 : 0) + 1 + static_cast<int>(std::to_string(s.exponent).size());
    return std::min(plain, eForm);
}

// Under the concatenations' width rule (32 beyond 1e10 and below 1e-4, else
// 12), a value whose shortest digits fit its field shows exactly those
// digits; every value shows them at width 32, and the text reads back.
// Every power of two of the finite doubles, subnormals included, and a
// million random bit patterns.
TEST(NumberFormat, ShortestDigitsAgreeWithToChars) {
    std::vector<double> values;
    for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
    std::mt19937_64 rng(20250525);
    while (values.size() < 2098 + 1000000) {
        const double x = std::bit_cast<double>(rng());
        if (std::isfinite(x) && x != 0) values.push_back(x);
    }
    int failures = 0;
    for (std::size_t i = 0; i < values.size() && failures < 10; ++i) {
        const double x = i % 2 == 1 && i < 2098 ? -values[i] : values[i];
        const Shown expected = shortestOf(x);
        const double magnitude = std::fabs(x);
        const int catWidth = magnitude > 1e10 || magnitude < 1e-4 ? 32 : 12;
        for (int width : {catWidth, 32}) {
            const std::string text = hostsim::formatBest(x, width);
            const bool fits = shortestLength(expected) + (x < 0 ? 1 : 0) <= width;
            if (!fits) continue;
            const Shown shown = digitsOf(text);
            const std::string body = text.substr(text.find_first_not_of(' '));
            const bool readsBack = std::strtod(body.c_str(), nullptr) == x;
            if (!(shown == expected) || !readsBack) {
                ++failures;
                ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " width " << width << ": '" << text
                              << "', shortest " << expected.digits << "E" << expected.exponent;
            }
        }
    }
}

TEST(NumberFormat, ServiceReportsTheWidth) {
    Host host;
    double x = 0.375;
    char buffer[33];
    lix::NumberFormatRequest request{};
    request.width = 12;
    request.formatCode = lix::NumberFormatBest;
    request.value = &x;
    request.valueSize = 8;
    request.buffer = buffer;
    request.fieldWidth = 12;
    service<lix::HostCallFn::FormatNumber>(host, lix::HostCall::FormatNumber)(&request);
    EXPECT_EQ(request.width, 12);
    EXPECT_EQ(std::string(buffer, 12), "       0.375");
}

// --------------------------------------------------------- other services

TEST(HostServices, OptionText) {
    hostsim::HostConfig config;
    config.startupOptions = "RNGSEED=12 OTHER";
    Host host(config);
    auto optionText = service<lix::HostCallFn::OptionText>(host, lix::HostCall::OptionText);
    char buffer[64];
    char* text = buffer;
    std::int64_t length = sizeof buffer;
    EXPECT_EQ(optionText(0, lix::OptionStartupText, 0, 0, 0, &text, &length, 0, nullptr), 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), "RNGSEED=12 OTHER");

    length = 2;  // the room given bounds the copy
    EXPECT_EQ(optionText(0, lix::OptionDefaultNaming, 0, 0, 0, &text, &length, 0, nullptr), 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), "V7");
    length = 1;
    EXPECT_EQ(optionText(0, lix::OptionDefaultNaming, 0, 0, 0, &text, &length, 0, nullptr), 0);
    EXPECT_EQ(length, 1);

    length = sizeof buffer;
    EXPECT_NE(optionText(0, 1234, 0, 0, 0, &text, &length, 0, nullptr), 0);
    host.setStartupOptions("");
    EXPECT_EQ(optionText(0, lix::OptionStartupText, 0, 0, 0, &text, &length, 0, nullptr), 0);
    EXPECT_EQ(length, 0);
}

TEST(HostServices, NamedNumericOptionShortTextHexAndIntegers) {
    Host host;
    double cutoff = 0;
    auto named = service<lix::HostCallFn::NamedNumericOption>(host, lix::HostCall::NamedNumericOption);
    EXPECT_EQ(named("YEARCUTOFF", 10, 0, 0, 0, &cutoff, 0, nullptr), 0);
    EXPECT_EQ(cutoff, 1926);
    EXPECT_NE(named("YEARCUT", 7, 0, 0, 0, &cutoff, 0, nullptr), 0);
    host.failNamedNumericOption(true);
    EXPECT_NE(named("YEARCUTOFF", 10, 0, 0, 0, &cutoff, 0, nullptr), 0);

    char field[9] = "xxxxxxxx";
    service<lix::HostCallFn::FillShortText>(host, lix::HostCall::FillShortText)(field);
    EXPECT_STREQ(field, "LIXHOST ");

    const std::uint8_t bytes[] = {0x0A, 0xFF, 0x3c};
    char hex[7];
    service<lix::HostCallFn::HexadecimalText>(host, lix::HostCall::HexadecimalText)(bytes, 3, 6, 1, hex);
    EXPECT_EQ(std::string(hex, 6), "0AFF3C");

    struct Case {
        const char* text;
        std::int64_t status, used, value;
    };
    const Case cases[] = {
        {"123 x", 0, 3, 123},  {"-45", 0, 3, -45},   {"+7=", 0, 2, 7},
        {" 8", 0, 2, 8},       {"x1", 1, 0, 0},      {"-", 1, 0, 0},
        {"-9223372036854775808", 0, 20, INT64_MIN},  {"9223372036854775808", 1, 19, INT64_MAX},
    };
    auto parse = service<lix::HostCallFn::ParseInteger>(host, lix::HostCall::ParseInteger);
    for (const Case& c : cases) {
        std::int64_t used = -1, value = -1;
        EXPECT_EQ(parse(c.text, static_cast<std::int64_t>(std::strlen(c.text)), 0, &used, &value),
                  c.status) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(HostServices, FatalErrorReturnsToTheHost) {
    Host host;
    auto fatal = service<lix::HostCallFn::FatalError>(host, lix::HostCall::FatalError);
    bool after = false;
    hostsim::CallResult r = host.guarded([&] {
        fatal(lix::FatalNoSessionContext, 0);
        after = true;
    });
    EXPECT_TRUE(r.fatal);
    EXPECT_EQ(r.fatalCode, lix::FatalNoSessionContext);
    EXPECT_FALSE(after);
    EXPECT_FALSE(host.guarded([] {}).fatal);
}

TEST(HostServices, SessionSlotsAndTheHostVector) {
    Host host;
    int marker = 0;
    lix::CallContext* context = host.session().context();
    service<lix::HostCallFn::StoreSessionSlot>(host, lix::HostCall::StoreSessionSlot)(
        context, lix::SessionContextSlot, &marker);
    EXPECT_EQ(host.session().slot(lix::SessionContextSlot), &marker);
    EXPECT_EQ(context->session[lix::SessionContextSlot], &marker);
    EXPECT_EQ(context->pool, host.session().pool());

    void** vector = host.vector();
    auto* root = static_cast<lix::RootRecord*>(vector[lix::HostVectorWord::RootRecord]);
    EXPECT_EQ(root->scratchPool, host.scratchPool());
    EXPECT_EQ(root->ownerContext, context);
    EXPECT_EQ(vector[lix::HostVectorWord::NoRootRecord], nullptr);
    auto* encoding = static_cast<lix::SessionEncodingRecord*>(vector[lix::HostVectorWord::SessionEncoding]);
    EXPECT_EQ(encoding->info->multibyte, 0);
    EXPECT_EQ(vector[lix::HostVectorWord::TablePool], host.tablePool());
    EXPECT_EQ(vector[lix::HostVectorWord::HostServices], host.services().record());

    hostsim::HostConfig noRootConfig;
    noRootConfig.rootRecord = false;
    Host noRoot(noRootConfig);
    EXPECT_NE(noRoot.vector()[lix::HostVectorWord::NoRootRecord], nullptr);
}

TEST(HostServices, SingleByteMultibyteAnswers) {
    Host host;
    const std::uint8_t text[] = "$$a1-";
    auto position = service<lix::HostCallFn::MultibytePosition>(host, lix::HostCall::MultibytePosition);
    EXPECT_EQ(position(text, 5, 1, 269), 3);   // first name character
    EXPECT_EQ(position(text, 5, 1, 13), 1);    // first non-name character
    EXPECT_EQ(position(text, 5, 0, 269), 0);   // start 0 finds nothing, as in single-byte searches
    EXPECT_EQ(position(text, 5, -5, 269), 4);  // backward from the end
    EXPECT_EQ(position(text, 5, -2, 13), 2);
    EXPECT_EQ(position(text, 5, 6, 269), 0);

    lix::MultibyteScanState state{5, 5, text, 0, 0, {}, 0, {}, nullptr};
    auto kind = service<lix::HostCallFn::MultibyteCharKind>(host, lix::HostCall::MultibyteCharKind);
    EXPECT_EQ(kind(&state, 2), 1);
    EXPECT_EQ(state.cachedPosition, 2);
    EXPECT_EQ(state.cachedKind, 1);
    EXPECT_EQ(kind(&state, 5), 0);
}

// ----------------------------------------------------------------- tables

TEST(Latin1Tables, SpotChecks) {
    using namespace hostsim::latin1;
    using namespace lix::CharClass;
    struct Case {
        int byte;
        int upper, lower;
        std::uint8_t bits;
    };
    const Case cases[] = {
        {'a', 'A', 'a', Lower | HexDigit},     {'Z', 'Z', 'z', Upper},
        {'5', '5', '5', Digit | HexDigit},     {' ', ' ', ' ', Blank | PrintingBlank},
        {'\t', '\t', '\t', Blank | Control},   {'_', '_', '_', Punctuation},
        {0xE9, 0xC9, 0xE9, Lower},             {0xC9, 0xC9, 0xE9, Upper},
        {0xF7, 0xF7, 0xF7, Punctuation},       {0xD7, 0xD7, 0xD7, Punctuation},
        {0xDF, 0xDF, 0xDF, Lower},             {0xFF, 0xFF, 0xFF, Lower},
        {0xA0, 0xA0, 0xA0, PrintingBlank},     {0x85, 0x85, 0x85, Control},
        {0x7F, 0x7F, 0x7F, Control},           {0xBF, 0xBF, 0xBF, Punctuation},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uppercaseMap()[c.byte], c.upper) << c.byte;
        EXPECT_EQ(lowercaseMap()[c.byte], c.lower) << c.byte;
        EXPECT_EQ(charClassTable()[c.byte], c.bits) << c.byte;
    }
}

// ------------------------------------------------------------ message log

TEST(MessageLog, CatalogMessagesAndDiagnostics) {
    Host host;
    auto issue = service<lix::HostCallFn::IssueMessage>(host, lix::HostCall::IssueMessage);
    issue(744, 28, "CAT", std::int64_t{7}, std::int64_t{5});
    issue(744, 6, "FINDC", std::int64_t{'X'});
    issue(744, 3, "COMPCOST", std::int64_t{2}, std::int64_t{-2147483647}, std::int64_t{2147483647}, 2.5);
    issue(744, 41, std::int64_t{4}, std::int64_t{3}, "a b");
    issue(744, 80, std::int64_t{'\''}, std::int64_t{2}, "a\"", std::int64_t{'\''});
    issue(744, 40);
    auto diagnostic = service<lix::HostCallFn::FormattedDiagnostic>(host, lix::HostCall::FormattedDiagnostic);
    diagnostic("%3zArgument type=%i, %s%c 100%%", 1, "ok", '!');

    const auto& all = host.messages().all();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0].catalog, 744);
    EXPECT_EQ(all[0].number, 28);
    EXPECT_EQ(all[0].inserts, (std::vector<hostsim::Insert>{std::string("CAT"), std::int64_t{7}, std::int64_t{5}}));
    EXPECT_EQ(all[0].text, "The result of function CAT needs 7 bytes but has room for 5; it was cut.");
    EXPECT_EQ(all[1].text, "Function FINDC does not know the modifier 'X' and ignores it.");
    EXPECT_EQ(all[2].text,
              "Argument 2 to function COMPCOST is 2.5; it must be a whole number from -2147483647 to 2147483647.");
    EXPECT_EQ(all[3].text, "The name literal of 'a b' does not fit in a result of 4 bytes.");
    EXPECT_EQ(all[4].text, "The delimiter list 'a\"' may not hold a quotation mark.");
    EXPECT_TRUE(all[5].inserts.empty());
    EXPECT_EQ(all[6].kind, hostsim::IssuedMessage::Kind::Diagnostic);
    EXPECT_EQ(all[6].severity, 3);
    EXPECT_EQ(all[6].text, "Argument type=1, ok! 100%");
}

// Character inserts are written in the session's encoding, numbers in their
// shortest digits, and the module's modifier diagnostic in this host's words.
TEST(MessageLog, InsertsInTheSessionsEncoding) {
    struct Case {
        bool utf8;
        std::int64_t number;     // catalog 744 message 6 with this character, or
        const char* diagnostic;  // a diagnostic with the byte 0xC9 and "COMPLEV"
        const char* text;
    };
    constexpr char Modifier[] =
        "%2zThe modifier\"%c\" in the %s function is not valid. The following modifiers can be used: I, L, N, "
        "and :.";
    const Case cases[] = {
        {false, 'X', nullptr, "Function FINDC does not know the modifier 'X' and ignores it."},
        {true, 'X', nullptr, "Function FINDC does not know the modifier 'X' and ignores it."},
        {false, 0xC9, nullptr, "Function FINDC does not know the modifier '\xC9' and ignores it."},
        {true, 0xC9, nullptr, "Function FINDC does not know the modifier '\xC3\x89' and ignores it."},
        {true, 0x80, nullptr, "Function FINDC does not know the modifier '\xC2\x80' and ignores it."},
        {true, 0xFF, nullptr, "Function FINDC does not know the modifier '\xC3\xBF' and ignores it."},
        {true, 0x416, nullptr, "Function FINDC does not know the modifier 'U+0416' and ignores it."},
        {false, 0, Modifier,
         "The modifier \"\xC9\" in the COMPLEV function is not valid. The following modifiers can be used: I, L, "
         "N, and :."},
        {true, 0, Modifier,
         "The modifier \"\xC3\x89\" in the COMPLEV function is not valid. The following modifiers can be used: "
         "I, L, N, and :."},
        {true, 0, "%2z%c%s", "\xC3\x89" "COMPLEV"},  // a format this host does not word itself
    };
    for (const Case& c : cases) {
        hostsim::HostConfig config;
        config.encoding = c.utf8 ? hostsim::Encoding::Utf8 : hostsim::Encoding::Latin1;
        Host host(config);
        if (c.diagnostic != nullptr)
            service<lix::HostCallFn::FormattedDiagnostic>(host, lix::HostCall::FormattedDiagnostic)(
                c.diagnostic, 0xC9, "COMPLEV");
        else
            service<lix::HostCallFn::IssueMessage>(host, lix::HostCall::IssueMessage)(744, 6, "FINDC", c.number);
        ASSERT_EQ(host.messages().size(), 1u);
        EXPECT_EQ(host.messages().all()[0].text, c.text) << c.utf8 << " " << c.number;
    }
    // A double insert: the fewest digits that read back, beside a power of two too.
    Host host;
    service<lix::HostCallFn::IssueMessage>(host, lix::HostCall::IssueMessage)(744, 1, "CAT", std::int64_t{1},
                                                                             0x1p-24);
    EXPECT_EQ(host.messages().all()[0].text,
              "Argument 1 to function CAT must be character, but it is the number 5.960464477539063e-08.");
}

// ------------------------------------------------- the calling convention

// Stand-in entries that exercise what the host hands over and reads back.
namespace fake {

void** hostVector = nullptr;

template <typename Fn>
Fn hostService(lix::HostCallId id) {
    auto** modules = static_cast<void***>(hostVector[lix::HostVectorWord::HostCallTable]);
    return reinterpret_cast<Fn>(modules[id.module][id.entry]);
}

// Grows the result through its pool and writes "hello"; marks argument 1.
std::uint32_t grow(lix::ArgumentBlock* block, lix::CharacterValue* result) {
    result->data = static_cast<std::uint8_t*>(
        result->pool->reallocate(result->pool, result->data, 2048, lix::PoolFlags::ResultGrowth));
    if (result->data == nullptr) return lix::StatusNoMemory;
    result->allocated = 2048;
    std::memcpy(result->data, "hello", 5);
    result->length = 5;
    if (block->argCount > 1) lix::argumentEntries(block)[1].marks |= lix::MarkAtFault;
    return lix::StatusOk;
}

// Writes one byte past the room of a fixed ResultBuffer.
std::uint32_t overrun(lix::ArgumentBlock*, lix::CharacterValue* result) {
    result->data[result->maxLength] = 'X';
    result->length = result->maxLength;
    return lix::StatusOk;
}

// Appends "!" to the call form's target, which must also be the result pointer.
std::uint32_t appendToTarget(lix::ArgumentBlock* block, lix::CharacterValue* result) {
    auto* target = static_cast<lix::CharacterValue*>(lix::argumentEntries(block)[0].value);
    if (block->form != lix::Form::Call || result != target) return lix::StatusInvalidArgument;
    target->data[target->length] = '!';
    target->length += 1;
    return lix::StatusOk;
}

// Counts its calls in siteState and returns the count.
std::uint32_t countCalls(lix::ArgumentBlock* block, double* result) {
    *result = static_cast<double>(++block->siteState);
    return lix::StatusOk;
}

std::uint32_t writeNothing(lix::ArgumentBlock*, double*) { return lix::StatusMissingResult; }

// Issues a message and then the fatal error.
std::uint32_t fatal(lix::ArgumentBlock*, double*) {
    hostService<lix::HostCallFn::IssueMessage>(lix::HostCall::IssueMessage)(744, 29, "FIND");
    hostService<lix::HostCallFn::FatalError>(lix::HostCall::FatalError)(1016, 0);
    return lix::StatusOk;
}

// Takes scratch storage and never releases it.
std::uint32_t keepScratch(lix::ArgumentBlock*, double* result) {
    auto* root = static_cast<lix::RootRecord*>(hostVector[lix::HostVectorWord::RootRecord]);
    lix::ScratchPool* pool = root->scratchPool;
    if (pool->allocate(pool, 64, 0) == nullptr) return lix::StatusNoMemory;
    *result = 0;
    return lix::StatusOk;
}

// Takes a block too large for a chunk under a mark, then releases within the
// current chunk, as the module's users of the ScratchPool do.
std::uint32_t separateScratchBlock(lix::ArgumentBlock*, double* result) {
    auto* root = static_cast<lix::RootRecord*>(hostVector[lix::HostVectorWord::RootRecord]);
    lix::ScratchPool* pool = root->scratchPool;
    lix::ScratchChunk* const chunk = pool->current;  // none when the pool shows no chunk
    std::uint8_t* const mark = chunk != nullptr ? chunk->nextFree : nullptr;
    const std::uint32_t freeBefore = chunk != nullptr ? chunk->freeBytes : 0;
    if (pool->allocate(pool, 100000, 0) == nullptr) return lix::StatusNoMemory;
    if (chunk != nullptr) {
        chunk->nextFree = mark;
        chunk->freeBytes = freeBefore;
    }
    *result = 0;
    return lix::StatusOk;
}

// Doubles argument 2 and writes the length of argument 0 into argument 3.
std::uint32_t writeArguments(lix::ArgumentBlock* block, lix::CharacterValue*) {
    lix::ArgumentEntry* e = lix::argumentEntries(block);
    *static_cast<double*>(e[2].value) *= 2;
    *static_cast<double*>(e[3].value) =
        static_cast<double>(static_cast<lix::CharacterValue*>(e[0].value)->length);
    return lix::StatusOk;
}

}  // namespace fake

class CallingConvention : public ::testing::Test {
protected:
    void SetUp() override {
        fake::hostVector = host.vector();
        table[lix::Slot::CAT] = reinterpret_cast<void*>(&fake::grow);
        table[lix::Slot::CATB + 1] = reinterpret_cast<void*>(&fake::appendToTarget);
        table[lix::Slot::CATS] = reinterpret_cast<void*>(&fake::overrun);
        table[lix::Slot::COUNTC] = reinterpret_cast<void*>(&fake::countCalls);
        table[lix::Slot::COUNTW] = reinterpret_cast<void*>(&fake::writeNothing);
        table[lix::Slot::FIND] = reinterpret_cast<void*>(&fake::fatal);
        table[lix::Slot::FINDC] = reinterpret_cast<void*>(&fake::keepScratch);
        table[lix::Slot::QuotedWordScan + 1] = reinterpret_cast<void*>(&fake::writeArguments);
        host.useFunctionTable(table);
    }
    Host host;
    void* table[44] = {};
};

// The production pool's separate blocks are the host's to give back at the
// end of the call; the checking pool has none, so a block left above the
// mark is a fault there.
TEST(ScratchPool, SeparateBlockLeftByAReleaseWithinTheChunk) {
    for (const bool fastPath : {true, false}) {
        hostsim::HostConfig config;
        config.scratchFastPath = fastPath;
        Host host(config);
        void* table[44] = {};
        table[lix::Slot::COUNTC] = reinterpret_cast<void*>(&fake::separateScratchBlock);
        host.useFunctionTable(table);
        fake::hostVector = host.vector();
        const hostsim::CallResult r = host.call("countc", {hostsim::Value::text("a"), hostsim::Value::text("a")});
        EXPECT_EQ(r.status, lix::StatusOk) << fastPath;
        EXPECT_EQ(host.scratchDepth(), 0u) << fastPath;
        EXPECT_EQ(host.guardViolations().size(), fastPath ? 0u : 1u) << fastPath;
    }
}

TEST_F(CallingConvention, GrowableResultMarksAndNotBuilt) {
    hostsim::CallResult r = host.call("cat", {hostsim::Value::text("a"), hostsim::Value::num(1)});
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.text, "hello");
    EXPECT_EQ(r.resultAllocated, 2048);
    EXPECT_EQ(r.marks, std::vector<int>{1});
    EXPECT_TRUE(host.guardViolations().empty());

    host.failAllocation(1);
    EXPECT_EQ(host.call("CAT", {}).status, lix::StatusNoMemory);
    EXPECT_EQ(host.call("COMPLEV", {}).error, "COMPLEV is not built");
}

TEST_F(CallingConvention, OverrunOfAFixedResultIsCaught) {
    hostsim::ResultSpec fixed;
    fixed.growable = false;
    fixed.maxLength = 4;
#if defined(LIX_SANITIZE)
    // The guard is poisoned: AddressSanitizer stops the write itself.
    EXPECT_DEATH(host.call("CATS", {}, nullptr, fixed), "AddressSanitizer");
#else
    hostsim::CallResult r = host.call("CATS", {}, nullptr, fixed);
    EXPECT_EQ(r.text, std::string(4, '\0'));
    ASSERT_EQ(host.guardViolations().size(), 1u);
    EXPECT_NE(host.guardViolations()[0].find("write past the end"), std::string::npos);
#endif
}

TEST_F(CallingConvention, CallFormWritesItsTargetArgument) {
    hostsim::CallSite site;
    site.form = lix::Form::Call;
    hostsim::Value target = hostsim::Value::text("ab");
    target.maxLength = 10;
    hostsim::CallResult r = host.call("CATB", {target, hostsim::Value::text("c")}, &site);
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.arguments[0].bytes, "ab!");
    EXPECT_EQ(r.text, "ab!");
    EXPECT_TRUE(host.guardViolations().empty());

    hostsim::CallResult scan = host.call("QuotedWordScan",
        {hostsim::Value::text("abc"), hostsim::Value::num(1), hostsim::Value::num(4), hostsim::Value::num(0)}, &site);
    EXPECT_EQ(scan.arguments[2].number, 8);
    EXPECT_EQ(scan.arguments[3].number, 3);
    EXPECT_FALSE(scan.text.has_value());
}

TEST_F(CallingConvention, SiteStatePersistsOnlyForPersistingKinds) {
    struct Case {
        std::uint8_t kind;
        double third;
    };
    for (const Case c : {Case{'H', 3}, Case{'X', 3}, Case{'h', 3}, Case{0x88, 3}, Case{'F', 1}, Case{'x', 1}}) {
        hostsim::CallSite site;
        site.kind = c.kind;
        host.call("COUNTC", {}, &site);
        host.call("COUNTC", {}, &site);
        EXPECT_EQ(host.call("COUNTC", {}, &site).number, c.third) << int(c.kind);
    }
}

TEST_F(CallingConvention, UnwrittenNumberFatalErrorAndScratchDiscipline) {
    hostsim::CallResult none = host.call("COUNTW", {hostsim::Value::text("a b")});
    EXPECT_EQ(none.status, lix::StatusMissingResult);
    EXPECT_FALSE(none.number.has_value());

    hostsim::CallResult fatal = host.call("FIND", {});
    EXPECT_TRUE(fatal.fatal);
    EXPECT_EQ(fatal.fatalCode, 1016);
    ASSERT_EQ(fatal.messages.size(), 1u);
    EXPECT_EQ(fatal.messages[0].number, 29);
    EXPECT_TRUE(host.guardViolations().empty());

    const std::size_t before = host.scratchDepth();
    host.call("FINDC", {});
    EXPECT_EQ(host.scratchDepth(), before);  // the host put it back
    ASSERT_EQ(host.guardViolations().size(), 1u);
    EXPECT_NE(host.guardViolations()[0].find("did not release the scratch pool"), std::string::npos);
}

}  // namespace
