// Conversions between the host's UTF-16 texts and the UTF-8 the substitute
// host shows to people, plus the 8-bit (ISO-8859-1) widening.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostsim {

// UTF-8 to UTF-16. A byte that does not start a well-formed sequence is taken
// as an ISO-8859-1 character, so any byte string converts.
std::u16string utf8ToUtf16(std::string_view utf8);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// Each byte as the UTF-16 unit of the same value.
std::u16string widenLatin1(std::string_view bytes);

// Units before the terminating NUL.
std::size_t wideLength(const char16_t* text);

// A name given with a length, where a length of 0 or less means that the
// text runs to its terminating NUL. A null text is empty.
std::u16string_view wideText(const char16_t* text, std::int64_t length);

}  // namespace hostsim
