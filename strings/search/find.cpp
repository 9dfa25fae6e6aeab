// FIND and FINDC: the position of a substring, or of a byte of a character
// set, within a region chosen by an optional start position.
#include <cstring>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/argument_reader.h"
#include "strings/common/character_set.h"
#include "strings/common/multibyte.h"
#include "strings/common/search_region.h"
#include "strings/common/trimmed_length.h"
#include "strings/search/descriptors.h"
#include "strings/search/multibyte_search.h"
#include "strings/search/search.h"
#include "strings/search/cached_sets.h"
#include "strings/search/substring.h"

namespace lix {

namespace {

std::uint32_t Found(double* result, double position) noexcept {
    *result = position;
    return StatusOk;
}

std::uint32_t Missing(double* result) noexcept {
    *result = host::missingValue();
    return StatusMissingResult;
}

// The region the start position selects; `NotFound` when it lies beyond the string.
StartOutcome ChooseRegion(const Arguments& args, const ArgumentRoles& roles, Text string,
                          SearchRegion& region) noexcept {
    region = WholeString(string);
    if (!args.present(roles.start)) return StartOutcome::Search;
    return RegionFromStart(string, args.number(roles.start), region);
}

// FINDC with only a string and a character list.
std::uint32_t FindCTwoArguments(const Arguments& args, double* result) noexcept {
    const Text string = args.text(0);
    const Text list = args.text(1);
    if (string.length <= 0) return Found(result, 0);
    if (list.length <= 1 && string.length < 100) {
        if (list.length <= 0) return Found(result, 0);
        const void* hit = std::memchr(string.data, list.data[0], static_cast<std::size_t>(string.length));
        return Found(result, hit == nullptr ? 0
                                            : static_cast<double>(static_cast<const std::uint8_t*>(hit) -
                                                                  string.data + 1));
    }
    CharacterSet set{};
    AddCharacterList(list, false, HostCharTables(), set);
    return Found(result, FindFirstInSet(string.data, string.length, set.data()) + 1);
}

}  // namespace

std::uint32_t FIND(ArgumentBlock* block, double* result) noexcept {
    if (EncodingObject* object = MultibyteEncodingForCall(block)) return FindMultibyte(block, result, object);
    const Arguments args(block);
    ArgumentRoles roles;
    if (const int extra = SortOptionalByKind(args, Function::FIND, roles); extra != NoArgument) {
        return args.reject(extra);
    }
    const Text string = args.text(roles.text);
    Text substring = args.text(roles.second);
    SearchRegion region;
    const StartOutcome outcome = ChooseRegion(args, roles, string, region);
    if (outcome == StartOutcome::Missing) return Missing(result);

    bool ignoreCase = false;
    bool trim = false;
    WalkModifiers(args.text(roles.modifiers), Function::FIND, [&](char letter) noexcept {
        switch (letter) {
            case 'I': ignoreCase = true; break;
            case 'T': trim = true; break;
        }
    });
    if (outcome == StartOutcome::NotFound) return Found(result, 0);
    if (trim) {
        region.trimTrailingBlanks();
        substring.length = TrimmedLength(substring.data, substring.length);
    }
    if (substring.length <= 0 || region.length < substring.length) return Found(result, 0);

    std::int32_t offset;
    if (ignoreCase) {
        const std::uint8_t* upper = host::uppercaseMap();
        offset = region.backward
                     ? FindBackwardMapped(region.data, region.length, substring.data, substring.length, upper)
                     : FindForwardMapped(region.data, region.length, substring.data, substring.length, upper);
    } else {
        offset = region.backward
                     ? FindBackward(region.data, region.length, substring.data, substring.length)
                     : FindForward(region.data, region.length, substring.data, substring.length);
    }
    return Found(result, offset < 0 ? 0 : region.position(offset));
}

std::uint32_t FINDC(ArgumentBlock* block, double* result) noexcept {
    if (EncodingObject* object = MultibyteEncodingForCall(block)) return FindCMultibyte(block, result, object);
    const Arguments args(block);
    // The shortcut gives the general answer only while no set is cached here.
    if (args.count() == 2 && SiteCache<CachedFindSet>(block) == nullptr) {
        return FindCTwoArguments(args, result);
    }

    ArgumentRoles roles;
    if (const int extra = SortOptionalByKind(args, Function::FINDC, roles); extra != NoArgument) {
        return args.reject(extra);
    }
    const Text string = args.text(roles.text);
    SearchRegion region;
    const StartOutcome outcome = ChooseRegion(args, roles, string, region);
    if (outcome == StartOutcome::Missing) return Missing(result);

    CachedFindSet current{};
    if (const CachedFindSet* cached = SiteCache<CachedFindSet>(block)) {
        current = *cached;
    } else {
        const CharTables tables = HostCharTables();
        bool ignoreCase = false;
        bool invert = false;
        bool keep = false;
        WalkModifiers(args.text(roles.modifiers), Function::FINDC, [&](char letter) noexcept {
            switch (letter) {
                case 'B': current.backward = 1; break;
                case 'I': ignoreCase = true; break;
                case 'K': case 'V': invert = true; break;
                case 'O': keep = true; break;
                case 'T': current.trim = 1; break;
                default: AddClassLetter(static_cast<std::uint8_t>(letter), tables, current.set); break;
            }
        });
        Text list = args.text(roles.list);
        if (current.trim != 0) list.length = TrimmedLength(list.data, list.length);
        AddCharacterList(list, ignoreCase, tables, current.set);
        if (invert) InvertSet(current.set);
        if (keep && siteStatePersists(block->siteKind) && !KeepSiteCache(block, current)) {
            return StatusNoMemory;
        }
    }
    if (outcome == StartOutcome::NotFound) return Found(result, 0);
    if (current.trim != 0) region.trimTrailingBlanks();
    const std::int32_t offset = (region.backward || current.backward != 0)
                                    ? FindLastInSet(region.data, region.length, current.set.data())
                                    : FindFirstInSet(region.data, region.length, current.set.data());
    return Found(result, offset < 0 ? 0 : region.position(offset));
}

}  // namespace lix
