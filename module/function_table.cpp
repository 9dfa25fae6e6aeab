// The instance entry: builds a FunctionTable from the host's table pool.
#include "module/function_table.h"

#include <array>

#include "host/host.h"
#include "module/entries.h"
#include "strings/compare/compare.h"
#include "strings/entries.h"
#include "strings/search/search.h"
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
        {3, "CAT", nullptr},
        {4, "CATB", nullptr},
        {5, "CATB", nullptr},
        {6, "CATC", nullptr},
        {7, "CATC", nullptr},
        {8, "CATM", nullptr},
        {9, "CATM", nullptr},
        {10, "ReservedEntry", entryAddress(&ReservedEntry)},
        {11, "ReservedEntry", entryAddress(&ReservedEntry)},
        {12, "CATQ", nullptr},
        {13, "CATQ", nullptr},
        {14, "CATS", nullptr},
        {15, "CATS", nullptr},
        {16, "CATT", nullptr},
        {17, "CATT", nullptr},
        {18, "CATX", nullptr},
        {19, "CATX", nullptr},
        {20, "CharAtPosition", nullptr},
        {21, "COMPCOST", nullptr},
        {22, "COMPGED", nullptr},
        {23, "COMPLEV", entryAddress(&COMPLEV)},
        {24, "COUNTC", entryAddress(&COUNTC)},
        {25, "QuotedWordCount", entryAddress(&QuotedWordCount)},
        {26, "COUNTW", entryAddress(&COUNTW)},
        {27, "FIND", entryAddress(&FIND)},
        {28, "FINDC", entryAddress(&FINDC)},
        {29, "FINDLEV", entryAddress(&FINDLEV)},
        {30, "FINDW", entryAddress(&FINDW)},
        {31, "FirstChar", nullptr},
        {32, "SubstringIndex", nullptr},
        {33, "NameCheckCode", nullptr},
        {34, "NameLiteral", nullptr},
        {35, "FindNonNameStartChar", entryAddress(&FindNonNameStartChar)},
        {36, "FindNonNameChar", entryAddress(&FindNonNameChar)},
        {37, "NameIsValid", nullptr},
        {38, "QuotedWordScan", entryAddress(&QuotedWordScan)},
        {39, "QuotedWordScan", entryAddress(&QuotedWordScan)},
        {40, "SUBPAD", nullptr},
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
