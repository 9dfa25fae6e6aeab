/*
 * Drives random-stream creation, initialisation and method selection against a simulated
 * in-process host. A stream is allocated with a seed and key and given a method name, seed value,
 * key value and stream number; it is then initialised. The tests check the chosen method, the seed
 * kept, the status word and the coded messages the host collected. Which messages are issued
 * depends on the OSENV.KRO_RNG_MESSAGES setting each test writes first. OSENV.KRO_RNG_METHOD is
 * read when no name is given, and the second fixture calls SelectMethod directly to check name
 * matching, aliases and the fallback to MTHYBRID.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostsim/substitute_host.h"
#include "test_support.h"
#include "rng/method_selection.h"
#include "rng/methods/methods.h"
#include "rng/murmur.h"
#include "rng/random_stream.h"
#include "rng/seed_sources.h"

namespace {

using hostsim::Host;
using lix::rng::GeneratorMethod;
using lix::rng::RandomStream;

constexpr std::uint32_t UnknownMethod = 0x8c7fe80b;
constexpr std::uint32_t KeyInvalid = 0x8c7fe810;
constexpr std::uint32_t SeedNotTaken = 0x8c7fe80d;

class RandomStreamTest : public lixtest::InProcessHost {
protected:
    // A stream made as a host asks for one by name, initialised once.
    RandomStream* stream(const char* method, std::uint64_t seed = 0, std::uint64_t key = 0,
                         double seedValue = 0, double keyValue = 0, std::uint64_t streamNumber = 0) {
        RandomStream* s = lix::rng::AllocateRandomStream(host.session().context(), seed, key);
        s->methodName = method;
        s->seedValue = seedValue;
        s->keyValue = keyValue;
        s->stream = streamNumber;
        // Initialisation runs only after every field above is set, so it sees the name, values and
        // stream number given here.
        lix::rng::InitialiseStream(s);
        return s;
    }

    // Numbers of the coded messages the host holds since the last clear, in the order all() lists
    // them; other kinds of message are skipped.
    std::vector<std::uint32_t> codes() {
        std::vector<std::uint32_t> out;
        for (const auto& m : host.messages().all())
            if (m.kind == hostsim::IssuedMessage::Kind::Coded) out.push_back(static_cast<std::uint32_t>(m.number));
        return out;
    }
    // Turns on every message level; the announcement check needs it.
    void showAll() { host.setText("OSENV.KRO_RNG_MESSAGES", "ALL"); }

};

// With seed and key 0 and no method name, a seed in 1..2147483646 is drawn and MTHYBRID is copied
// into the stream's embedded method. The state pointer and both state views all point at the
// method's state area.
TEST_F(RandomStreamTest, NewStreamWithoutSettingsDrawsASeedForTheDefaultMethod) {
    RandomStream* s = lix::rng::CreateRandomStream(host.session().context(), 0, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->method->name, "MTHYBRID");
    EXPECT_EQ(s->method, &s->embeddedMethod);
    EXPECT_EQ(s->status, 0u);
    EXPECT_NE(s->seed, 0u);
    EXPECT_LE(s->seed, 2147483646u);
    EXPECT_EQ(s->seedCopy, s->seed);
    EXPECT_EQ(s->initialised, 1);
    EXPECT_EQ(s->madeMarks[0], 1u);
    EXPECT_EQ(s->madeMarks[1], 0u);
    EXPECT_EQ(s->state, s->methodState);
    EXPECT_EQ(s->stateViews[0], s->methodState);
    EXPECT_EQ(s->stateViews[1], s->methodState);
    // The generator entry holds the method's uniformNative operation.
    EXPECT_EQ(s->generator, reinterpret_cast<void*>(s->method->operations.uniformNative));
    EXPECT_EQ(s->stateBytes, 2500u);
    EXPECT_EQ(std::u16string(s->methodWideName), u"MTHYBRID");
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s->derived256), lix::MinusPiBits);
    EXPECT_EQ(s->derived376, -2147483647);
    EXPECT_TRUE(codes().empty());  // nothing announced, nothing shown
}

TEST_F(RandomStreamTest, AllocationFailureGivesNoStream) {
    // Only the next allocation fails, so CreateRandomStream returns null. Initialising or seeding
    // a null stream returns the same status word.
    host.failAllocation(1);
    EXPECT_EQ(lix::rng::CreateRandomStream(host.session().context(), 1, 0), nullptr);
    EXPECT_EQ(lix::rng::InitialiseStream(nullptr), 0x803FC002u);
    EXPECT_EQ(lix::rng::SeedStream(nullptr), 0x803FC002u);
}

TEST_F(RandomStreamTest, MinusOneSeedsAThirtyTwoBitMethodWithAllOnes) {
    // A seed of all 64 ones is kept as given, but the 32-bit method runs as if seeded with
    // 0xFFFFFFFF. Its first five draws match a reference MTHYBRID seeded that way, and the seed
    // hash is fmix32 of that value.
    RandomStream* s = lix::rng::CreateRandomStream(host.session().context(), ~std::uint64_t{0}, 0);
    EXPECT_EQ(s->seed, ~std::uint64_t{0});
    GeneratorMethod reference{};
    alignas(8) std::uint8_t state[lix::rng::MethodStateAreaBytes]{};
    lix::rng::SetUpMtHybrid(&reference);
    reference.operations.seed32(state, 0xFFFFFFFFu);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s->method->operations.next32(s->state), reference.operations.next32(state));
    EXPECT_EQ(s->seedHash, lix::rng::fmix32(0xFFFFFFFFu));
}

TEST_F(RandomStreamTest, FractionalSeedValueIsConvertedAndReported) {
    // At WARN level the conversion of 12.5 is reported by exactly one coded message whose first
    // insert is the value itself. The seed is what SeedFromDouble gives with limit 0xFFFFFFFF, and
    // it lies in 1..0xFFFFFFFE.
    host.setText("OSENV.KRO_RNG_MESSAGES", "WARN");
    RandomStream* s = stream("MT32", 0, 0, 12.5);
    EXPECT_EQ(s->seed, static_cast<std::uint64_t>(lix::rng::SeedFromDouble(12.5, 0xFFFFFFFF)));
    EXPECT_GE(s->seed, 1u);
    EXPECT_LE(s->seed, 0xFFFFFFFEu);
    ASSERT_EQ(codes(), std::vector<std::uint32_t>{0x8c7fe818});
    const auto& inserts = host.messages().all().back().inserts;
    EXPECT_EQ(std::get<double>(inserts.at(0)), 12.5);
}

// A seed value that is no number converts to no seed: one is drawn.
TEST_F(RandomStreamTest, SeedValuesThatAreNoNumberDrawASeed) {
    // Both signs of NaN and positive infinity. With no message level set, each gives a nonzero
    // drawn seed and status 0.
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::quiet_NaN()};
    for (const double x : values) {
        RandomStream* s = stream("MT64", 0, 0, x);
        EXPECT_NE(s->seed, 0u) << x;
        EXPECT_EQ(s->status, 0u) << x;
    }
}

TEST_F(RandomStreamTest, InvalidKeyValuesAreReported) {
    host.setText("OSENV.KRO_RNG_MESSAGES", "ERROR");
    // Key values that are negative, fractional or 2^32 each give KeyInvalid and one message.
    // Messages are cleared for each value, so each check sees only its own.
    for (double key : {-1.0, 2.5, 4294967296.0}) {
        host.messages().clear();
        RandomStream* s = stream("MT32", 7, 0, 0, key);
        EXPECT_EQ(s->status, KeyInvalid) << key;
        EXPECT_EQ(codes(), std::vector<std::uint32_t>{0x8c7fe81b}) << key;
    }
    host.messages().clear();
    // An integer key of 2^32 gives the same status, but a different message number from the
    // key-value path.
    RandomStream* s = stream("MT32", 7, 0x100000000ull);  // a key above maxKey
    EXPECT_EQ(s->status, KeyInvalid);
    EXPECT_EQ(codes(), std::vector<std::uint32_t>{0x8c7fe81c});
}

TEST_F(RandomStreamTest, AnnouncesARequestedMethodOnce) {
    showAll();
    // At level ALL the requested method is announced and bits 0x2 and 0x4 of streamFlags are both
    // set. For this 64-bit method the seed hash is fmix64 of 99 truncated to 32 bits.
    RandomStream* s = stream("MT64", 99);
    EXPECT_EQ(s->status, 0u);
    std::vector<std::uint32_t> got = codes();
    EXPECT_NE(std::find(got.begin(), got.end(), 0x8c7fe829u), got.end());
    EXPECT_EQ(s->streamFlags & 0x6, 0x6u);
    EXPECT_EQ(s->seedHash, static_cast<std::uint32_t>(lix::rng::fmix64(99)));

    // Initialised again with the same method: no new announcement.
    host.messages().clear();
    lix::rng::InitialiseStream(s);
    got = codes();
    EXPECT_EQ(std::find(got.begin(), got.end(), 0x8c7fe829u), got.end());
}

TEST_F(RandomStreamTest, UnknownMethodFallsBackToTheDefault) {
    // An unknown name sets UnknownMethod but still gives a working stream: MTHYBRID is chosen and
    // the integer seed 5 is kept.
    RandomStream* s = stream("NOSUCH", 5);
    EXPECT_EQ(s->status, UnknownMethod);
    EXPECT_STREQ(s->method->name, "MTHYBRID");
    EXPECT_EQ(s->seed, 5u);
}

TEST_F(RandomStreamTest, SeedStreamKeepsFirstStatusAndResetsDerivedValues) {
    // SeedStream returns the status already in the stream, set here by hand. It puts both derived
    // fields back to their starting values whatever they held.
    RandomStream* s = stream("MT32", 5);
    s->derived328 = 1.0;
    s->derivedFlag448 = 7;
    s->status = SeedNotTaken;
    EXPECT_EQ(lix::rng::SeedStream(s), SeedNotTaken);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(s->derived328), lix::MinusPiBits);
    EXPECT_EQ(s->derivedFlag448, 0);
}

TEST_F(RandomStreamTest, PackedKeyOfAThirtyTwoBitMethodWithoutStreamNumbers) {
    host.setText("OSENV.KRO_RNG_MESSAGES", "ERROR");
    // For key 1500 with stream 3 on PCG32I, the status is KeyInvalid and the message's second
    // insert is 1023. The key is still applied, as the draws compared below show.
    RandomStream* s = stream("PCG32I", 42, 1500, 0, 0, 3);
    EXPECT_EQ(s->status, KeyInvalid);
    ASSERT_FALSE(host.messages().all().empty());
    const auto& m = host.messages().all().back();
    EXPECT_EQ(static_cast<std::uint32_t>(m.number), 0x8c7fe81cu);
    EXPECT_EQ(std::get<std::int64_t>(m.inserts.at(1)), 1023);

    // The key operation received the low 32 bits of (1500 << 21) | 3.
    GeneratorMethod reference{};
    alignas(8) std::uint8_t state[lix::rng::MethodStateAreaBytes]{};
    lix::rng::SetUpPcg32i(&reference);
    reference.operations.seed32(state, 42);
    // (1500 << 21) | 3 = 3145728003, which is below 2^32, so the cast drops nothing.
    reference.operations.key32(state, static_cast<std::uint32_t>((std::uint64_t{1500} << 21) | 3));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->method->operations.next32(s->state), reference.operations.next32(state));
}

TEST_F(RandomStreamTest, StreamNumberOverlappingThePackedKeyIsReported) {
    host.setText("OSENV.KRO_RNG_MESSAGES", "ERROR");
    struct Case {
        const char* method;
        std::uint64_t stream;
        bool reported;
    };
    // Each pair tries the last stream number that passes and the first that overlaps the packed
    // key: 2^21 for PCG32I and 2^43 for PCG64I. With key 1, only the second of each pair is
    // reported.
    const Case cases[] = {
        {"PCG32I", (1u << 21) - 1, false},
        {"PCG32I", 1u << 21, true},
        {"PCG64I", (std::uint64_t{1} << 43) - 1, false},
        {"PCG64I", std::uint64_t{1} << 43, true},
    };
    for (const Case& c : cases) {
        host.messages().clear();
        RandomStream* s = stream(c.method, 42, 1, 0, 0, c.stream);
        EXPECT_EQ(s->status, c.reported ? KeyInvalid : 0u) << c.method << " " << c.stream;
        EXPECT_EQ(codes().size(), c.reported ? 1u : 0u) << c.method << " " << c.stream;
    }
}

TEST_F(RandomStreamTest, MethodsWithoutSeedsKeepSeedZero) {
    // With hardware random available, RDRAND takes no seed: the seed and seed hash stay 0 and the
    // status is 0.
    host.setHardwareRandom(true);
    RandomStream* s = stream("RDRAND");
    EXPECT_STREQ(s->method->name, "RDRAND");
    EXPECT_EQ(s->seed, 0u);
    EXPECT_EQ(s->seedHash, 0u);
    EXPECT_EQ(s->status, 0u);

    // A seed given to a method that takes none is kept, refused and reported.
    host.setText("OSENV.KRO_RNG_MESSAGES", "WARN");
    host.messages().clear();
    RandomStream* seeded = stream("RDRAND", 7);
    EXPECT_EQ(seeded->status, SeedNotTaken);
    EXPECT_EQ(seeded->seed, 7u);
    EXPECT_EQ(codes(), std::vector<std::uint32_t>{0x8c7fe817});

    // Without hardware random, asking for HARD sets a status and MTHYBRID is chosen instead.
    host.setHardwareRandom(false);
    RandomStream* none = stream("HARD", 7);
    EXPECT_EQ(none->status, 0x8c7fe80cu);
    EXPECT_STREQ(none->method->name, "MTHYBRID");
}

TEST_F(RandomStreamTest, KeyGivenToAMethodWithoutKeys) {
    host.setText("OSENV.KRO_RNG_MESSAGES", "WARN");
    // A key of 5 for XOR64 sets a status and, at WARN level, one message. Key 0 counts as no key,
    // so nothing is reported.
    RandomStream* s = stream("XOR64", 42, 5);
    EXPECT_EQ(s->status, 0x8c7fe80fu);
    EXPECT_EQ(codes(), std::vector<std::uint32_t>{0x8c7fe81a});
    host.messages().clear();
    RandomStream* quiet = stream("XOR64", 42, 0, 0, 0);
    EXPECT_EQ(quiet->status, 0u);
    EXPECT_TRUE(codes().empty());
}

// ------------------------------------------------------------- selection

class MethodSelectionTest : public RandomStreamTest {
protected:
    // Passes 0 rather than SelectWideName as the fourth argument, so the name is read as narrow
    // text. The chosen method's name is copied out.
    std::uint32_t select(const char* name, std::string* chosen) {
        GeneratorMethod m{};
        const std::uint32_t status = lix::rng::SelectMethod(name, -1, &m, 0);
        *chosen = m.name;
        return status;
    }
};

TEST_F(MethodSelectionTest, NamesAndAliases) {
    struct Case {
        const char* name;
        const char* method;
        std::uint32_t status;
    };
    // Blanks around a name are ignored and case does not matter. An empty or blank name picks
    // MTHYBRID with status 0, while any unknown name, including one of 16 characters, falls back
    // to MTHYBRID with UnknownMethod. Several aliases map to one method, such as MT to MT64 and
    // PCG to PCG64I.
    const Case cases[] = {
        {"  MT  ", "MT64", 0},
        {"mt2002", "MT32", 0},
        {"Mt1998", "MT1998", 0},
        {"mthybrid", "MTHYBRID", 0},
        {"", "MTHYBRID", 0},
        {"   ", "MTHYBRID", 0},
        {"MT6", "MTHYBRID", UnknownMethod},
        {"MT64X", "MTHYBRID", UnknownMethod},
        {"ABCDEFGHIJKLMNOP", "MTHYBRID", UnknownMethod},  // 16 characters
        {"9MT", "MTHYBRID", UnknownMethod},
        {"threefry", "FRY4X64", 0},
        {"TF2", "FRY2X64", 0},
        {"Threefry2x32", "FRY2X32", 0},
        {"PCG", "PCG64I", 0},
        {"pcg32i", "PCG32I", 0},
        {"xorgens", "XORGENS", 0},
        {"SubKey64", "SUBKEY64", 0},
        {"ranuni", "RANUNI", 0},
        {"mh3", "MH3", 0},
    };
    for (const Case& c : cases) {
        std::string chosen;
        EXPECT_EQ(select(c.name, &chosen), c.status) << c.name;
        EXPECT_EQ(chosen, c.method) << c.name;
    }
}

// Names compare after the simple lower-case mapping of each UTF-16 unit, so
// the two non-ASCII units whose lower case is an ASCII letter match it, and
// look-alikes whose lower case is not ASCII do not.
TEST_F(MethodSelectionTest, WideNamesCompareAfterSimpleLowerCase) {
    struct Case {
        const char16_t* name;
        const char* method;
        std::uint32_t status;
    };
    const Case cases[] = {
        {u"SUB\u212AEY32", "SUBKEY32", 0},       // Kelvin sign
        {u"sub\u212Aey64", "SUBKEY64", 0},
        {u"PCG32\u0130", "PCG32I", 0},           // capital I with dot above
        {u"pcg64\u0130", "PCG64I", 0},
        {u"MTHYBR\u0130D", "MTHYBRID", 0},
        {u"\u0130", "MTHYBRID", UnknownMethod},  // no name starts with i
        {u"PCG32\u0131", "MTHYBRID", UnknownMethod},  // dotless i: lower case itself
        {u"PCG32\u00CD", "MTHYBRID", UnknownMethod},  // I with acute
        {u"SUB\u212BEY32", "MTHYBRID", UnknownMethod},  // Angstrom sign
        {u"\uFF2D\uFF34", "MTHYBRID", UnknownMethod},  // fullwidth MT
    };
    for (const Case& c : cases) {
        GeneratorMethod m{};
        // Row index found by pointer difference, for the failure message.
        const auto row = &c - cases;
        EXPECT_EQ(lix::rng::SelectMethod(c.name, -1, &m, lix::rng::SelectWideName), c.status)
            << "row " << row;
        EXPECT_STREQ(m.name, c.method) << "row " << row;
    }

    // The method setting is compared the same way.
    std::string chosen;
    // With a null or empty name, the OSENV.KRO_RNG_METHOD setting is read and folded the same way.
    host.setText("OSENV.KRO_RNG_METHOD", "SUB\u212AEY32");
    EXPECT_EQ(select(nullptr, &chosen), 0u);
    EXPECT_EQ(chosen, "SUBKEY32");
    host.setText("OSENV.KRO_RNG_METHOD", "PCG32\u0130");
    EXPECT_EQ(select("", &chosen), 0u);
    EXPECT_EQ(chosen, "PCG32I");
}

TEST_F(MethodSelectionTest, WideNamesAndTheMethodSetting) {
    GeneratorMethod m{};
    // A wide name with a leading blank is trimmed like a narrow one.
    EXPECT_EQ(lix::rng::SelectMethod(u" mt64", -1, &m, lix::rng::SelectWideName), 0u);
    EXPECT_STREQ(m.name, "MT64");

    std::string chosen;
    host.setText("OSENV.KRO_RNG_METHOD", "MT32");
    EXPECT_EQ(select(nullptr, &chosen), 0u);
    EXPECT_EQ(chosen, "MT32");
    // The setting is used as read: a leading blank makes it unknown.
    host.setText("OSENV.KRO_RNG_METHOD", " MT64");
    EXPECT_EQ(select("", &chosen), UnknownMethod);
    EXPECT_EQ(chosen, "MTHYBRID");
    // A null method pointer is accepted, and a known name still returns status 0.
    EXPECT_EQ(lix::rng::SelectMethod("MT64", -1, nullptr, 0), 0u);
}

}  // namespace
