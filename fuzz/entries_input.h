// The vocabulary of the entries target's input, shared with the program that
// writes its seeds.
#pragma once

#include <cstdint>

#include "module/slot_table.h"

namespace fuzz {

inline constexpr int Slots = static_cast<int>(lix::SlotTable.size());
inline constexpr int Sites = 3;  // call sites of one run
inline constexpr int MostCalls = 6;
inline constexpr int MostArguments = 7;
inline constexpr std::uint8_t SiteKinds[] = {'F', 'H', 'X', 'h', 0x88, 'x', 'a'};
inline constexpr std::int64_t ResultLengths[] = {0, 1, 2, 3, 5, 8, 31, 32, 33, 200, 1024, 1025, 32767};
inline constexpr std::size_t MostTextBytes = 300;

// The entries a host may pass no result pointer: those that take a
// ResultBuffer with an ArgumentBlock (the concatenations, whose call form
// writes into its target, and the others, which refuse the call alike).
inline constexpr bool mayLackResult(int slot) {
    const lix::SlotRow* row = lix::SlotRowOf(slot);
    return row != nullptr && row->entry == lix::EntryKind::Character && row->result == lix::SlotResult::Character;
}

// The choice of a host failure for a call: one of ten values, of which
// FailAllocation makes an allocation fail and FailOptionText the option-text
// service (with a positive or a negative status).
inline constexpr int FailureChoices = 10;
inline constexpr int FailAllocation = 0;
inline constexpr int FailOptionText = 9;
inline constexpr int NoFailure = 1;

}  // namespace fuzz
