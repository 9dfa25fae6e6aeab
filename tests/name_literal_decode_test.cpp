#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "strings/compare/edit_arguments.h"

namespace {

std::array<std::uint8_t, 256> asciiUpper() {
    std::array<std::uint8_t, 256> map{};
    for (int c = 0; c < 256; ++c) map[c] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return map;
}

// Decoded name, or "<none>" when the text is left alone.
std::string decode(const std::string& text) {
    static const auto upper = asciiUpper();
    std::uint8_t buffer[lix::NameBufferBytes + 8];
    std::fill(std::begin(buffer), std::end(buffer), std::uint8_t{'#'});
    const std::int32_t n = lix::DecodeNameLiteral(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                  static_cast<std::int32_t>(text.size()), buffer,
                                                  upper.data());
    EXPECT_EQ(buffer[lix::NameBufferBytes], '#') << "wrote past the 32-byte buffer";
    if (n < 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

TEST(DecodeNameLiteral, Cases) {
    struct Case { std::string text; std::string expected; };
    const Case cases[] = {
        {"'a b'n", "a b"},
        {"'it''s'N", "it's"},
        {"\"say \"\"hi\"\"\"n", "say \"hi\""},
        {"\"it's\"n", "it's"},        // the other quote is an ordinary byte
        {"''n", ""},
        {"'a b'n   ", "a b"},         // trailing blanks are not part of the text
        {"'abc'", "<none>"},          // no N
        {"'abc'nx", "<none>"},        // bytes after the N
        {"'abc'x", "<none>"},
        {"abc", "<none>"},
        {"'n", "<none>"},
        {"'ab", "<none>"},            // no closing quote
        {"'ab''n", "<none>"},         // the last quote is doubled, so unclosed
        {"   ", "<none>"},
        {"", "<none>"},
        {"'" + std::string(32, 'x') + "'n", std::string(32, 'x')},
        {"'" + std::string(33, 'x') + "'n", "<none>"},  // longer names are not decoded
        {"'" + std::string(31, 'x') + "'''n", std::string(31, 'x') + "'"},
        {"'" + std::string(32, 'x') + "'''n", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.text), c.expected) << c.text;
}

}  // namespace
