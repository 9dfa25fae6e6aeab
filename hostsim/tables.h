// The single-byte tables of an ISO-8859-1 session: the case maps and the
// class-bit table the host hands out in HostVector words 6, 7 and 8.
#pragma once

#include <array>
#include <cstdint>

namespace hostsim::latin1 {

using ByteTable = std::array<std::uint8_t, 256>;

const ByteTable& uppercaseMap();
const ByteTable& lowercaseMap();
const ByteTable& charClassTable();

}  // namespace hostsim::latin1
