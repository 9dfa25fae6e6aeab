// The messages of catalog 744 that the string functions issue, each with the
// inserts it carries, in order (host::issueMessage and Arguments::reject
// convert the values given to these types). The wording is the host's.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/records.h"

namespace lix {

// Every message by name; CatalogMessage lets no other code make one.
struct Message {
    // (function, argument number, the number given)
    static constexpr CatalogMessage<const char*, std::int64_t, double> ArgumentNotCharacter{1};
    // (function, argument number, length and bytes of the text given)
    static constexpr CatalogMessage<const char*, std::int64_t, std::int64_t, const std::uint8_t*>
        ArgumentNotNumeric{2};
    // (function, argument number, lowest, highest, the number given)
    static constexpr CatalogMessage<const char*, std::int64_t, std::int64_t, std::int64_t, double>
        ArgumentOutOfRange{3};
    // (function, the modifier: a byte after UppercaseMap mapping, or a character of the session encoding)
    static constexpr CatalogMessage<const char*, std::int64_t> UnknownModifier{6};
    // (function, the number of the search word's argument)
    static constexpr CatalogMessage<const char*, std::int64_t> SearchWordTooLong{7};
    // (function, bytes needed, bytes the field holds)
    static constexpr CatalogMessage<const char*, std::int64_t, std::int64_t> FieldCut{8};
    // (function, number of arguments)
    static constexpr CatalogMessage<const char*, std::int64_t> ArgumentsNotInPairs{9};
    // (function, bytes needed, room): a call form's target was cut
    static constexpr CatalogMessage<const char*, std::int64_t, std::int64_t> TargetCut{27};
    // (function, bytes needed, room): a function result was cut
    static constexpr CatalogMessage<const char*, std::int64_t, std::int64_t> ResultCut{28};
    // (function): the fifth warning of a call site; no more follow from it
    static constexpr CatalogMessage<const char*> LastWarningAtSite{29};
    // (function, argument number)
    static constexpr CatalogMessage<const char*, std::int64_t> ArgumentMissing{32};
    static constexpr CatalogMessage<const char*, std::int64_t> ArgumentEmpty{33};
    static constexpr CatalogMessage<const char*, std::int64_t> ArgumentBlank{34};
    // (argument number, length and bytes of the operation text)
    static constexpr CatalogMessage<std::int64_t, std::int64_t, const std::uint8_t*> UnknownOperation{39};
    // (): an empty or blank text has no name literal
    static constexpr CatalogMessage<> NameLiteralEmpty{40};
    // (result's maxLength, length and bytes of the text)
    static constexpr CatalogMessage<std::int64_t, std::int64_t, const std::uint8_t*> NameLiteralTooLong{41};
    // (the other quote byte, length and bytes of the list, the other quote byte again)
    static constexpr CatalogMessage<std::int64_t, std::int64_t, const std::uint8_t*, std::int64_t>
        QuoteInDelimiterList{80};
};

// The formatted diagnostics the string functions write beside the catalog
// messages; the inserts are named beside each format.
namespace Diagnostic {
// (the modifier byte after UppercaseMap mapping, the function's name)
inline constexpr char InvalidEditModifier[] =
    "%2zThe modifier\"%c\" in the %s function is not valid. "
    "The following modifiers can be used: I, L, N, and :.";
static_assert(sizeof(InvalidEditModifier) - 1 == 105);
// (the argument's kind byte): follows ArgumentNotCharacter from COMPCOST
inline constexpr char ArgumentType[] = "%3zArgument type=%i";
}  // namespace Diagnostic

// A warning about a cut result (TargetCut or ResultCut), within the
// per-site limit: at the site kinds whose siteState persists the warnings are
// counted there, the fifth is followed by LastWarningAtSite and later ones
// are not issued; at other sites every call warns. Returns
// StatusInvalidArgument either way.
inline std::uint32_t WarnResultCut(ArgumentBlock* block,
                                   CatalogMessage<const char*, std::int64_t, std::int64_t> warning,
                                   const char* function, std::int64_t needed, std::int64_t room) noexcept {
    if (siteStatePersists(block->siteKind)) {
        const std::uint64_t count = ++block->siteState;
        if (count > 5) return StatusInvalidArgument;
        host::issueMessage(warning, function, needed, room);
        if (count == 5) host::issueMessage(Message::LastWarningAtSite, function);
        return StatusInvalidArgument;
    }
    host::issueMessage(warning, function, needed, room);
    return StatusInvalidArgument;
}

}  // namespace lix
