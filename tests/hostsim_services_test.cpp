#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/records.h"
#include "hostsim/message_log.h"
#include "hostsim/services.h"
#include "hostsim/utf16.h"

namespace {

namespace W = lix::HostServicesWord;
namespace F = lix::HostServicesFn;
using hostsim::Insert;
using hostsim::IssuedMessage;

template <class Fn>
Fn word(void** record, int index) {
    Fn fn = nullptr;
    std::memcpy(&fn, &record[index], sizeof fn);
    return fn;
}

class ServicesTest : public ::testing::Test {
protected:
    hostsim::MessageLog log;
    hostsim::Services services{log};
    void** record = services.record();

    void** messages() { return static_cast<void**>(record[W::MessageServices]); }

    std::uint32_t get(const std::u16string& name, std::int64_t type, void* buffer,
                      std::int64_t* bytes) {
        return word<F::NameValueGet>(record, W::NameValueGet)(
            record, name.data(), static_cast<std::int64_t>(name.size()), type, buffer, bytes);
    }
    std::uint32_t set(const std::u16string& name, std::int64_t type, const void* value,
                      std::int64_t bytes) {
        return word<F::NameValueSet>(record, W::NameValueSet)(
            record, name.data(), static_cast<std::int64_t>(name.size()), 1, type, value, bytes, 0, 0);
    }
    bool defined(const char16_t* name, std::int64_t length) {
        return word<F::Defined>(record, W::Defined)(record, name, length) != 0;
    }
    std::int64_t query(std::int64_t code, void* buffer, std::int64_t selector) {
        return word<F::Query>(record, W::Query)(code, buffer, selector);
    }
};

// ------------------------------------------------------------------ settings

TEST_F(ServicesTest, SettingsRoundTripEachType) {
    const double d = -2.5;
    const std::int64_t i = -9007199254740992;
    const std::u16string text = u"warn \u00e9";
    ASSERT_EQ(set(u"A.DOUBLE", lix::SettingType::Double, &d, 8), lix::SettingStatus::Ok);
    ASSERT_EQ(set(u"A.INT", lix::SettingType::Integer, &i, 8), lix::SettingStatus::Ok);
    ASSERT_EQ(set(u"A.TEXT", lix::SettingType::Text, text.data(),
                  static_cast<std::int64_t>(text.size() * 2)),
              lix::SettingStatus::Ok);

    double dOut = 0;
    std::int64_t iOut = 0, bytes = 8;
    EXPECT_EQ(get(u"A.DOUBLE", lix::SettingType::Double, &dOut, &bytes), lix::SettingStatus::Ok);
    EXPECT_EQ(dOut, d);
    EXPECT_EQ(bytes, 8);
    bytes = 8;
    EXPECT_EQ(get(u"A.INT", lix::SettingType::Integer, &iOut, &bytes), lix::SettingStatus::Ok);
    EXPECT_EQ(iOut, i);
    char16_t buffer[16] = {};
    bytes = sizeof buffer;
    EXPECT_EQ(get(u"A.TEXT", lix::SettingType::Text, buffer, &bytes), lix::SettingStatus::Ok);
    EXPECT_EQ(bytes, static_cast<std::int64_t>(text.size() * 2));
    EXPECT_EQ(std::u16string(buffer, text.size()), text);

    // The host-side view agrees with what the services stored.
    EXPECT_EQ(std::get<std::u16string>(*services.get("A.TEXT")), text);
    EXPECT_EQ(std::get<std::int64_t>(*services.get("A.INT")), i);
}

TEST_F(ServicesTest, SettingStatuses) {
    services.setInteger("OSENV.KRO_RNG_NOTE_LIMIT", 5);
    services.setText("OSENV.KRO_RNG_METHOD", "MT64");
    struct Case {
        const char16_t* name;
        std::int64_t type;
        std::uint32_t status;
    } cases[] = {
        {u"OSENV.KRO_RNG_NOTE_LIMIT", lix::SettingType::Integer, lix::SettingStatus::Ok},
        {u"OSENV.KRO_RNG_NOTE_LIMIT", lix::SettingType::Double, lix::SettingStatus::WrongType},
        {u"OSENV.KRO_RNG_NOTE_LIMIT", lix::SettingType::Text, lix::SettingStatus::WrongType},
        {u"OSENV.KRO_RNG_METHOD", lix::SettingType::Integer, lix::SettingStatus::WrongType},
        {u"osenv.kro_rng_method", lix::SettingType::Text, lix::SettingStatus::NotFound},
        {u"OSENV.KRO_RNG_SEVERITY", lix::SettingType::Text, lix::SettingStatus::NotFound},
    };
    for (const Case& c : cases) {
        char16_t buffer[8] = {};
        std::int64_t bytes = sizeof buffer;
        EXPECT_EQ(get(c.name, c.type, buffer, &bytes), c.status) << hostsim::utf16ToUtf8(c.name);
    }
}

TEST_F(ServicesTest, TextLongerThanTheRoomIsCut) {
    services.setText("S", "ABCDEFG");
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    std::int64_t bytes = 7;  // room for three whole units
    EXPECT_EQ(get(u"S", lix::SettingType::Text, buffer, &bytes), lix::SettingStatus::Ok);
    EXPECT_EQ(bytes, 6);
    EXPECT_EQ(std::u16string(buffer, 4), u"ABC#");
}

TEST_F(ServicesTest, SetReplacesAndMayChangeTheType) {
    services.setInteger("L", 3);
    const std::u16string text = u"12";
    EXPECT_EQ(set(u"L", lix::SettingType::Text, text.data(), 4), lix::SettingStatus::Ok);
    EXPECT_EQ(std::get<std::u16string>(*services.get("L")), u"12");
    // An empty text (no value pointer at all) is a valid setting.
    EXPECT_EQ(set(u"L", lix::SettingType::Text, nullptr, 0), lix::SettingStatus::Ok);
    EXPECT_EQ(std::get<std::u16string>(*services.get("L")), u"");
}

TEST_F(ServicesTest, DefinedTakesALengthOrAnEndingNul) {
    services.setDouble("qkbug.RNGSEED", 42);
    const char16_t* name = u"qkbug.RNGSEEDXYZ";
    EXPECT_TRUE(defined(name, 13));
    EXPECT_FALSE(defined(name, 14));
    EXPECT_FALSE(defined(name, 0));  // runs to the NUL: a longer name
    EXPECT_TRUE(defined(u"qkbug.RNGSEED", 0));
    EXPECT_TRUE(defined(u"qkbug.RNGSEED", -1));
    EXPECT_FALSE(defined(u"QKBUG.RNGSEED", 0));
    services.remove("qkbug.RNGSEED");
    EXPECT_FALSE(defined(u"qkbug.RNGSEED", 0));
}

TEST_F(ServicesTest, InjectedFailureHitsOneCallAndChangesNothing) {
    services.setInteger("N", 7);
    services.failNextSettingsCall(0x803FC001);
    const std::int64_t eight = 8;
    EXPECT_EQ(set(u"N", lix::SettingType::Integer, &eight, 8), 0x803FC001u);
    EXPECT_EQ(std::get<std::int64_t>(*services.get("N")), 7);
    std::int64_t value = 0, bytes = 8;
    EXPECT_EQ(get(u"N", lix::SettingType::Integer, &value, &bytes), lix::SettingStatus::Ok);
    EXPECT_EQ(value, 7);

    services.failNextSettingsCall(0x803FC002);
    EXPECT_EQ(get(u"N", lix::SettingType::Integer, &value, &bytes), 0x803FC002u);
    EXPECT_EQ(get(u"N", lix::SettingType::Integer, &value, &bytes), lix::SettingStatus::Ok);
}

// ---------------------------------------------------------- message services

TEST_F(ServicesTest, FormatWritesCThenCutsToTheCapacity) {
    struct Case {
        const char16_t* format;
        std::u16string expected;
    };
    auto format = word<F::Format>(messages(), lix::MessageServicesWord::Format);
    char16_t buffer[64];
    std::int64_t length = -1;
    const auto run = [&](const char16_t* f, auto... values) {
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(format(messages(), f, 0, buffer, 64, &length, values...), 0u);
        EXPECT_EQ(buffer[length], u'\0');
        return std::u16string(buffer, static_cast<std::size_t>(length));
    };
    EXPECT_EQ(run(u"   %3i: %8x  %3i: %8x", 1, 0xdeadbeefu, 12, 0x2a), u"     1: deadbeef   12:       2a");
    EXPECT_EQ(run(u"%16llx|%llx", 0x123456789abcULL, ~0ULL),
              u"    123456789abc|ffffffffffffffff");
    EXPECT_EQ(run(u"%hs(%.*S)='%s'", "qknrtget", 20, u"OSENV.KRO_RNG_METHOD.X", u"MT64"),
              u"qknrtget(OSENV.KRO_RNG_METHOD)='MT64'");
    EXPECT_EQ(run(u"%hs(%.*S)=%20g", "qknrdget", 13, u"qkbug.RNGSEED", 42.5),
              u"qknrdget(qkbug.RNGSEED)=                42.5");
    EXPECT_EQ(run(u"%lli %i %d %c%c %% %.*s|%5S|%-5s|", -9007199254740992LL, -7, 2147483647,
                  static_cast<int>(u'\u00c9'), static_cast<int>(u'x'), 2, u"abc", u"ab", u"cd"),
              u"-9007199254740992 -7 2147483647 \u00c9x % ab|   ab|cd   |");
    EXPECT_EQ(run(u"%hs(%.*S) '%.*S' != '%.*S' %i", "qknrlook", 3, u"ABC", 4, u"WARN", 5,
                  u"ERROR", 4),
              u"qknrlook(ABC) 'WARN' != 'ERROR' 4");

    // Too small: as much as fits, a NUL, and a failure.
    EXPECT_NE(format(messages(), u"%lli", 0, buffer, 5, &length, 123456789LL), 0u);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::u16string(buffer), u"1234");
}

