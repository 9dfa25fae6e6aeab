// COUNTC: the number of bytes of a string that belong to a character set.
#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/argument_reader.h"
#include "strings/common/character_set.h"
#include "strings/common/multibyte.h"
#include "strings/common/trimmed_length.h"
#include "strings/search/descriptors.h"
#include "strings/search/multibyte_search.h"
#include "strings/search/search.h"
#include "strings/search/cached_sets.h"

namespace lix {

namespace {

std::uint32_t Counted(double* result, std::int64_t count) noexcept {
    *result = static_cast<double>(count);
    return StatusOk;
}

}  // namespace

std::uint32_t COUNTC(ArgumentBlock* block, double* result) noexcept {
    if (EncodingObject* object = MultibyteEncodingForCall(block)) return CountCMultibyte(block, result, object);
    const Arguments args(block);
    const ArgumentRoles& roles = Function::COUNTC.fixedRoles;
    Text string = args.text(roles.text);
    if (string.length <= 0) return Counted(result, 0);

    if (const CachedCountSet* cached = SiteCache<CachedCountSet>(block)) {
        if (cached->trim != 0) string.length = TrimmedLength(string.data, string.length);
        return Counted(result, CountInSet(string.data, string.length, cached->set.data()));
    }

    const CharTables tables = HostCharTables();
    CachedCountSet current{};
    bool ignoreCase = false;
    bool invert = false;
    bool keep = false;
    bool classAdded = false;
    WalkModifiers(args.text(roles.modifiers), Function::COUNTC, [&](char letter) noexcept {
        switch (letter) {
            case 'I': ignoreCase = true; break;
            case 'O': keep = true; break;
            case 'T': current.trim = 1; break;
            case 'V': invert = true; break;
            default:
                AddClassLetter(static_cast<std::uint8_t>(letter), tables, current.set);
                classAdded = true;
                break;
        }
    });
    Text list = args.text(roles.list);
    if (current.trim != 0) {
        string.length = TrimmedLength(string.data, string.length);
        list.length = TrimmedLength(list.data, list.length);
    }

    if (!classAdded && !keep) {
        if (list.length <= 0) return Counted(result, invert ? string.length : 0);
        if (list.length == 1 && (string.length < 100 || !ignoreCase)) {
            std::int64_t count;
            if (ignoreCase) {
                const std::uint8_t image = tables.upper[list.data[0]];
                count = 0;
                for (std::int32_t i = 0; i < string.length; ++i) count += tables.upper[string.data[i]] == image;
            } else {
                count = CountByte(string.data, string.length, list.data[0]);
            }
            return Counted(result, invert ? string.length - count : count);
        }
    }

    AddCharacterList(list, ignoreCase, tables, current.set);
    if (invert) InvertSet(current.set);
    if (keep && siteStatePersists(block->siteKind) && !KeepSiteCache(block, current)) {
        return StatusNoMemory;
    }
    return Counted(result, CountInSet(string.data, string.length, current.set.data()));
}

}  // namespace lix
