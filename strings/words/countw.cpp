// COUNTW: the number of words in a text.
#include <cstring>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/argument_reader.h"
#include "strings/common/multibyte.h"
#include "strings/common/site_cache.h"
#include "strings/common/trimmed_length.h"
#include "strings/words/descriptors.h"
#include "strings/words/multibyte_words.h"
#include "strings/words/word_count.h"
#include "strings/words/word_options.h"
#include "strings/words/words.h"

namespace lix {

std::uint32_t COUNTW(ArgumentBlock* block, double* result) noexcept {
    if (EncodingObject* encoding = MultibyteEncodingForCall(block)) return CountWMultibyte(block, encoding, result);
    const Arguments args(block);
    const ArgumentRoles& roles = Function::COUNTW.fixedRoles;
    Text text = args.text(roles.text);

    CountWOptions options{};
    if (args.count() < 2) {
        // The text alone: the session's default delimiters, no modifiers.
        std::memcpy(options.table.data(), DefaultDelimiterTable(block), options.table.size());
    } else {
        const CountWOptions* cached = args.count() >= 3 ? SiteCache<CountWOptions>(block) : nullptr;
        if (cached != nullptr) {
            options = *cached;
        } else {
            const CharTables tables = HostCharTables();
            bool ignoreCase = false;
            bool invert = false;
            bool keep = false;
            WalkModifiers(args.text(roles.modifiers), Function::COUNTW, [&](char letter) noexcept {
                switch (letter) {
                    case 'B': options.backward = 1; break;
                    case 'I': ignoreCase = true; break;
                    case 'K': invert = true; break;
                    case 'M': options.multiple = 1; break;
                    case 'O': keep = true; break;
                    case 'Q': options.quoted = 1; break;
                    case 'T': options.trim = 1; break;
                    default: AddClassLetter(static_cast<std::uint8_t>(letter), tables, options.table); break;
                }
            });
            FinishDelimiterTable(args.text(roles.list), options.trim != 0, ignoreCase, invert, tables,
                                 options.table);
            if (keep && siteStatePersists(block->siteKind) && !KeepSiteCache(block, options)) {
                return StatusNoMemory;
            }
        }
        if (options.trim != 0) text.length = TrimmedLength(text.data, text.length);
        if (options.quoted != 0) ClearQuoteDelimiters(options.table);
    }
    *result = static_cast<double>(CountWords(text.data, text.length, options));
    return StatusOk;
}

}  // namespace lix
