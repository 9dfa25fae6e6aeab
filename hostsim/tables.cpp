/*
 * Builds three 256-entry ISO-8859-1 tables at compile time and hands each out by reference: a map
 * to upper case, a map to lower case, and a table of lix::CharClass bits. The two case maps are
 * inverses over the letters that have a partner and leave every other byte as it is. The class
 * table gives each byte every bit that applies to it. The static asserts check the edge bytes when
 * the file is compiled.
 */
#include "hostsim/tables.h"

#include "host/records.h"

namespace hostsim::latin1 {
namespace {

// 0xD7 sits inside the upper-letter block but is left out here; the class table marks it as
// punctuation.
constexpr bool isUpperLetter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
constexpr bool isLowerLetter(int c) {
    // Every byte from 0xDF up is lower case except 0xF7, so 0xDF and 0xFF count as lower even
    // though the case maps leave them alone.
    return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7);
}
constexpr bool isAsciiPunctuation(int c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Lower-case letters with an upper-case partner sit 0x20 above it; 0xDF and
// 0xFF have none in this code page.
constexpr ByteTable makeUppercase() {
    ByteTable t{};
    for (int c = 0; c < 256; ++c) {
        // For example, 0xE9 maps to 0xE9 - 0x20 = 0xC9, while 0xF7, 0xDF and 0xFF map to
        // themselves.
        const bool mapped = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
        t[c] = static_cast<std::uint8_t>(mapped ? c - 0x20 : c);
    }
    return t;
}

constexpr ByteTable makeLowercase() {
    ByteTable t{};
    for (int c = 0; c < 256; ++c) {
        // Exact inverse of the upper map over the mapped letters: 0xC9 goes back to 0xE9, and 0xD7
        // stays put.
        const bool mapped = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        t[c] = static_cast<std::uint8_t>(mapped ? c + 0x20 : c);
    }
    return t;
}

constexpr ByteTable makeCharClass() {
    using namespace lix::CharClass;
    ByteTable t{};
    for (int c = 0; c < 256; ++c) {
        // Bits add up: 'A' gets Upper and HexDigit, 0x20 gets Blank and PrintingBlank, and 0xA0
        // gets only PrintingBlank.
        std::uint8_t bits = 0;
        if (isUpperLetter(c)) bits |= Upper;
        if (isLowerLetter(c)) bits |= Lower;
        if (c >= '0' && c <= '9') bits |= Digit;
        if ((c >= 0x09 && c <= 0x0D) || c == 0x20) bits |= Blank;
        if (isAsciiPunctuation(c) || (c >= 0xA1 && c <= 0xBF) || c == 0xD7 || c == 0xF7)
            bits |= Punctuation;
        if (c == 0x20 || c == 0xA0) bits |= PrintingBlank;
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) bits |= Control;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            bits |= HexDigit;
        t[c] = bits;
    }
    return t;
}

constexpr ByteTable uppercase = makeUppercase();
constexpr ByteTable lowercase = makeLowercase();
constexpr ByteTable charClass = makeCharClass();

// These assertions fail the build if an edit to the ranges above moves one of these edge bytes.
static_assert(uppercase['a'] == 'A' && uppercase[0xE9] == 0xC9 && uppercase[0xF7] == 0xF7);
static_assert(uppercase[0xFF] == 0xFF && uppercase[0xDF] == 0xDF);
static_assert(lowercase[0xC9] == 0xE9 && lowercase[0xD7] == 0xD7);

}  // namespace

// The tables have static storage, so the returned references stay valid for the whole program.
const ByteTable& uppercaseMap() { return uppercase; }
const ByteTable& lowercaseMap() { return lowercase; }
const ByteTable& charClassTable() { return charClass; }

}  // namespace hostsim::latin1
