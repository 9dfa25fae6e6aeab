// The host's case service: simple Unicode upper-case mapping of one UTF-16
// unit, from a table of its own (no platform locale involved, so Linux and
// Windows map alike).
#pragma once

namespace hostsim {

// The unit's simple upper-case mapping; the unit itself when it has none or
// when its mapping lies outside the Basic Multilingual Plane.
char16_t simpleUppercase(char16_t unit);

}  // namespace hostsim
