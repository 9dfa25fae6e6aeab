#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rng/stream_messages.h"
#include "rng_support.h"

namespace {

using namespace lix::rng;
using hostsim::SettingValue;
using rngtest::Host;

std::uint32_t warning() {
    return IssueStreamMessage(StreamMessage::SeedIgnored, 5.0, u"MT64");
}
std::uint32_t error() {
    return IssueStreamMessage(StreamMessage::KeyTooLarge, std::uint64_t{1500}, std::uint64_t{1023},
                              u"PCG32I");
}
std::uint32_t information() { return IssueStreamMessage(StreamMessage::MethodSetUp, "64-bit XORSHIFT64*"); }

// Severity of each coded message in the log.
std::vector<std::pair<std::int64_t, std::int64_t>> shown(const Host& host) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& m : host.coded()) out.emplace_back(m.number, m.severity);
    return out;
}

TEST(StreamMessages, DefaultsShowOnlyErrors) {
    Host host;
    EXPECT_EQ(warning(), 0u);
    EXPECT_EQ(information(), 0u);
    EXPECT_TRUE(host.coded().empty());
    EXPECT_FALSE(host.services.get("OSENV.KRO_RNG_ERROR_LIMIT").has_value());  // no limit consumed
    EXPECT_FALSE(host.services.get("OSENV.KRO_RNG_NOTE_LIMIT").has_value());
    EXPECT_EQ(error(), 0u);
    ASSERT_EQ(shown(host), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0x8C7FE81C, 4}}));
    EXPECT_EQ(host.coded()[0].inserts,
              (std::vector<hostsim::Insert>{std::int64_t{1500}, std::int64_t{1023}, std::string("PCG32I")}));
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_ERROR_LIMIT"), SettingValue(std::int64_t{100}));
}

TEST(StreamMessages, AllShowsInformationAsNotes) {
    Host host;
    host.services.setText("OSENV.KRO_RNG_MESSAGES", "all");
    information();
    information();
    warning();
    EXPECT_EQ(shown(host), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                               {0x8C7FE851, 2}, {0x8C7FE851, 2}, {0x8C7FE817, 3}}));
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_NOTE_LIMIT"), SettingValue(std::int64_t{99}));
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_ERROR_LIMIT"), SettingValue(std::int64_t{100}));
}

TEST(StreamMessages, NoneShowsNothing) {
    Host host;
    host.services.setText("OSENV.KRO_RNG_MESSAGES", "NONE");
    error();
    information();
    EXPECT_TRUE(host.coded().empty());
}

TEST(StreamMessages, SeverityRaisesInformation) {
    Host host;
    host.services.setText("OSENV.KRO_RNG_SEVERITY", "ERROR");
    information();
    EXPECT_EQ(shown(host), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0x8C7FE851, 4}}));
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_ERROR_LIMIT"), SettingValue(std::int64_t{100}));
    EXPECT_FALSE(host.services.get("OSENV.KRO_RNG_NOTE_LIMIT").has_value());
}

TEST(StreamMessages, ErrorLimitRunsOut) {
    Host host;
    host.services.setText("OSENV.KRO_RNG_MESSAGES", "WARN");
    host.services.setInteger("OSENV.KRO_RNG_ERROR_LIMIT", 2);
    warning();
    error();
    warning();
    error();
    EXPECT_EQ(shown(host), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                               {0x8C7FE817, 3}, {0x8C7FE8CA, 2}, {0x8C7FE81C, 4}}));
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_ERROR_LIMIT"), SettingValue(std::int64_t{-1}));
}

TEST(StreamMessages, UnknownKeywordFallsBackToDefault) {
    Host host;
    host.services.setText("OSENV.KRO_RNG_MESSAGES", "LOUD");
    warning();  // the default threshold (errors) applies
    EXPECT_EQ(shown(host), (std::vector<std::pair<std::int64_t, std::int64_t>>{{0x8C7FE8C9, 4}}));
    EXPECT_EQ(host.services.get("OSENV.KRO_RNG_MESSAGES"), SettingValue(std::u16string()));
}

TEST(StreamMessages, FailingIssueIsReported) {
    Host host;
    host.services.setIssueStatus(0x80007777);
    EXPECT_EQ(error(), 0x80007777u);
    EXPECT_EQ(shown(host), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                               {0x8C7FE81C, 4}, {0x80007777, 4}}));
}

TEST(StreamMessages, WithoutMessageServicesNothingHappens) {
    Host host;
    host.services.setMessageServicesPresent(false);
    EXPECT_EQ(error(), 0u);
    EXPECT_FALSE(host.services.get("OSENV.KRO_RNG_ERROR_LIMIT").has_value());
    {
        const hostsim::Binding noHost(nullptr, hostsim::linkedModule());
        EXPECT_EQ(error(), 0u);
    }
}

}  // namespace
