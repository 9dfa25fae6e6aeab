// The vocabulary of the entries target's input, shared with the program that
// writes its seeds.
#pragma once

#include <cstdint>

namespace fuzz {

inline constexpr int Slots = 40;
inline constexpr int Sites = 3;  // call sites of one run
inline constexpr int MostCalls = 6;
inline constexpr int MostArguments = 7;
inline constexpr std::uint8_t SiteKinds[] = {'F', 'H', 'X', 'h', 0x88, 'x', 'a'};
inline constexpr std::int64_t ResultLengths[] = {0, 1, 2, 3, 5, 8, 31, 32, 33, 200, 1024, 1025, 32767};
inline constexpr std::size_t MostTextBytes = 300;

// The entries a host may pass no result pointer: the concatenations.
inline constexpr bool isConcatenation(int slot) { return slot >= 3 && slot <= 19 && slot != 10 && slot != 11; }

}  // namespace fuzz