TEST_F(ServicesTest, PrintLineIsLogged) {
    auto print = word<F::PrintLine>(messages(), lix::MessageServicesWord::PrintLine);
    EXPECT_EQ(print(messages(), 4, u"%s failed for %.*S in %hs", 0, u"qkNameValueGet", 4,
                    u"NAME.X", "qknrtget"),
              0u);
    ASSERT_EQ(log.size(), 1u);
    const IssuedMessage& line = log.all()[0];
    EXPECT_EQ(line.kind, IssuedMessage::Kind::Line);
    EXPECT_EQ(line.severity, 4);
    EXPECT_EQ(line.text, "qkNameValueGet failed for NAME in qknrtget");
}

TEST_F(ServicesTest, IssueReadsTheInsertsOfEachCode) {
    auto issue = word<F::Issue>(messages(), lix::MessageServicesWord::Issue);
    EXPECT_EQ(issue(messages(), 3, 0x8c7fe818u, 12.5, 0xFFFFFFFEull, u"MT32", 2147483648ull,
                    2147483648ull),
              0u);
    EXPECT_EQ(issue(messages(), 4, 0x8c7fe8c8u, 4LL, u"12a!!", 25LL,
                    u"OSENV.KRO_RNG_ERROR_LIMIT", -9007199254740992LL, 9007199254740992LL),
              0u);
    EXPECT_EQ(issue(messages(), 2, 0x8c7fe82au, "Mersenne twister", ~0ull, ~0ull, 5ull, 5ull), 0u);
    EXPECT_EQ(issue(messages(), 4, 0x803FC26Au), 0u);

    ASSERT_EQ(log.size(), 4u);
    const auto& all = log.all();
    EXPECT_EQ(all[0].kind, IssuedMessage::Kind::Coded);
    EXPECT_EQ(all[0].number, 0x8c7fe818);
    EXPECT_EQ(all[0].severity, 3);
    EXPECT_EQ(all[0].inserts,
              (std::vector<Insert>{12.5, std::int64_t{0xFFFFFFFE}, std::string("MT32"),
                                   std::int64_t{2147483648}, std::int64_t{2147483648}}));
    EXPECT_NE(all[0].text.find("12.5"), std::string::npos) << all[0].text;
    EXPECT_NE(all[0].text.find("4294967294"), std::string::npos) << all[0].text;
    EXPECT_NE(all[0].text.find("0x80000000"), std::string::npos) << all[0].text;

    // Texts with a length are taken at that length; the lengths are no inserts.
    EXPECT_EQ(all[1].inserts,
              (std::vector<Insert>{std::string("12a!"), std::string("OSENV.KRO_RNG_ERROR_LIMIT"),
                                   std::int64_t{-9007199254740992}, std::int64_t{9007199254740992}}));
    EXPECT_NE(all[1].text.find("'12a!'"), std::string::npos) << all[1].text;
    EXPECT_NE(all[1].text.find("-9007199254740992"), std::string::npos) << all[1].text;

    // 64-bit seeds are shown unsigned.
    EXPECT_NE(all[2].text.find("18446744073709551615"), std::string::npos) << all[2].text;
    EXPECT_NE(all[2].text.find("Mersenne twister"), std::string::npos) << all[2].text;

    // A code outside the catalog: no inserts, a generic text.
    EXPECT_TRUE(all[3].inserts.empty());
    EXPECT_EQ(all[3].text, "status 0x803fc26a");
}

