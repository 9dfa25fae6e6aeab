// The substitute host's catalog of coded messages (MessageServices issue):
// which inserts each code carries and this host's wording for it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/message_log.h"

namespace hostsim {

// Reads the inserts that a message of this code carries from the issue call's
// variable arguments. A text passed with its length becomes one insert, cut
// to that length; UTF-16 texts are converted to UTF-8. A code the catalog does
// not know carries no inserts.
std::vector<Insert> readCodedInserts(std::uint32_t code, std::va_list args);

// The message in this host's wording; a code the catalog does not know reads
// "status 0x…".
std::string renderCoded(std::uint32_t code, const std::vector<Insert>& inserts);

}  // namespace hostsim
