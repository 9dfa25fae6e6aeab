// The entries of the FunctionTable, by slot. Each returns a 32-bit status.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "module/slot_table.h"

namespace lix {

// Entry shapes.
using CharacterEntry = std::uint32_t (*)(ArgumentBlock* args, CharacterValue* result);
using NumericEntry = std::uint32_t (*)(ArgumentBlock* args, double* result);
using DirectEntry = std::uint32_t (*)(CharacterValue* argument, CharacterValue* result);

inline constexpr int FunctionTableWords = 44;
inline constexpr int FunctionTableSlots = static_cast<int>(SlotTable.size());
inline constexpr std::uint64_t FunctionTableBytes = FunctionTableWords * 8;
static_assert(FunctionTableBytes == 352);

// Slot numbers (word indices of the table), from the slot table.
namespace Slot {
inline constexpr int FindNameStartChar = SlotNumber("FindNameStartChar");
inline constexpr int FindNameChar = SlotNumber("FindNameChar");
inline constexpr int CAT = SlotNumber("CAT");
inline constexpr int CATB = SlotNumber("CATB");
inline constexpr int CATC = SlotNumber("CATC");
inline constexpr int CATM = SlotNumber("CATM");
inline constexpr int Reserved = SlotNumber("ReservedEntry");
inline constexpr int CATQ = SlotNumber("CATQ");
inline constexpr int CATS = SlotNumber("CATS");
inline constexpr int CATT = SlotNumber("CATT");
inline constexpr int CATX = SlotNumber("CATX");
inline constexpr int CharAtPosition = SlotNumber("CharAtPosition");
inline constexpr int COMPCOST = SlotNumber("COMPCOST");
inline constexpr int COMPGED = SlotNumber("COMPGED");
inline constexpr int COMPLEV = SlotNumber("COMPLEV");
inline constexpr int COUNTC = SlotNumber("COUNTC");
inline constexpr int QuotedWordCount = SlotNumber("QuotedWordCount");
inline constexpr int COUNTW = SlotNumber("COUNTW");
inline constexpr int FIND = SlotNumber("FIND");
inline constexpr int FINDC = SlotNumber("FINDC");
inline constexpr int FINDLEV = SlotNumber("FINDLEV");
inline constexpr int FINDW = SlotNumber("FINDW");
inline constexpr int FirstChar = SlotNumber("FirstChar");
inline constexpr int SubstringIndex = SlotNumber("SubstringIndex");
inline constexpr int NameCheckCode = SlotNumber("NameCheckCode");
inline constexpr int NameLiteral = SlotNumber("NameLiteral");
inline constexpr int FindNonNameStartChar = SlotNumber("FindNonNameStartChar");
inline constexpr int FindNonNameChar = SlotNumber("FindNonNameChar");
inline constexpr int NameIsValid = SlotNumber("NameIsValid");
inline constexpr int QuotedWordScan = SlotNumber("QuotedWordScan");
inline constexpr int SUBPAD = SlotNumber("SUBPAD");
}  // namespace Slot

// Every name above is in the table.
static_assert(Slot::FindNameStartChar > 0 && Slot::FindNameChar > 0 && Slot::CAT > 0 && Slot::CATB > 0 &&
              Slot::CATC > 0 && Slot::CATM > 0 && Slot::Reserved > 0 && Slot::CATQ > 0 && Slot::CATS > 0 &&
              Slot::CATT > 0 && Slot::CATX > 0 && Slot::CharAtPosition > 0 && Slot::COMPCOST > 0 &&
              Slot::COMPGED > 0 && Slot::COMPLEV > 0 && Slot::COUNTC > 0 && Slot::QuotedWordCount > 0 &&
              Slot::COUNTW > 0 && Slot::FIND > 0 && Slot::FINDC > 0 && Slot::FINDLEV > 0 && Slot::FINDW > 0 &&
              Slot::FirstChar > 0 && Slot::SubstringIndex > 0 && Slot::NameCheckCode > 0 &&
              Slot::NameLiteral > 0 && Slot::FindNonNameStartChar > 0 && Slot::FindNonNameChar > 0 &&
              Slot::NameIsValid > 0 && Slot::QuotedWordScan > 0 && Slot::SUBPAD > 0);

// One slot of the table as the module fills it: its number, the name of
// the entry's function, the entry and its shape.
struct SlotEntry {
    int slot;
    const char* name;
    void* entry;
    EntryKind kind;
};

// The forty slots in slot order.
const SlotEntry* SlotEntries() noexcept;

// ReservedEntry: returns StatusOk and does nothing else.
std::uint32_t ReservedEntry(ArgumentBlock* args, CharacterValue* result) noexcept;

}  // namespace lix
