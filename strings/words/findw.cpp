// FINDW: the position of a whole word in a text, or its number among the
// words examined.
#include <cstring>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/argument_reader.h"
#include "strings/common/multibyte.h"
#include "strings/common/site_cache.h"
#include "strings/common/trimmed_length.h"
#include "strings/words/descriptors.h"
#include "strings/words/multibyte_words.h"
#include "strings/words/word_find.h"
#include "strings/words/word_options.h"
#include "strings/words/words.h"

namespace lix {

namespace {

// The roles of FINDW's optional arguments, in any order: one numeric start
// position, then the character list and the modifier list as the first and
// second character arguments. Returns the index of the first argument too
// many (a second numeric or a third character argument), or NoArgument.
int SortArguments(const Arguments& args, ArgumentRoles& roles) noexcept {
    roles = Function::FINDW.fixedRoles;
    for (int i = Function::FINDW.firstOptional; i < args.count(); ++i) {
        if (args.isNumeric(i)) {
            if (roles.start != NoArgument) return i;
            roles.start = i;
        } else if (roles.list == NoArgument) {
            roles.list = i;
        } else if (roles.modifiers == NoArgument) {
            roles.modifiers = i;
        } else {
            return i;
        }
    }
    return NoArgument;
}

}  // namespace

std::uint32_t FINDW(ArgumentBlock* block, double* result) noexcept {
    if (EncodingObject* encoding = MultibyteEncodingForCall(block)) return FindWMultibyte(block, encoding, result);
    const Arguments args(block);
    ArgumentRoles roles;
    if (const int extra = SortArguments(args, roles); extra != NoArgument) return args.reject(extra);

    Text text = args.text(roles.text);
    Text word = args.text(roles.second);
    if (text.length < 0) text.length = 0;
    if (word.length < 0) word.length = 0;
    StartPosition start;
    if (args.present(roles.start)) {
        const double x = args.number(roles.start);
        if (host::isMissing(x)) {
            *result = host::missingValue();
            return StatusMissingResult;
        }
        start = StartFrom(x, text.length);
    }

    FindWOptions options{};
    if (roles.list == NoArgument) {
        // No list: the session's default delimiters, no modifiers.
        std::memcpy(options.table.data(), DefaultDelimiterTable(block), options.table.size());
    } else {
        if (const FindWOptions* cached = SiteCache<FindWOptions>(block)) {
            options = *cached;
        } else {
            const CharTables tables = HostCharTables();
            bool invert = false;
            bool keep = false;
            WalkModifiers(args.text(roles.modifiers), Function::FINDW, [&](char letter) noexcept {
                switch (letter) {
                    case 'B': options.backward = 1; break;
                    case 'E': options.numbered = 1; break;
                    case 'I': options.ignoreCase = 1; break;
                    case 'K': case 'V': invert = true; break;
                    case 'M': options.multiple = 1; break;
                    case 'O': keep = true; break;
                    case 'Q': options.quoted = 1; break;
                    case 'R': options.stripWord = 1; break;
                    case 'T': options.trim = 1; break;
                    default: AddClassLetter(static_cast<std::uint8_t>(letter), tables, options.table); break;
                }
            });
            FinishDelimiterTable(args.text(roles.list), options.trim != 0, options.ignoreCase != 0, invert,
                                 tables, options.table);
            // A negative start on the caching call is kept as the direction.
            if (start.negative) options.backward = 1;
            if (keep && siteStatePersists(block->siteKind) && !KeepSiteCache(block, options)) {
                return StatusNoMemory;
            }
        }
        if (options.quoted != 0) ClearQuoteDelimiters(options.table);
    }
    if (options.trim != 0) {
        text.length = TrimmedLength(text.data, text.length);
        word.length = TrimmedLength(word.data, word.length);
    }
    const std::uint8_t* foldMap = options.ignoreCase != 0 ? host::uppercaseMap() : nullptr;
    *result = static_cast<double>(FindWholeWord(text, word, start, options, foldMap));
    return StatusOk;
}

}  // namespace lix
