// The substitute host's UTF-8 sessions without ICU: the UTF-8 reader, the
// session-encoding record and the multibyte position and character-kind services.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/binding.h"
#include "hostsim/substitute_host.h"
#include "hostsim/utf8.h"

namespace {

using hostsim::Host;
namespace utf8 = hostsim::utf8;

const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::int64_t size(const std::string& s) { return static_cast<std::int64_t>(s.size()); }

template <typename Fn>
Fn service(Host& host, lix::HostCallId id) {
    auto** modules = static_cast<void***>(host.vector()[lix::HostVectorWord::HostCallTable]);
    return reinterpret_cast<Fn>(modules[id.module][id.entry]);
}

hostsim::HostConfig utf8Config(std::optional<std::int32_t> kind = std::nullopt) {
    hostsim::HostConfig config;
    config.encoding = hostsim::Encoding::Utf8;
    config.encodingKind = kind;
    return config;
}

// ------------------------------------------------------------ UTF-8 reader

// Each text as the characters the reader sees in it.
TEST(Utf8Reader, CharactersOfWellFormedAndIllFormedText) {
    const char32_t E = utf8::EscapeBase;
    struct Case {
        std::string text;
        std::vector<utf8::Character> characters;
    };
    const Case cases[] = {
        {"a\x7F", {{'a', 1}, {0x7F, 1}}},
        {"\xC3\xA9", {{0xE9, 2}}},
        {"\xE2\x82\xAC", {{0x20AC, 3}}},
        {"\xF0\x9F\x98\x80", {{0x1F600, 4}}},
        {"\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
        {"\xC2\x80", {{0x80, 2}}},
        // Overlong forms, surrogates and codes above U+10FFFF are byte by byte.
        {"\xC0\x80", {{E + 0xC0, 1}, {E + 0x80, 1}}},
        {"\xC1\xBF", {{E + 0xC1, 1}, {E + 0xBF, 1}}},
        {"\xE0\x80\x80", {{E + 0xE0, 1}, {E + 0x80, 1}, {E + 0x80, 1}}},
        {"\xED\xA0\x80", {{E + 0xED, 1}, {E + 0xA0, 1}, {E + 0x80, 1}}},
        {"\xF0\x8F\xBF\xBF", {{E + 0xF0, 1}, {E + 0x8F, 1}, {E + 0xBF, 1}, {E + 0xBF, 1}}},
        {"\xF4\x90\x80\x80", {{E + 0xF4, 1}, {E + 0x90, 1}, {E + 0x80, 1}, {E + 0x80, 1}}},
        {"\xF5\x80", {{E + 0xF5, 1}, {E + 0x80, 1}}},
        {"\xFF", {{E + 0xFF, 1}}},
        // Stray continuation bytes, and sequences cut short by the text's end
        // or by another byte.
        {"\x80\xBF", {{E + 0x80, 1}, {E + 0xBF, 1}}},
        {"a\xC3", {{'a', 1}, {E + 0xC3, 1}}},
        {"\xE2\x82", {{E + 0xE2, 1}, {E + 0x82, 1}}},
        {"\xE2\x82" "a", {{E + 0xE2, 1}, {E + 0x82, 1}, {'a', 1}}},
        {"\xC3\xA9\xA9", {{0xE9, 2}, {E + 0xA9, 1}}},
        {"\xF0\xE2\x82\xAC", {{E + 0xF0, 1}, {0x20AC, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<utf8::Character> seen;
        for (std::int64_t offset = 0; offset < size(c.text);) {
            seen.push_back(utf8::decode(bytes(c.text), size(c.text), offset));
            offset += seen.back().width;
        }
        ASSERT_EQ(seen.size(), c.characters.size()) << c.text;
        for (std::size_t k = 0; k < seen.size(); ++k) {
            EXPECT_EQ(seen[k].code, c.characters[k].code) << c.text << " #" << k;
            EXPECT_EQ(seen[k].width, c.characters[k].width) << c.text << " #" << k;
        }
        EXPECT_EQ(utf8::count(bytes(c.text), size(c.text)), static_cast<std::int64_t>(seen.size()));
    }
}

// Reading backward from any boundary finds exactly the boundaries of the
// forward reading, over arbitrary bytes. Each text is a copy of exactly its
// length, so a read past either end shows under the sanitizers.
TEST(Utf8Reader, BackwardReadingAgreesWithForward) {
    std::mt19937 random(20240611);
    const std::uint8_t alphabet[] = {'a', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF,
                                     0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    for (int round = 0; round < 4000; ++round) {
        const std::size_t n = 1 + random() % 12;
        std::vector<std::uint8_t> text(n);
        for (std::uint8_t& b : text) b = alphabet[random() % sizeof alphabet];
        const auto length = static_cast<std::int64_t>(n);
        std::vector<std::int64_t> starts;
        for (std::int64_t offset = 0; offset < length; offset += utf8::decode(text.data(), length, offset).width)
            starts.push_back(offset);
        std::vector<std::int64_t> backward;
        for (std::int64_t end = length; end > 0; end = utf8::previousStart(text.data(), length, end))
            backward.insert(backward.begin(), utf8::previousStart(text.data(), length, end));
        EXPECT_EQ(backward, starts) << "round " << round;
    }
}

TEST(Utf8Reader, EncodeIsTheInverseOfDecode) {
    const char32_t codes[] = {'A', 0xE9, 0x7FF, 0x800, 0xFFFD, 0x10000, 0x10FFFF,
                              utf8::EscapeBase + 0x80, utf8::EscapeBase + 0xFF};
    for (char32_t code : codes) {
        const std::string text = utf8::encode(code);
        const utf8::Character c = utf8::decode(bytes(text), size(text), 0);
        EXPECT_EQ(c.code, code);
        EXPECT_EQ(c.width, size(text));
    }
}

// ------------------------------------------------------- session and calls

TEST(Utf8Session, TheSessionEncodingRecordSaysMultibyte) {
    struct Case {
        std::optional<std::int32_t> option;
        std::int32_t kind;
    };
    for (const Case& c : {Case{std::nullopt, lix::SessionKindHostPositions}, Case{7, 7}}) {
        Host host(utf8Config(c.option));
        const auto* record =
            static_cast<lix::SessionEncodingRecord*>(host.vector()[lix::HostVectorWord::SessionEncoding]);
        EXPECT_EQ(record->info->multibyte, 1);
        EXPECT_EQ(record->info->kind, c.kind);
    }
}

#if !LIX_WITH_ICU
TEST(Utf8Session, WithoutIcuTheModuleCannotBeAttached) {
    Host host(utf8Config());
    const hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    ASSERT_TRUE(module.ok()) << module.error;
    const hostsim::Binding bound(host, module);
    EXPECT_FALSE(bound.ok());
    EXPECT_NE(bound.error().find("UTF-8 not supported"), std::string::npos) << bound.error();
}
#endif

// Encoded text (mode bit 0x200) is read in UTF-8 characters; other text byte by byte.
TEST(Utf8Session, MultibytePositionCountsCharacters) {
    Host host(utf8Config());
    auto position = service<lix::HostCallFn::MultibytePosition>(host, lix::HostCall::MultibytePosition);
    const std::string text = "\xC3\xA9\xE2\x82\xAC" "a1\xC3\xA9";  // é € a 1 é
    struct Case {
        std::int64_t start, mode, expected;
    };
    const Case cases[] = {
        {1, 780, 3},   // first name-start character: a
        {1, 781, 3},   // first name character
        {4, 781, 4},   // from the 1: the 1
        {4, 780, 0},   // no name-start character from the 1 on
        {1, 524, 1},   // first non-name-start character: é
        {3, 525, 5},   // first non-name character from the a: the last é
        {-5, 781, 4},  // backward from the last é: the 1
        {-2, 781, 0},  // backward from the €: none
        {-99, 781, 4}, // beyond the start: backward from the end
        {0, 781, 0},   // start 0: nothing
        {5, 525, 5},
        {6, 525, 0},   // beyond the five characters
        // The same bytes not in the session encoding: nine one-byte characters.
        {1, 269, 6},
        {1, 12, 1},
        {-9, 13, 9},
        {9, 13, 9},
        {10, 13, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(position(bytes(text), size(text), c.start, c.mode), c.expected)
            << "start " << c.start << " mode " << c.mode;
    EXPECT_EQ(position(bytes(text), 0, 1, 781), 0);
    EXPECT_EQ(position(nullptr, 3, 1, 781), 0);
}

TEST(Utf8Session, CharacterKindOfEachByte) {
    Host host(utf8Config());
    auto kind = service<lix::HostCallFn::MultibyteCharKind>(host, lix::HostCall::MultibyteCharKind);
    // a é € stray-continuation cut-short-lead z
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\x80\xE2z";
    const std::int16_t expected[] = {1, 2, 3, 2, 3, 3, 4, 4, 1};
    lix::MultibyteScanState state{static_cast<std::int32_t>(text.size()),
                                  static_cast<std::int32_t>(text.size()), bytes(text), 0, 0, {}, 0, {}, nullptr};
    for (std::int64_t i = 0; i < size(text); ++i) {
        EXPECT_EQ(kind(&state, i), expected[i]) << i;
        EXPECT_EQ(state.cachedPosition, i);
        EXPECT_EQ(state.cachedKind, expected[i]);
    }
    EXPECT_EQ(kind(&state, -1), 0);
    EXPECT_EQ(kind(&state, size(text)), 0);
    state.length = 0;
    EXPECT_EQ(kind(&state, 0), 0);
}

}  // namespace
