#include "hostsim/utf8.h"

namespace hostsim::utf8 {
namespace {

bool inRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// The width of the well-formed sequence at offset, or 0 (Unicode's table of
// well-formed byte sequences: no overlong forms, surrogates or codes above U+10FFFF).
int wellFormedWidth(const std::uint8_t* text, std::int64_t length, std::int64_t offset) {
    const std::uint8_t* p = text + offset;
    const std::int64_t left = length - offset;
    const std::uint8_t b0 = p[0];
    if (b0 < 0x80) return 1;
    int width;
    std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
    if (inRange(b0, 0xC2, 0xDF)) {
        width = 2;
    } else if (inRange(b0, 0xE0, 0xEF)) {
        width = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (inRange(b0, 0xF0, 0xF4)) {
        width = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (left < width) return 0;
    if (!inRange(p[1], low, high)) return 0;
    for (int k = 2; k < width; ++k)
        if (!inRange(p[k], 0x80, 0xBF)) return 0;
    return width;
}

}  // namespace

Character decode(const std::uint8_t* text, std::int64_t length, std::int64_t offset) {
    const std::uint8_t* p = text + offset;
    switch (wellFormedWidth(text, length, offset)) {
    case 1: return {p[0], 1};
    case 2: return {(char32_t{p[0]} & 0x1F) << 6 | (p[1] & 0x3F), 2};
    case 3: return {(char32_t{p[0]} & 0x0F) << 12 | (char32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F), 3};
    case 4:
        return {(char32_t{p[0]} & 0x07) << 18 | (char32_t{p[1]} & 0x3F) << 12 |
                    (char32_t{p[2]} & 0x3F) << 6 | (p[3] & 0x3F),
                4};
    default: return {EscapeBase + p[0], 1};
    }
}

std::int64_t previousStart(const std::uint8_t* text, std::int64_t length, std::int64_t end) {
    // A lead byte never lies inside a well-formed sequence, so the one
    // sequence that ends exactly at `end` is the character there; without
    // one, the byte before `end` stands alone.
    const std::uint8_t last = text[end - 1];
    if (last < 0x80 || last >= 0xC0) return end - 1;
    for (int width = 2; width <= 4 && end - width >= 0; ++width) {
        const std::int64_t start = end - width;
        if (text[start] < 0xC0) continue;
        return wellFormedWidth(text, length, start) == width ? start : end - 1;
    }
    return end - 1;
}

std::int64_t count(const std::uint8_t* text, std::int64_t length) {
    std::int64_t n = 0;
    for (std::int64_t offset = 0; offset < length; ++n) {
        // ASCII runs are the common case.
        if (text[offset] < 0x80) {
            ++offset;
            continue;
        }
        offset += decode(text, length, offset).width;
    }
    return n;
}

std::string encode(char32_t code) {
    std::string out;
    if (isEscape(code)) {
        out.push_back(static_cast<char>(code - EscapeBase));
    } else if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return out;
}

}  // namespace hostsim::utf8
