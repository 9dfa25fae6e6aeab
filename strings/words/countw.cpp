// COUNTW: the number of words in a text.
#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/multibyte.h"
#include "strings/common/site_cache.h"
#include "strings/common/trimmed_length.h"
#include "strings/words/delimiters.h"
#include "strings/words/multibyte_words.h"
#include "strings/words/word_scan.h"
#include "strings/words/words.h"

namespace lix {

std::uint32_t COUNTW(ArgumentBlock* block, double* result) noexcept {
    if (EncodingObject* encoding = MultibyteEncodingForCall(block)) {
        std::uint32_t status = StatusOk;
        if (MultibyteWordScan(WordFunction::COUNTW, block, encoding, result, status)) return status;
    }
    const Arguments args(block);
    Text text = args.text(0);

    WordRules rules;
    bool backward = false;
    CachedWordTableCountW current{};
    if (args.count() < 2) {
        rules.delimiters = DefaultDelimiterTable(block);
    } else {
        const CachedWordTableCountW* cached =
            args.count() >= 3 ? SiteCache<CachedWordTableCountW>(block) : nullptr;
        if (cached != nullptr) {
            current = *cached;
        } else {
            WordFlags flags;
            BuildDelimiterTable(args.count() >= 3 ? args.text(2) : Text{}, args.text(1),
                                WordFunction::COUNTW, HostCharTables(), current.table, flags);
            current.backward = flags.backward;
            current.multiple = flags.multiple;
            current.quoted = flags.quoted;
            current.trim = flags.trim;
            if (flags.keep && siteStatePersists(block->siteKind) && !KeepSiteCache(block, current)) {
                return StatusNoMemory;
            }
        }
        if (current.trim != 0) text.length = TrimmedLength(text.data, text.length);
        if (current.quoted != 0) ClearQuoteDelimiters(current.table);
        rules.delimiters = current.table.data();
        rules.multiple = current.multiple != 0;
        rules.quoted = current.quoted != 0;
        backward = current.backward != 0;
    }
    *result = static_cast<double>(CountWords(text.data, text.length, rules, backward));
    return StatusOk;
}

}  // namespace lix