TEST_F(ServicesTest, IssueStatusIsReturnedAndTheCallStillLogged) {
    services.setIssueStatus(0x803FC100);
    auto issue = word<F::Issue>(messages(), lix::MessageServicesWord::Issue);
    EXPECT_EQ(issue(messages(), 2, 0x8c7fe8cau, 24LL, u"OSENV.KRO_RNG_NOTE_LIMIT"), 0x803FC100u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.all()[0].inserts, std::vector<Insert>{std::string("OSENV.KRO_RNG_NOTE_LIMIT")});
}

TEST_F(ServicesTest, MessageServicesCanBeAbsent) {
    EXPECT_NE(record[W::MessageServices], nullptr);
    services.setMessageServicesPresent(false);
    EXPECT_EQ(record[W::MessageServices], nullptr);
    services.setMessageServicesPresent(true);
    EXPECT_NE(record[W::MessageServices], nullptr);
}

// ------------------------------------------------------------------- queries

TEST_F(ServicesTest, ClockReadingIsTheDifferenceOfTwoDoubles) {
    const auto reading = [&] {
        double pair[2] = {0, 0};
        EXPECT_EQ(query(lix::HostQuery::ClockCode, pair, lix::HostQuery::ClockSelector), 0);
        return pair[0] - pair[1];
    };
    const double r0 = reading();
    double r1 = reading();
    for (int i = 0; i < 1000000 && r1 == r0; ++i) r1 = reading();
    EXPECT_GT(r1, r0);
    EXPECT_LT(r1 - r0, 0.01);  // a fine clock moves in far less than that

    double next = 100.0;
    services.setClock([&] { return next += 0.25; });
    EXPECT_EQ(reading(), 100.25);
    EXPECT_EQ(reading(), 100.5);
}

