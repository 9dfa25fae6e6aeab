// UTF-8 text as the substitute host's multibyte sessions see it: a sequence of
// characters, each a well-formed UTF-8 sequence or, for a byte that begins
// none, that one byte on its own. Nothing at or beyond a text's length is read.
#pragma once

#include <cstdint>
#include <string>

namespace hostsim::utf8 {

// A byte that begins no well-formed sequence stands for itself as the code
// EscapeBase + byte (a surrogate, so never the code of a decoded character).
inline constexpr char32_t EscapeBase = 0xDC00;
inline bool isEscape(char32_t code) { return code >= EscapeBase + 0x80 && code <= EscapeBase + 0xFF; }

struct Character {
    char32_t code;
    int width;  // bytes, 1 to 4
};

// The character that begins at `offset` (0 <= offset < length).
Character decode(const std::uint8_t* text, std::int64_t length, std::int64_t offset);

// The offset of the character that ends at `end`, a character boundary
// greater than 0 (the decoding from the text's start always agrees).
std::int64_t previousStart(const std::uint8_t* text, std::int64_t length, std::int64_t end);

// The number of characters of a text.
std::int64_t count(const std::uint8_t* text, std::int64_t length);

// The bytes of one character (an escape gives back its byte).
std::string encode(char32_t code);

}  // namespace hostsim::utf8
