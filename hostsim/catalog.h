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
// depend on the number) and renders its text. An unknown catalog or number
// is logged with no inserts and a text that says so.
IssuedMessage readCatalogMessage(std::int64_t catalog, std::int64_t number, va_list inserts);

// The text of a catalog-744 message for inserts already read.
std::string renderCatalogMessage(std::int64_t number, const std::vector<Insert>& inserts);

// Renders an 8-bit printf format whose first three characters ("%2z") give
// its class, supporting %c, %s, %i, %d and %%.
IssuedMessage readDiagnostic(const char* format, va_list values);

}  // namespace hostsim