TEST_F(ServicesTest, ProcessorFeatureBitFollowsTheOverride) {
    const auto hardwareBit = [&] {
        std::uint8_t info[lix::HostQuery::ProcessorBufferBytes];
        EXPECT_EQ(query(lix::HostQuery::ProcessorCode, info, lix::HostQuery::ProcessorSelector), 0);
        const std::uint8_t* block = nullptr;
        std::memcpy(&block, info + sizeof info - 8, sizeof block);
        EXPECT_NE(block, nullptr);
        std::uint32_t first = 1, features = 0;
        std::memcpy(&first, block, 4);
        std::memcpy(&features, block + lix::ProcessorFeatureWordOffset, 4);
        EXPECT_EQ(first, 0u);
        return (features & lix::ProcessorFeatureHardwareRandom) != 0;
    };
    services.setHardwareRandom(true);
    EXPECT_TRUE(hardwareBit());
    services.setHardwareRandom(false);
    EXPECT_FALSE(hardwareBit());
}

TEST_F(ServicesTest, ProcessAndTaskWords) {
    services.setProcessWord(0x1234567890ull);
    std::uint64_t info[lix::HostQuery::ProcessBufferBytes / 8];
    EXPECT_EQ(query(lix::HostQuery::ProcessCode, info, lix::HostQuery::ProcessSelector), 0);
    EXPECT_EQ(info[5], 0x1234567890ull);
    EXPECT_EQ(info[6], 0x1234567890ull);

    services.setTaskWord(77);
    void** task = word<F::CurrentTask>(record, W::CurrentTask)(record);
    std::uint64_t taskWord = 0;
    std::memcpy(&taskWord, &task[lix::CurrentTaskWord], 8);
    EXPECT_EQ(taskWord, 77u);
}

