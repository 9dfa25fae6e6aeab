// The entries of the FunctionTable, by slot. Each returns a 32-bit status.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix {

// Entry shapes.
using CharacterEntry = std::uint32_t (*)(ArgumentBlock* args, CharacterValue* result);
using NumericEntry = std::uint32_t (*)(ArgumentBlock* args, double* result);
using DirectEntry = std::uint32_t (*)(CharacterValue* argument, CharacterValue* result);

inline constexpr int FunctionTableWords = 44;
inline constexpr int FunctionTableSlots = 40;
inline constexpr std::uint64_t FunctionTableBytes = FunctionTableWords * 8;
static_assert(FunctionTableBytes == 352);

// Slot numbers (word indices of the table).
namespace Slot {
inline constexpr int FindNameStartChar = 1;
inline constexpr int FindNameChar = 2;
inline constexpr int CAT = 3;
inline constexpr int CATB = 4;
inline constexpr int CATC = 6;
inline constexpr int CATM = 8;
inline constexpr int Reserved = 10;
inline constexpr int CATQ = 12;
inline constexpr int CATS = 14;
inline constexpr int CATT = 16;
inline constexpr int CATX = 18;
inline constexpr int CharAtPosition = 20;
inline constexpr int COMPCOST = 21;
inline constexpr int COMPGED = 22;
inline constexpr int COMPLEV = 23;
inline constexpr int COUNTC = 24;
inline constexpr int QuotedWordCount = 25;
inline constexpr int COUNTW = 26;
inline constexpr int FIND = 27;
inline constexpr int FINDC = 28;
inline constexpr int FINDLEV = 29;
inline constexpr int FINDW = 30;
inline constexpr int FirstChar = 31;
inline constexpr int SubstringIndex = 32;
inline constexpr int NameCheckCode = 33;
inline constexpr int NameLiteral = 34;
inline constexpr int FindNonNameStartChar = 35;
inline constexpr int FindNonNameChar = 36;
inline constexpr int NameIsValid = 37;
inline constexpr int QuotedWordScan = 38;
inline constexpr int SUBPAD = 40;
}  // namespace Slot

// One slot of the table: its number, the name hosts and tools know it by,
// and the entry.
struct SlotEntry {
    int slot;
    const char* name;
    void* entry;
};

// The forty slots in slot order.
const SlotEntry* SlotEntries() noexcept;

// ReservedEntry: returns StatusOk and does nothing else.
std::uint32_t ReservedEntry(ArgumentBlock* args, CharacterValue* result) noexcept;

}  // namespace lix
