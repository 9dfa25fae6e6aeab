// The EncodingObject of the substitute host's UTF-8 sessions. Characters are
// those of hostsim/utf8.h (a byte that begins no well-formed sequence is a
// character of its own); their codes are Unicode scalar values, and escape
// codes for such bytes. Character classes and case come from ICU, so this is
// built only with LIX_WITH_ICU.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace hostsim {

// Most bytes one UTF-8 character takes: the object's field at byte 40.
inline constexpr std::int32_t Utf8MaxCharacterBytes = 4;

// Fills `object` with the UTF-8 services; `kind` goes to its field at byte 32.
void makeUtf8EncodingObject(lix::EncodingObject& object, std::int32_t kind);

// The host's class bits of one character: those of the CharClassTable (0x01
// upper, 0x02 lower, 0x04 digit, 0x08 space, 0x10 punctuation, 0x20 printing
// blank, 0x40 control, 0x80 hexadecimal digit) and 0x100 letter, 0x200
// graphic. The class tests accept a character when it has a bit of the code.
std::uint32_t utf8ClassBits(char32_t code);

}  // namespace hostsim
