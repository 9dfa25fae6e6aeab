// FINDW: the position of a whole word in a text, or its number among the
// words examined.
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

namespace {

std::uint32_t Found(double* result, std::int64_t answer) noexcept {
    *result = static_cast<double>(answer);
    return StatusOk;
}

// The optional arguments after the text and the word, in any order: one
// numeric start position, then the character list and the modifier list as
// the first and second character arguments. Index -1 when not given.
struct FindWArguments {
    int start = -1;
    int list = -1;
    int modifiers = -1;
};

// Sorts the optional arguments; returns the index of the first one too many
// (a second numeric or a third character argument), or -1.
int SortArguments(const Arguments& args, FindWArguments& out) noexcept {
    for (int i = 2; i < args.count(); ++i) {
        if (args.isNumeric(i)) {
            if (out.start >= 0) return i;
            out.start = i;
        } else if (out.list < 0) {
            out.list = i;
        } else if (out.modifiers < 0) {
            out.modifiers = i;
        } else {
            return i;
        }
    }
    return -1;
}

}  // namespace

std::uint32_t FINDW(ArgumentBlock* block, double* result) noexcept {
    if (EncodingObject* encoding = MultibyteEncodingForCall(block)) {
        std::uint32_t status = StatusOk;
        if (MultibyteWordScan(WordFunction::FINDW, block, encoding, result, status)) return status;
    }
    const Arguments args(block);
    FindWArguments optional;
    if (const int extra = SortArguments(args, optional); extra >= 0) return args.reject(extra);

    Text text = args.text(0);
    Text word = args.text(1);
    if (text.length < 0) text.length = 0;
    if (word.length < 0) word.length = 0;
    StartPosition start;
    if (optional.start >= 0 && args.present(optional.start)) {
        const double x = args.number(optional.start);
        if (host::isMissing(x)) {
            *result = host::missingValue();
            return StatusMissingResult;
        }
        start = StartFrom(x, text.length);
    }

    CachedWordTableFindW current{};
    const std::uint8_t* delimiters;
    if (optional.list < 0) {
        delimiters = DefaultDelimiterTable(block);
    } else {
        if (const CachedWordTableFindW* cached = SiteCache<CachedWordTableFindW>(block)) {
            current = *cached;
        } else {
            WordFlags flags;
            const Text modifiers = optional.modifiers >= 0 ? args.text(optional.modifiers) : Text{};
            BuildDelimiterTable(modifiers, args.text(optional.list), WordFunction::FINDW,
                                HostCharTables(), current.table, flags);
            current.backward = flags.backward || start.negative;
            current.numbered = flags.numbered;
            current.ignoreCase = flags.ignoreCase;
            current.quoted = flags.quoted;
            current.stripWord = flags.stripWord;
            current.trim = flags.trim;
            current.multiple = flags.multiple;
            if (flags.keep && siteStatePersists(block->siteKind) && !KeepSiteCache(block, current)) {
                return StatusNoMemory;
            }
        }
        if (current.quoted != 0) ClearQuoteDelimiters(current.table);
        delimiters = current.table.data();
    }
    if (current.trim != 0) {
        text.length = TrimmedLength(text.data, text.length);
        word.length = TrimmedLength(word.data, word.length);
    }
    WholeWordSearch search;
    search.text = text;
    search.word = word;
    search.delimiters = delimiters;
    search.foldMap = current.ignoreCase != 0 ? host::uppercaseMap() : nullptr;
    search.multiple = current.multiple != 0;
    search.quoted = current.quoted != 0;
    search.numbered = current.numbered != 0;
    search.stripWord = current.stripWord != 0;
    search.backward = current.backward != 0;
    search.start = start;
    return Found(result, FindWholeWord(search));
}

}  // namespace lix
