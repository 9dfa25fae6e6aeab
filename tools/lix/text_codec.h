// Texts between the terminal, the session and lix's output: the terminal's
// character set, UTF-8 checks and the Latin-1 conversions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hostsim/substitute_host.h"

namespace lixtool {

// The character set the terminal (and so the command line, the human output
// and, unless --input-encoding says otherwise, -f files) uses. Taken from
// LC_ALL, LC_CTYPE or LANG, the first one set: a codeset ISO-8859-1,
// ISO-8859-15 or CP1252 is Latin-1, anything else (UTF-8, or no locale at
// all) UTF-8. On Windows the process code page decides.
enum class Charset { Latin1, Utf8 };
Charset terminalCharset();
Charset charsetOf(hostsim::Encoding session);

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the
// byte there begins none (overlong forms, surrogates and values above
// U+10FFFF are not well-formed); the character goes to `c`.
std::size_t utf8Sequence(std::string_view text, std::size_t i, std::uint32_t& c);
bool wellFormedUtf8(std::string_view text);
void appendUtf8(std::string& out, std::uint32_t c);

// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view text);
// UTF-8 text as Latin-1. A character above U+00FF makes it fail, with that
// character (as UTF-8) in `offending`. A byte that begins no well-formed
// sequence is taken as the Latin-1 byte it is, so raw bytes pass unchanged.
std::optional<std::string> utf8ToLatin1(std::string_view text, std::string& offending);
// UTF-8 text as Latin-1 for display: characters above U+00FF become '?'.
std::string utf8ToLatin1Lossy(std::string_view text);

// A text from the terminal (command line, -f file) as the session reads
// texts; nullopt when a character has no place in the session's encoding.
std::optional<std::string> terminalToSession(std::string_view text, Charset terminal, Charset session,
                                             std::string& error);
// A text of the session, or of another charset, converted for the terminal
// without checks (message texts).
std::string forTerminal(std::string_view text, Charset from, Charset terminal);

// A character value as the human output shows it: 'text' (quotes doubled)
// when every character is printable in its charset, converted for the
// terminal; otherwise its bytes in hexadecimal, 'C3FF'x.
std::string displayText(std::string_view bytes, Charset session, Charset terminal);
std::string hexBytes(std::string_view bytes);

// The first `limit` characters of a text (UTF-8 characters when `utf8`),
// never cutting a sequence.
std::string_view prefixChars(std::string_view text, std::size_t limit, bool utf8);

}  // namespace lixtool
