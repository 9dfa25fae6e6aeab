// The instance entry: builds a FunctionTable from the host's table pool.
#include "module/function_table.h"

#include <array>

#include "host/host.h"
#include "module/entries.h"
#include "strings/compare/compare.h"
#include "strings/concat/concat.h"
#include "strings/entries.h"
#include "strings/search/search.h"
#include "strings/util/util.h"
#include "strings/words/words.h"

namespace lix {

std::uint32_t ReservedEntry(ArgumentBlock*, CharacterValue*) noexcept { return StatusOk; }

namespace {

template <typename Fn>
void* entryAddress(Fn fn) noexcept {
    return reinterpret_cast<void*>(fn);
}

// Slot order. A pair of slots holding one entry serves its function form and call form.
constexpr int Slots = FunctionTableSlots;

}  // namespace

const SlotEntry* slotEntries() noexcept {
    static const std::array<SlotEntry, Slots> table{{
        {1, "FindNameStartChar", entryAddress(&FindNameStartChar)},
        {2, "FindNameChar", entryAddress(&FindNameChar)},
        {3, "CAT", entryAddress(&CAT)},
        {4, "CATB", entryAddress(&CATB)},
        {5, "CATB", entryAddress(&CATB)},
        {6, "CATC", entryAddress(&CATC)},
        {7, "CATC", entryAddress(&CATC)},
        {8, "CATM", entryAddress(&CATM)},
        {9, "CATM", entryAddress(&CATM)},
        {10, "ReservedEntry", entryAddress(&ReservedEntry)},
        {11, "ReservedEntry", entryAddress(&ReservedEntry)},
        {12, "CATQ", entryAddress(&CATQ)},
        {13, "CATQ", entryAddress(&CATQ)},
        {14, "CATS", entryAddress(&CATS)},
        {15, "CATS", entryAddress(&CATS)},
        {16, "CATT", entryAddress(&CATT)},
        {17, "CATT", entryAddress(&CATT)},
        {18, "CATX", entryAddress(&CATX)},
        {19, "CATX", entryAddress(&CATX)},
        {20, "CharAtPosition", entryAddress(&CharAtPosition)},
        {21, "COMPCOST", entryAddress(&COMPCOST)},
        {22, "COMPGED", entryAddress(&COMPGED)},
        {23, "COMPLEV", entryAddress(&COMPLEV)},
        {24, "COUNTC", entryAddress(&COUNTC)},
        {25, "QuotedWordCount", entryAddress(&QuotedWordCount)},
        {26, "COUNTW", entryAddress(&COUNTW)},
        {27, "FIND", entryAddress(&FIND)},
        {28, "FINDC", entryAddress(&FINDC)},
        {29, "FINDLEV", entryAddress(&FINDLEV)},
        {30, "FINDW", entryAddress(&FINDW)},
        {31, "FirstChar", entryAddress(&FirstChar)},
        {32, "SubstringIndex", entryAddress(&SubstringIndex)},
        {33, "NameCheckCode", entryAddress(&NameCheckCode)},
        {34, "NameLiteral", entryAddress(&NameLiteral)},
        {35, "FindNonNameStartChar", entryAddress(&FindNonNameStartChar)},
        {36, "FindNonNameChar", entryAddress(&FindNonNameChar)},
        {37, "NameIsValid", entryAddress(&NameIsValid)},
        {38, "QuotedWordScan", entryAddress(&QuotedWordScan)},
        {39, "QuotedWordScan", entryAddress(&QuotedWordScan)},
        {40, "SUBPAD", entryAddress(&SUBPAD)},
    }};
    static_assert(table.size() == 40);
    return table.data();
}

void** buildFunctionTable() noexcept {
    HostPool* pool = host::tablePool();
    auto** words = static_cast<void**>(
        host::poolAllocate(pool, FunctionTableBytes, PoolFlags::FunctionTable));
    if (words == nullptr) return nullptr;
    const SlotEntry* entries = slotEntries();
    for (int i = 0; i < Slots; ++i) words[entries[i].slot] = entries[i].entry;
    return words;
}

}  // namespace lix
