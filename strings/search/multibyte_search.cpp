#include "strings/search/multibyte_search.h"

#include "host/arguments.h"
#include "host/encoding.h"
#include "host/host.h"
#include "strings/common/multibyte.h"
#include "strings/common/search_region.h"
#include "strings/search/character_search.h"
#include "strings/search/descriptors.h"

namespace lix {

namespace {

std::uint32_t Found(double* result, std::int64_t position) noexcept {
    *result = static_cast<double>(position);
    return StatusOk;
}

// The characters [first, last] a start position selects, or why there are none.
struct CharacterRegion {
    std::int64_t first = 1;
    std::int64_t last = 0;
    bool backward = false;
};

// The reader has made every start a number (a missing one is 1), so the
// outcome is a region to search or nothing to find.
StartOutcome ChooseRegion(const MultibyteArguments& in, CharacterRegion& region) noexcept {
    PositionRange range{1, in.text.untrimmedCharacters, false};
    if (in.hasStart) {
        const StartOutcome outcome = RangeFromStart(in.text.untrimmedCharacters, in.start, range);
        if (outcome != StartOutcome::Search) return outcome;
    }
    region = {range.first, range.first + range.count - 1, range.backward};
    return StartOutcome::Search;
}

// The first position in [first, last], from either end, where found(cursor) holds; 0 for none.
template <typename Found>
std::int64_t ScanCharacters(EncodingObject* object, CharacterCursor& cursor, std::int64_t first,
                            std::int64_t last, bool backward, Found found) noexcept {
    if (last < first) return 0;
    const std::int64_t direction = backward ? CursorBackward : CursorForward;
    std::int64_t position = host::moveCursor(object, &cursor, backward ? last : first, CursorForward);
    while (position != CursorExhausted && position >= first && position <= last) {
        if (found(cursor)) return position;
        position = host::moveCursor(object, &cursor, 0, direction);
    }
    return 0;
}

}  // namespace

std::uint32_t FindMultibyte(ArgumentBlock* block, double* result, EncodingObject* object) noexcept {
    if (object == nullptr) return StatusInvalidArgument;
    const Arguments args(block);
    // The third and fourth arguments by kind; a fourth of the same kind as
    // the third takes its role instead of being refused.
    ArgumentRoles roles = Function::FIND.fixedRoles;
    const int first = Function::FIND.firstOptional;
    for (int i = first; i < first + 2 && i < args.count(); ++i) (args.isNumeric(i) ? roles.start : roles.modifiers) = i;
    MultibyteArguments in;
    ModifierFlags flags;
    MultibyteArgumentReader(block, object, roles, LayoutKind::Find, Function::FIND, in, flags);
    CharacterRegion region;
    if (ChooseRegion(in, region) != StartOutcome::Search) return Found(result, 0);
    if (flags[ModifierSlot::T] != 0) region.last = LastNonBlank(object, in.text, region.first, region.last);
    const std::int64_t m = in.second.characters;
    if (m <= 0 || region.last - region.first + 1 < m) return Found(result, 0);

    // A hit lies wholly inside the region: the search reads nothing past its
    // last character. It runs as FINDC's scan does, backward with B too.
    CharacterSearch search;
    search.object = object;
    search.text = in.text.data;
    search.textBytes = EndOffset(object, in.text, region.last);
    search.first = region.first;
    search.last = region.last;
    search.needle = in.second.data;
    search.needleBytes = in.second.bytes;
    search.needleCharacters = m;
    search.ignoreCase = flags[ModifierSlot::I] != 0;
    search.backward = region.backward || flags[ModifierSlot::Backward] != 0;
    std::int64_t position = 0;
    if (const std::uint32_t status = FindCharacters(search, &position); status != StatusOk) return status;
    return Found(result, position);
}

std::uint32_t FindCMultibyte(ArgumentBlock* block, double* result, EncodingObject* object) noexcept {
    if (object == nullptr) return StatusInvalidArgument;
    const Arguments args(block);
    ArgumentRoles roles;
    if (const int extra = SortOptionalByKind(args, Function::FINDC, roles); extra != NoArgument) {
        return args.reject(extra);
    }
    MultibyteArguments in;
    ModifierFlags flags;
    MultibyteArgumentReader(block, object, roles, LayoutKind::Find, Function::FINDC, in, flags);
    CharacterRegion region;
    if (ChooseRegion(in, region) != StartOutcome::Search) return Found(result, 0);
    if (flags[ModifierSlot::T] != 0) region.last = LastNonBlank(object, in.text, region.first, region.last);

    const MultibyteSet set(object, flags, in.list);
    const bool invert = flags[ModifierSlot::K] != 0 || flags[ModifierSlot::V] != 0;
    const bool backward = region.backward || flags[ModifierSlot::Backward] != 0;
    CharacterCursor cursor = CursorOver(in.text.data, in.text.bytes);
    return Found(result, ScanCharacters(object, cursor, region.first, region.last, backward,
                                        [&](const CharacterCursor& at) {
                                            CharacterCode c = 0;
                                            if (!host::readCharacter(object, &at, &c)) return false;
                                            return set.contains(c) != invert;
                                        }));
}

std::uint32_t CountCMultibyte(ArgumentBlock* block, double* result, EncodingObject* object) noexcept {
    if (object == nullptr) return StatusInvalidArgument;
    const Arguments args(block);
    ArgumentRoles roles = Function::COUNTC.fixedRoles;
    if (args.count() != 3) roles.modifiers = NoArgument;  // read only when it is the last argument
    MultibyteArguments in;
    ModifierFlags flags;
    MultibyteArgumentReader(block, object, roles, LayoutKind::Count, Function::COUNTC, in, flags);
    const MultibyteSet set(object, flags, in.list);
    const bool invert = flags[ModifierSlot::K] != 0 || flags[ModifierSlot::V] != 0;
    std::int64_t count = 0;
    CharacterCursor cursor = CursorOver(in.text);
    ScanCharacters(object, cursor, 1, in.text.characters, false, [&](const CharacterCursor& at) {
        CharacterCode c = 0;
        if (host::readCharacter(object, &at, &c) && set.contains(c) != invert) ++count;
        return false;
    });
    return Found(result, count);
}

}  // namespace lix
