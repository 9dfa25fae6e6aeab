// The host's message catalog 744 (the string functions' messages) and the
// formatted diagnostic: reading the inserts of a variadic call and rendering
// them with this host's own wording.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "hostsim/message_log.h"

namespace hostsim {

// Reads the inserts of catalog message `number` from `inserts` (their types
// depend on the number) and renders its text in the session's encoding
// (UTF-8 when `utf8`, else Latin-1). An unknown catalog or number is logged
// with no inserts and a text that says so.
IssuedMessage readCatalogMessage(std::int64_t catalog, std::int64_t number, va_list inserts, bool utf8);

// The text of a catalog-744 message for inserts already read.
std::string renderCatalogMessage(std::int64_t number, const std::vector<Insert>& inserts, bool utf8);

// Renders an 8-bit printf format whose first three characters ("%2z") give
// its class, supporting %c, %s, %i, %d and %%; a %c byte from 0x80 up is
// written as that Latin-1 character in the session's encoding. The
// diagnostics the module is known to send are worded by this host (the
// inserts read as the module's format says); any other format is rendered
// as it stands.
IssuedMessage readDiagnostic(const char* format, va_list values, bool utf8);

}  // namespace hostsim
