// The instance entry: builds a FunctionTable from the host's table pool.
#include "module/function_table.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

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

// The shape of an entry, from its C++ type.
constexpr EntryKind KindOf(std::uint32_t (*)(ArgumentBlock*, CharacterValue*)) { return EntryKind::Character; }
constexpr EntryKind KindOf(std::uint32_t (*)(ArgumentBlock*, double*)) { return EntryKind::Numeric; }
constexpr EntryKind KindOf(std::uint32_t (*)(CharacterValue*, CharacterValue*)) { return EntryKind::Direct; }

// The entry of each slot, in slot order; a pair of slots holds one entry
// twice, for its function form and its call form.
// clang-format off
#define LIX_SLOT_ENTRIES(X)                                                                                         \
    X(FindNameStartChar) X(FindNameChar) X(CAT) X(CATB) X(CATB) X(CATC) X(CATC) X(CATM) X(CATM) X(ReservedEntry)   \
    X(ReservedEntry) X(CATQ) X(CATQ) X(CATS) X(CATS) X(CATT) X(CATT) X(CATX) X(CATX) X(CharAtPosition) X(COMPCOST) \
    X(COMPGED) X(COMPLEV) X(COUNTC) X(QuotedWordCount) X(COUNTW) X(FIND) X(FINDC) X(FINDLEV) X(FINDW) X(FirstChar)  \
    X(SubstringIndex) X(NameCheckCode) X(NameLiteral) X(FindNonNameStartChar) X(FindNonNameChar) X(NameIsValid)     \
    X(QuotedWordScan) X(QuotedWordScan) X(SUBPAD)
// clang-format on

struct NamedKind {
    std::string_view name;
    EntryKind kind;
};

#define LIX_NAMED_KIND(fn) NamedKind{#fn, KindOf(&fn)},
constexpr NamedKind Named[] = {LIX_SLOT_ENTRIES(LIX_NAMED_KIND)};
#undef LIX_NAMED_KIND

// The entries stand where the slot table puts them, with the shapes it gives.
constexpr bool MatchesSlotTable() {
    if (std::size(Named) != SlotTable.size()) return false;
    for (std::size_t k = 0; k < SlotTable.size(); ++k)
        if (Named[k].name != SlotTable[k].name || Named[k].kind != SlotTable[k].entry) return false;
    return true;
}
static_assert(MatchesSlotTable());

constexpr int Slots = FunctionTableSlots;

}  // namespace

const SlotEntry* SlotEntries() noexcept {
#define LIX_ENTRY_ADDRESS(fn) EntryAddress(&fn),
    static void* const addresses[] = {LIX_SLOT_ENTRIES(LIX_ENTRY_ADDRESS)};
#undef LIX_ENTRY_ADDRESS
    static_assert(std::size(addresses) == Slots);
    static const std::array<SlotEntry, Slots> table = [] {
        std::array<SlotEntry, Slots> all{};
        for (std::size_t k = 0; k < all.size(); ++k)
            all[k] = {static_cast<int>(k) + 1, SlotTable[k].name, addresses[k], Named[k].kind};
        return all;
    }();
    return table.data();
}

#undef LIX_SLOT_ENTRIES

void** BuildFunctionTable() noexcept {
    HostPool* pool = host::tablePool();
    auto** words = static_cast<void**>(host::poolAllocate(pool, FunctionTableBytes, PoolFlags::FunctionTable));
    if (words == nullptr) return nullptr;
    const SlotEntry* entries = SlotEntries();
    for (int i = 0; i < Slots; ++i) words[entries[i].slot] = entries[i].entry;
    return words;
}

}  // namespace lix
