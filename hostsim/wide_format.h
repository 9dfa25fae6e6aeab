// The printf of the host's message services: a UTF-16 format and C values.
//
// Conversions follow C, with flags (-, +, blank, #, 0), width and precision
// (digits or *), and the length letters hh, h, l, ll, j, z, t, L. Texts:
//   %hs          8-bit text (each byte widened to the unit of the same value)
//   %s %S %ls    UTF-16 text; a precision limits the units taken
//   %c %lc       one UTF-16 unit passed as an int; %hc one 8-bit character
// %n writes nothing (its pointer is skipped). An unknown conversion is copied
// as written.
#pragma once

#include <cstdarg>
#include <string>

namespace hostsim {

std::u16string formatWide(const char16_t* format, std::va_list args);

}  // namespace hostsim
