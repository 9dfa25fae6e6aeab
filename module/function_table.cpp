// The instance entry: builds a FunctionTable from the host's table pool.
#include "module/function_table.h"

#include <array>

#include "host/host.h"
#include "module/entries.h"
#include "strings/compare/compare.h"
#include "strings/concat/concat.h"
#include "strings/search/search.h"
#include "strings/util/util.h"
#include "strings/words/words.h"

namespace lix {

std::uint32_t ReservedEntry(ArgumentBlock*, CharacterValue*) noexcept { return StatusOk; }

namespace {

template <typename Fn>
void* EntryAddress(Fn fn) noexcept {
    return reinterpret_cast<void*>(fn);
}

// Slot order. A pair of slots holding one entry serves its function form and call form.
constexpr int Slots = FunctionTableSlots;

}  // namespace

const SlotEntry* SlotEntries() noexcept {
    static const std::array<SlotEntry, Slots> table{{
        {1, "FindNameStartChar", EntryAddress(&FindNameStartChar)},
        {2, "FindNameChar", EntryAddress(&FindNameChar)},
        {3, "CAT", EntryAddress(&CAT)},
        {4, "CATB", EntryAddress(&CATB)},
        {5, "CATB", EntryAddress(&CATB)},
        {6, "CATC", EntryAddress(&CATC)},
        {7, "CATC", EntryAddress(&CATC)},
        {8, "CATM", EntryAddress(&CATM)},
        {9, "CATM", EntryAddress(&CATM)},
        {10, "ReservedEntry", EntryAddress(&ReservedEntry)},
        {11, "ReservedEntry", EntryAddress(&ReservedEntry)},
        {12, "CATQ", EntryAddress(&CATQ)},
        {13, "CATQ", EntryAddress(&CATQ)},
        {14, "CATS", EntryAddress(&CATS)},
        {15, "CATS", EntryAddress(&CATS)},
        {16, "CATT", EntryAddress(&CATT)},
        {17, "CATT", EntryAddress(&CATT)},
        {18, "CATX", EntryAddress(&CATX)},
        {19, "CATX", EntryAddress(&CATX)},
        {20, "CharAtPosition", EntryAddress(&CharAtPosition)},
        {21, "COMPCOST", EntryAddress(&COMPCOST)},
        {22, "COMPGED", EntryAddress(&COMPGED)},
        {23, "COMPLEV", EntryAddress(&COMPLEV)},
        {24, "COUNTC", EntryAddress(&COUNTC)},
        {25, "QuotedWordCount", EntryAddress(&QuotedWordCount)},
        {26, "COUNTW", EntryAddress(&COUNTW)},
        {27, "FIND", EntryAddress(&FIND)},
        {28, "FINDC", EntryAddress(&FINDC)},
        {29, "FINDLEV", EntryAddress(&FINDLEV)},
        {30, "FINDW", EntryAddress(&FINDW)},
        {31, "FirstChar", EntryAddress(&FirstChar)},
        {32, "SubstringIndex", EntryAddress(&SubstringIndex)},
        {33, "NameCheckCode", EntryAddress(&NameCheckCode)},
        {34, "NameLiteral", EntryAddress(&NameLiteral)},
        {35, "FindNonNameStartChar", EntryAddress(&FindNonNameStartChar)},
        {36, "FindNonNameChar", EntryAddress(&FindNonNameChar)},
        {37, "NameIsValid", EntryAddress(&NameIsValid)},
        {38, "QuotedWordScan", EntryAddress(&QuotedWordScan)},
        {39, "QuotedWordScan", EntryAddress(&QuotedWordScan)},
        {40, "SUBPAD", EntryAddress(&SUBPAD)},
    }};
    static_assert(table.size() == 40);
    return table.data();
}

void** BuildFunctionTable() noexcept {
    HostPool* pool = host::tablePool();
    auto** words = static_cast<void**>(
        host::poolAllocate(pool, FunctionTableBytes, PoolFlags::FunctionTable));
    if (words == nullptr) return nullptr;
    const SlotEntry* entries = SlotEntries();
    for (int i = 0; i < Slots; ++i) words[entries[i].slot] = entries[i].entry;
    return words;
}

}  // namespace lix
