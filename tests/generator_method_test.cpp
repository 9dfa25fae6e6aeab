#include <gtest/gtest.h>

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

constexpr std::uint64_t Max64 = ~std::uint64_t{0};

// One row of the set-up values of a method.
struct Row {
    SetUpRoutine setUp;
    const char* name;
    const char* description;
    std::uint64_t loadableBytes;
    std::uint32_t outputBits;
    std::uint64_t flags;
    std::uint64_t maxSeed;
    std::uint64_t maxKey;
    std::int32_t stateSize;
};

const Row Rows[] = {
    {&SetUpMt1998, "MT1998", "1998 32-bit Mersenne Twister", 2496, 32, 0x28AF, 0xFFFFFFFF, 0xFFFFFFFF, 2500},
    {&SetUpMt32, "MT32", "2002 32-bit Mersenne Twister", 2496, 32, 0x28AF, 0xFFFFFFFF, 0xFFFFFFFF, 2500},
    {&SetUpMt64, "MT64", "64-bit Mersenne Twister", 2496, 64, 0x1157, Max64, Max64, 2504},
    {&SetUpMtHybrid, "MTHYBRID", "Hybrid 1998/2002 32-bit Mersenne Twister", 2496, 32, 0x28AF,
     0xFFFFFFFF, 0xFFFFFFFF, 2500},
};

std::u16string wide(const char* s) {
    std::u16string out;
    while (*s != 0) out.push_back(static_cast<char16_t>(*s++));
    return out;
}

TEST(GeneratorMethod, SetUpValues) {
    Host host;
    for (const Row& row : Rows) {
        GeneratorMethod m;
        std::memset(&m, 0xEE, sizeof m);
        row.setUp(&m);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m.nameCapacity, 16);
        EXPECT_EQ(m.descriptionCapacity, 64);
        EXPECT_STREQ(m.name, row.name);
        EXPECT_STREQ(m.description, row.description);
        EXPECT_EQ(std::u16string(m.wideName), wide(row.name));
        EXPECT_EQ(m.loadableBytes, row.loadableBytes);
        EXPECT_EQ(m.loadableBits, row.loadableBytes * 8);
        EXPECT_EQ(m.outputBits, row.outputBits);
        EXPECT_EQ(m.flags, row.flags);
        EXPECT_EQ(m.maxSeed, row.maxSeed);
        EXPECT_EQ(m.maxKey, row.maxKey);
        EXPECT_EQ(m.operations.stateSize(), row.stateSize);
        EXPECT_EQ((m.flags & MethodFlag::Loadable) != 0, m.loadableBytes != 0);

        // Unused bytes are zero.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&m);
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
        const bool out32 = row.outputBits != 0 && row.outputBits <= 32;
        const bool out64 = row.outputBits == 0 || row.outputBits > 32;
        for (UniformOp op : narrow) EXPECT_EQ(op != nullptr, out32);
        for (UniformOp op : wideOps) EXPECT_EQ(op != nullptr, out64);
        EXPECT_EQ(m.operations.uniform, out32 ? m.operations.uniform32Open : m.operations.uniform64Open);
        EXPECT_EQ(m.operations.uniformScaled,
                  out32 ? m.operations.uniform32ClosedOpen : m.operations.uniform64Closed);
        EXPECT_EQ(m.operations.position32 != nullptr, (m.flags & MethodFlag::Position32) != 0);
        EXPECT_EQ(m.operations.position64 != nullptr, (m.flags & MethodFlag::Position64) != 0);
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
    Host host;
    GeneratorMethod m;
    SetUpMt64(&m);
    EXPECT_TRUE(host.coded().empty());  // information is not shown by default

    host.services.setText("OSENV.KRO_RNG_MESSAGES", "ALL");
    SetUpMt64(&m);
    EXPECT_EQ(m.operations.stateSize(), 2504);
    const auto coded = host.coded();
    ASSERT_EQ(coded.size(), 2u);
    EXPECT_EQ(coded[0].number, 0x8C7FE851);
    EXPECT_EQ(coded[0].severity, 2);
    EXPECT_EQ(coded[0].inserts, std::vector<hostsim::Insert>{std::string("64-bit Mersenne Twister")});
    EXPECT_EQ(coded[1].number, 0x8C7FE852);
    EXPECT_EQ(coded[1].inserts, (std::vector<hostsim::Insert>{std::string("MT64"), std::int64_t{2504}}));
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_NOTE_LIMIT"), hostsim::SettingValue(std::int64_t{99}));
}

struct DumpCase {
    std::int64_t count;
    std::vector<std::string> lines;
};

TEST(GeneratorMethod, Dump32Layout) {
    Host host;
    const std::uint32_t words[7] = {0x1, 0xABCDEF01, 0x22, 0x333, 0x4444, 0x55555, 0xFFFFFFFF};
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
    ASSERT_EQ(lines.size(), 157u);  // 156 lines of four, one of two
    EXPECT_EQ(lines.back(), "   624:      138  625:        0");
}

}  // namespace