TEST_F(ServicesTest, UnknownQueryFillsNothing) {
    std::uint8_t buffer[16];
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_NE(query(16, buffer, 0x10400000), 0);
    EXPECT_NE(query(8, buffer, lix::HostQuery::ClockSelector), 0);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0xAB);
}

// The query has no record argument: it answers from the Services current on
// the calling thread, which a host makes current around each call.
std::uint64_t processWordOf(hostsim::Services& s) {
    s.makeCurrent();
    std::uint64_t info[25] = {};
    word<F::Query>(s.record(), W::Query)(lix::HostQuery::ProcessCode, info, lix::HostQuery::ProcessSelector);
    return info[5];
}

TEST(Services, TwoHostsAnswerQueriesFromTheirOwnState) {
    hostsim::MessageLog log;
    hostsim::Services a(log), b(log);
    a.setProcessWord(1);
    b.setProcessWord(2);
    EXPECT_EQ(processWordOf(a), 1u);
    EXPECT_EQ(processWordOf(b), 2u);
    EXPECT_EQ(processWordOf(a), 1u);
}

TEST(Services, ThousandsOfHostsLiveAtOnce) {
    hostsim::MessageLog log;
    std::vector<std::unique_ptr<hostsim::Services>> all;
    for (std::uint64_t i = 0; i < 2000; ++i) {
        all.push_back(std::make_unique<hostsim::Services>(log));
        all.back()->setProcessWord(i + 100);
    }
    for (std::uint64_t i = 0; i < all.size(); i += 97) EXPECT_EQ(processWordOf(*all[i]), i + 100);
}

TEST(Services, QueryOnAThreadWithoutCurrentServicesAnswersNothing) {
    hostsim::MessageLog log;
    hostsim::Services s(log);
    std::int64_t status = 0;
    std::uint64_t info[25] = {};
    std::thread([&] {
        status = word<F::Query>(s.record(), W::Query)(lix::HostQuery::ProcessCode, info,
                                                       lix::HostQuery::ProcessSelector);
    }).join();
    EXPECT_NE(status, 0);
    EXPECT_EQ(info[5], 0u);
}

// ---------------------------------------------------- transcode, upper case

TEST_F(ServicesTest, TranscodeWidensEightBitText) {
    auto* transcodeRecord = static_cast<void**>(record[W::Transcode]);
    auto* service = static_cast<void**>(transcodeRecord[lix::TranscodeRecordWord]);
    auto transcode = word<F::Transcode>(service, lix::TranscodeServiceWord);

    char16_t buffer[8];
    std::int64_t out = -1;
    EXPECT_EQ(transcode(service, "mt\xe9" "64", 5, buffer, sizeof buffer, &out, 0), 0u);
    EXPECT_EQ(out, 10);
    EXPECT_EQ(std::u16string(buffer, 5), u"mt\u00e964");

    out = -1;
    EXPECT_NE(transcode(service, "THREEFRY", 8, buffer, 15, &out, 0), 0u);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(transcode(service, "THREEFRY", 8, buffer, 16, &out, 0), 0u);
    EXPECT_EQ(out, 16);
}

TEST_F(ServicesTest, UppercaseMapsOneUnit) {
    auto* caseServices = static_cast<void**>(record[W::CaseServices]);
    auto upper = word<F::Uppercase>(caseServices, lix::CaseServicesWord::Uppercase);
    const std::pair<char16_t, char16_t> cases[] = {
        {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'}, {u'5', u'5'}, {u'_', u'_'},
        {u'\u00e9', u'\u00c9'}, {u'\u00ff', u'\u0178'}, {u'\u00df', u'\u00df'},
        {u'\u00b5', u'\u039c'}, {u'\u0101', u'\u0100'}, {u'\u03c9', u'\u03a9'},
        {u'\u0436', u'\u0416'}, {u'\u00d7', u'\u00d7'}, {u'\u00f7', u'\u00f7'},
    };
    for (const auto& [unit, expected] : cases)
        EXPECT_EQ(upper(caseServices, unit, 1), expected) << static_cast<int>(unit);

    EXPECT_EQ(caseServices[lix::CaseServicesWord::EncodingObjectCache], nullptr);
    void* second = &second;
    EXPECT_EQ(word<F::MakeEncodingObject>(caseServices, lix::CaseServicesWord::MakeEncodingObject)(
                  caseServices, u"ZEL", 3, &second),
              nullptr);
}

}  // namespace
