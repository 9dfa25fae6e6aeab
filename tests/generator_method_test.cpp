/*
 * Checks each random-number method's set-up against a reference row, covering the table of methods
 * and the order of its entries. The checks cover the values written into GeneratorMethod, which
 * operation slots are filled, and that unused bytes are zeroed. The tests drive each method's
 * seed, key and stream operations with 7 through the rngtest Generator and Host. They expect the
 * listed return codes and an untouched state on every refusal. They also check that the 32- and
 * 64-bit dumps print whole state words in a fixed layout, with an omission line when the count
 * falls short.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "rng/method_ops.h"
#include "rng/methods/methods.h"
#include "rng/settings.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;
using rngtest::Generator;
using rngtest::Host;

// All 64 bits set, the largest seed or key a 64-bit method accepts.
constexpr std::uint64_t Max64 = ~std::uint64_t{0};

// One row of the set-up values of a method, and the results of seed32,
// seed64, seedDouble, key32, key64, keyDouble, stream32 and stream64 given 7.
struct Row {
    // Compared with the set-up routine in Methods at the same index, so Rows must follow the same
    // order.
    SetUpRoutine setUp;
    const char* name;
    const char* description;
    // The loadableBits field must be 8 times this value, and the Loadable flag must be set exactly
    // when it is nonzero.
    std::uint64_t loadableBytes;
    std::uint32_t outputBits;
    std::uint64_t flags;
    std::uint64_t maxSeed;
    std::uint64_t maxKey;
    // The state size in bytes, from stateSize(). The dump tests expect stateSize / 4 and stateSize
    // / 8 words; for example, 2504 gives 626 and 313.
    std::int32_t stateSize;
    // Expected return codes of the eight operations, in the order given above; 0 means refused and
    // the state must be left as it was.
    std::array<int, 8> results;
};

constexpr std::uint64_t Max32 = 0xFFFFFFFF;
// The method answers 2 when the argument width matches its output width and 1 otherwise. For
// example, Native32 gives seed32 2 and seed64 1. Keyed rows refuse both stream calls, and seeded
// rows refuse keys and streams too.
constexpr std::array<int, 8> Native32{2, 1, 1, 2, 1, 1, 2, 1};
constexpr std::array<int, 8> Native64{1, 2, 1, 1, 2, 1, 1, 2};
constexpr std::array<int, 8> Keyed32{2, 1, 1, 2, 1, 1, 0, 0};
constexpr std::array<int, 8> Keyed64{1, 2, 1, 1, 2, 1, 0, 0};
constexpr std::array<int, 8> Seeded32{2, 1, 1, 0, 0, 0, 0, 0};
constexpr std::array<int, 8> Seeded64{1, 2, 1, 0, 0, 0, 0, 0};

// clang-format off
const Row Rows[] = {
    {&SetUpFry2x32, "FRY2X32", "32-bit Random123 2x32-bit Threefry", 8, 32, 0xAAF, Max32, Max32, 28, Native32},
    {&SetUpFry2x64, "FRY2X64", "64-bit Random123 2x64-bit Threefry", 16, 64, 0x1557, Max64, Max64, 56, Native64},
    {&SetUpFry4x64, "FRY4X64", "64-bit Random123 4x64-bit Threefry", 32, 64, 0x1557, Max64, Max64, 104, Native64},
    {&SetUpMh3, "MH3", "64-bit Murmur Hash 3", 8, 64, 0x1017, Max64, 0, 8, Seeded64},
    {&SetUpMt1998, "MT1998", "1998 32-bit Mersenne Twister", 2496, 32, 0x28AF, Max32, Max32, 2500, Native32},
    {&SetUpMt32, "MT32", "2002 32-bit Mersenne Twister", 2496, 32, 0x28AF, Max32, Max32, 2500, Native32},
    {&SetUpMt64, "MT64", "64-bit Mersenne Twister", 2496, 64, 0x1157, Max64, Max64, 2504, Native64},
    {&SetUpMtHybrid, "MTHYBRID", "Hybrid 1998/2002 32-bit Mersenne Twister", 2496, 32, 0x28AF, Max32, Max32, 2500, Native32},
    {&SetUpPcg32i, "PCG32I", "32-bit PCG32i", 4, 32, 0x82F, Max32, 0x7FFFFFFF, 8, Keyed32},
    {&SetUpPcg64i, "PCG64I", "64-bit PCG64i", 8, 64, 0x1057, Max64, 0x7FFFFFFFFFFFFFFF, 16, Keyed64},
    {&SetUpRanuni, "RANUNI", "", 0, 31, 0x80A, Max32, 0, 4, Seeded32},
    {&SetUpRdrand, "RDRAND", "Intel RDRAND", 0, 0, 0x3801, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {&SetUpSubkey32, "SUBKEY32", "32-bit Subtract Key", 4, 32, 0x82F, Max32, Max32, 8, Keyed32},
    {&SetUpSubkey64, "SUBKEY64", "64-bit Subtract Key", 8, 64, 0x1057, Max64, Max64, 16, Keyed64},
    {&SetUpXor1024, "XOR1024", "64-bit XORSHIFT1024*", 128, 64, 0x1017, Max64, 0, 136, Seeded64},
    {&SetUpXor128, "XOR128", "64-bit XORSHIFT128+", 16, 64, 0x1017, Max64, 0, 16, Seeded64},
    {&SetUpXor4096, "XOR4096", "64-bit XORSHIFT4096*", 512, 64, 0x1017, Max64, 0, 520, Seeded64},
    {&SetUpXor64, "XOR64", "64-bit XORSHIFT64*", 8, 64, 0x1017, Max64, 0, 8, Seeded64},
    {&SetUpXorgens, "XORGENS", "64-bit XORGENS*", 0, 64, 0x1013, Max64, 0, 528, Seeded64},
};
// clang-format on

TEST(GeneratorMethod, TableOfMethods) {
    // Rows must list every method once, in the order of Methods, by both name and set-up routine.
    ASSERT_EQ(std::size(Rows), Methods.size());
    for (std::size_t i = 0; i < Methods.size(); ++i) {
        EXPECT_STREQ(Methods[i].name, Rows[i].name);
        EXPECT_EQ(Methods[i].setUp, Rows[i].setUp);
    }
}

// Seeds, keys and stream numbers of 7: each operation's result, and the
// state left alone by every refused one.
TEST(GeneratorMethod, OperationResults) {
    Host host;
    host.services.setDouble("qkbug.RNGSEED", 3);  // in case an operation draws a seed
    for (const Row& row : Rows) {
        Generator g(row.setUp);
        SCOPED_TRACE(row.name);
        const auto& o = g.ops();
        // One Generator serves all eight calls of a row, so each snapshot holds whatever the
        // previous accepted call left. A refused call must reproduce it exactly.
        const std::function<int()> calls[8] = {
            [&] { return o.seed32(g.s(), 7); },   [&] { return o.seed64(g.s(), 7); },
            [&] { return o.seedDouble(g.s(), 7.0); }, [&] { return o.key32(g.s(), 7); },
            [&] { return o.key64(g.s(), 7); },    [&] { return o.keyDouble(g.s(), 7.0); },
            [&] { return o.stream32(g.s(), 7); }, [&] { return o.stream64(g.s(), 7); },
        };
        for (std::size_t i = 0; i < 8; ++i) {
            const auto before = g.state;
            EXPECT_EQ(calls[i](), row.results[i]) << "operation " << i;
            if (row.results[i] == 0) {
                EXPECT_EQ(g.state, before) << "operation " << i;
            }
        }
    }
}

// Widens each char to one char16_t, which matches the wide name for the plain ASCII names tested
// here.
std::u16string wide(const char* s) {
    std::u16string out;
    while (*s != 0) out.push_back(static_cast<char16_t>(*s++));
    return out;
}

TEST(GeneratorMethod, SetUpValues) {
    Host host;
    for (const Row& row : Rows) {
        GeneratorMethod m;
        // Filling the record with 0xEE first means any byte the set-up fails to write stays 0xEE
        // and fails the zero checks below.
        std::memset(&m, 0xEE, sizeof m);
        row.setUp(&m);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m.nameCapacity, 16);
        EXPECT_EQ(m.descriptionCapacity, 64);
        EXPECT_STREQ(m.name, row.name);
        EXPECT_STREQ(m.description, row.description);
        EXPECT_EQ(std::u16string(m.wideName), wide(row.name));
        EXPECT_EQ(m.loadableBytes, row.loadableBytes);
        // For example, 2496 loadable bytes give 19968 bits.
        EXPECT_EQ(m.loadableBits, row.loadableBytes * 8);
        EXPECT_EQ(m.outputBits, row.outputBits);
        EXPECT_EQ(m.flags, row.flags);
        EXPECT_EQ(m.maxSeed, row.maxSeed);
        EXPECT_EQ(m.maxKey, row.maxKey);
        EXPECT_EQ(m.operations.stateSize(), row.stateSize);
        EXPECT_EQ((m.flags & MethodFlag::Loadable) != 0, m.loadableBytes != 0);

        // Unused bytes are zero.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&m);
        // The description starts at offset 24 with 64 bytes of capacity, so from its terminator up
        // to byte 88 everything must be zero. The ranges 136 to 144 and 168 to 176 are further
        // unused gaps.
        for (std::size_t i = 24 + std::strlen(row.description); i < 88; ++i) EXPECT_EQ(bytes[i], 0) << i;
        for (std::size_t i = 136; i < 144; ++i) EXPECT_EQ(bytes[i], 0) << i;
        for (std::size_t i = 168; i < 176; ++i) EXPECT_EQ(bytes[i], 0) << i;
        EXPECT_EQ(m.operations.reserved, nullptr);

        // Slots by output width: 21-25 for 32-bit output, 26-36 for 64-bit.
        const UniformOp narrow[] = {m.operations.uniform32Open, m.operations.uniform32OpenMid,
                                    m.operations.uniform32OpenClosed, m.operations.uniform32ClosedOpen,
                                    m.operations.uniform32Closed};
        const UniformOp wideOps[] = {m.operations.uniform53Open, m.operations.uniform53OpenOdd,
                                     m.operations.uniform53OpenClosed, m.operations.uniform53ClosedOpen,
                                     m.operations.uniform53Closed, m.operations.uniform64Open,
                                     m.operations.uniform64OpenOdd, m.operations.uniform64OpenClosed,
                                     m.operations.uniform64ClosedOpen, m.operations.uniform64Closed,
                                     m.operations.uniformFull};
        // An output width of 31 (RANUNI) counts as 32-bit, and width 0 sets both flags.
        const bool out32 = row.outputBits <= 32;  // RDRAND (0) fills both
        const bool out64 = row.outputBits == 0 || row.outputBits > 32;
        for (UniformOp op : narrow) EXPECT_EQ(op != nullptr, out32);
        for (UniformOp op : wideOps) EXPECT_EQ(op != nullptr, out64);
        // The generic uniform slot aliases the open conversion of the output width, and
        // uniformScaled aliases the 64-bit closed or the 32-bit closed-open one. RDRAND, with both
        // flags set, takes the 64-bit choices.
        EXPECT_EQ(m.operations.uniform, out64 ? m.operations.uniform64Open : m.operations.uniform32Open);
        EXPECT_EQ(m.operations.uniformScaled,
                  out64 ? m.operations.uniform64Closed : m.operations.uniform32ClosedOpen);
        const std::string name = row.name;
        EXPECT_EQ(m.operations.uniformNative != nullptr,
                  name == "MT1998" || name == "MT32" || name == "MTHYBRID" || name == "RANUNI");
        EXPECT_EQ((m.flags & MethodFlag::HasState) != 0, name != "RDRAND");
        EXPECT_EQ(m.operations.position32 != nullptr, (m.flags & MethodFlag::Position32) != 0);
        EXPECT_EQ(m.operations.position64 != nullptr, (m.flags & MethodFlag::Position64) != 0);
        // Every method fills the seed, key and stream slots, even where it refuses; the refusal is
        // the 0 the operation returns.
        for (auto op : {m.operations.seed32, m.operations.key32, m.operations.stream32})
            EXPECT_NE(op, nullptr);
        for (auto op : {m.operations.seed64, m.operations.key64, m.operations.stream64})
            EXPECT_NE(op, nullptr);
        EXPECT_NE(m.operations.seedDouble, nullptr);
        EXPECT_NE(m.operations.keyDouble, nullptr);
        EXPECT_NE(m.operations.loadState, nullptr);
        EXPECT_NE(m.operations.dumpWords32, nullptr);
        EXPECT_NE(m.operations.dumpWords64, nullptr);
        EXPECT_NE(m.operations.next32, nullptr);
        EXPECT_NE(m.operations.next64, nullptr);
    }
}

// The name keeps 15 characters plus its terminator within capacity 16, so the 19-letter name
// becomes "ABCDEFGHIJKLMNO". The description keeps 63 characters plus its terminator within 64.
TEST(GeneratorMethod, LongNameAndDescriptionAreCut) {
    const std::string description(80, 'd');
    const MethodDefinition definition{"ABCDEFGHIJKLMNOPQRS", description.c_str(), 0, 32, 0x2, 1, 0, {}};
    GeneratorMethod m;
    std::memset(&m, 0xEE, sizeof m);
    SetUpMethod(&m, definition);
    EXPECT_STREQ(m.name, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(std::u16string(m.wideName), u"ABCDEFGHIJKLMNO");
    EXPECT_EQ(std::string(m.description), std::string(63, 'd'));
    EXPECT_EQ(m.description[63], 0);
}

// With "OSENV.KRO_RNG_MESSAGES" at ALL, set-up and stateSize messages are
// shown as notes; the first creates the note limit.
TEST(GeneratorMethod, SetUpAndStateSizeMessages) {
    // The first set-up runs with default settings and must print nothing; only the second, after
    // ALL is set, reports.
    Host host;
    GeneratorMethod m;
    SetUpMt64(&m);
    EXPECT_TRUE(host.coded().empty());  // information is not shown by default

    host.services.setText("OSENV.KRO_RNG_MESSAGES", "ALL");
    SetUpMt64(&m);
    // The stateSize call must come before host.coded() is read, because it emits the second note.
    EXPECT_EQ(m.operations.stateSize(), 2504);
    const auto coded = host.coded();
    ASSERT_EQ(coded.size(), 2u);
    EXPECT_EQ(coded[0].number, 0x8C7FE851);
    EXPECT_EQ(coded[0].severity, 2);
    EXPECT_EQ(coded[0].inserts, std::vector<hostsim::Insert>{std::string("64-bit Mersenne Twister")});
    EXPECT_EQ(coded[1].number, 0x8C7FE852);
    EXPECT_EQ(coded[1].inserts, (std::vector<hostsim::Insert>{std::string("MT64"), std::int64_t{2504}}));
    // Reporting also creates the note-limit setting, with 99.
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_NOTE_LIMIT"), hostsim::SettingValue(std::int64_t{99}));
}

// The dumps cover the whole words of each state: stateSize / 4 and / 8.
TEST(GeneratorMethod, DumpSizes) {
    Host host;
    // Counts words by colons, since each dumped word prints as "index: value". The log is cleared
    // so the next dump is counted alone.
    auto wordsPrinted = [&] {
        std::size_t words = 0;
        for (const std::string& line : host.lines())
            words += static_cast<std::size_t>(std::count(line.begin(), line.end(), ':'));
        host.log.clear();
        return words;
    };
    for (const Row& row : Rows) {
        Generator g(row.setUp);
        SCOPED_TRACE(row.name);
        // A count of 100000 exceeds every state, so each dump covers the whole state. RDRAND's
        // state size of 0 prints nothing.
        g.ops().dumpWords32(g.s(), 100000);
        EXPECT_EQ(wordsPrinted(), static_cast<std::size_t>(row.stateSize / 4));
        g.ops().dumpWords64(g.s(), 100000);
        EXPECT_EQ(wordsPrinted(), static_cast<std::size_t>(row.stateSize / 8));
    }
}

struct DumpCase {
    std::int64_t count;
    std::vector<std::string> lines;
};

TEST(GeneratorMethod, Dump32Layout) {
    Host host;
    const std::uint32_t words[7] = {0x1, 0xABCDEF01, 0x22, 0x333, 0x4444, 0x55555, 0xFFFFFFFF};
    // Words print as lowercase hex without leading zeros, four to a line. A count of at least 7
    // prints all of them; a smaller positive count prints that many followed by the omission line;
    // zero or a negative count prints only the omission line.
    const DumpCase cases[] = {
        {10,
         {"     0:        1    1: abcdef01    2:       22    3:      333",
          "     4:     4444    5:    55555    6: ffffffff"}},
        {7,
         {"     0:        1    1: abcdef01    2:       22    3:      333",
          "     4:     4444    5:    55555    6: ffffffff"}},
        {5,
         {"     0:        1    1: abcdef01    2:       22    3:      333", "     4:     4444",
          "        Further elements omitted."}},
        {2, {"     0:        1    1: abcdef01", "        Further elements omitted."}},
        {0, {"        Further elements omitted."}},
        {-3, {"        Further elements omitted."}},
    };
    for (const DumpCase& c : cases) {
        host.log.clear();
        dumpWords32<7>(words, c.count);
        EXPECT_EQ(host.lines(), c.lines) << "count " << c.count;
        // Every dump line is logged with severity 0.
        for (const auto& m : host.log.all()) EXPECT_EQ(m.severity, 0);
    }
}

TEST(GeneratorMethod, Dump64Layout) {
    Host host;
    const std::uint64_t words[3] = {0x1, 0xFEDCBA9876543210ull, 0x42};
    dumpWords64<3>(words, 3);
    EXPECT_EQ(host.lines(), (std::vector<std::string>{
                                "     0:                1    1: fedcba9876543210    2:               42"}));
    // Through a method: the 32-bit dump of MT64 covers 626 words, its index among them.
    // (index 312 = 0x138, and the zero upper half of its word)
    host.log.clear();
    Generator g(&SetUpMt64);
    g.ops().seed64(g.s(), 1);
    g.ops().dumpWords32(g.s(), 1000);
    const auto lines = host.lines();
    // 2504 / 4 = 626 words; 156 full lines cover 624 of them, leaving the final line of two.
    ASSERT_EQ(lines.size(), 157u);  // 156 lines of four, one of two
    EXPECT_EQ(lines.back(), "   624:      138  625:        0");
}

}  // namespace
