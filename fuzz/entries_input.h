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

// The entries a host may pass no result pointer: the concatenations, whose
// call form writes into its target, and the other entries that take a
// ResultBuffer with an ArgumentBlock, which refuse the call alike.
inline constexpr bool mayLackResult(int slot) {
    return (slot >= 3 && slot <= 20 && slot != 10 && slot != 11) || slot == 38 || slot == 39 || slot == 40;
}

// The choice of a host failure for a call: one of ten values, of which
// FailAllocation makes an allocation fail and FailOptionText the option-text
// service (with a positive or a negative status).
inline constexpr int FailureChoices = 10;
inline constexpr int FailAllocation = 0;
inline constexpr int FailOptionText = 9;
inline constexpr int NoFailure = 1;

}  // namespace fuzz
