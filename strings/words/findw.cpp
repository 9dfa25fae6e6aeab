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

// Where the search begins. `position` is 1-based; 0 means the whole text.
struct StartPosition {
    std::int32_t position = 0;
    bool negative = false;  // searches backward from position
    bool beyond = false;    // beyond the end of the text: nothing is found
};

StartPosition StartFrom(double x, std::int32_t length) noexcept {
    StartPosition start;
    if (x >= 0) {
        if (x > static_cast<double>(length)) {
            start.beyond = true;
        } else {
            start.position = static_cast<std::int32_t>(x);
        }
    } else {
        start.negative = true;
        start.position = x < -static_cast<double>(length) ? length : static_cast<std::int32_t>(-x);
    }
    return start;
}

// Removes the word's leading and trailing delimiters.
Text StripDelimiters(Text word, const std::uint8_t* delimiters) noexcept {
    while (word.length > 0 && delimiters[word.data[0]] != 0) {
        ++word.data;
        --word.length;
    }
    while (word.length > 0 && delimiters[word.data[word.length - 1]] != 0) --word.length;
    return word;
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
    if (start.beyond) return Found(result, 0);

    if (current.trim != 0) {
        text.length = TrimmedLength(text.data, text.length);
        word.length = TrimmedLength(word.data, word.length);
    }
    if (current.stripWord != 0) word = StripDelimiters(word, delimiters);
    if (text.length < word.length) return Found(result, 0);
    if (word.length == 0 && current.multiple == 0) return Found(result, 0);

    WordSearch search;
    search.text = text.data;
    search.n = text.length;
    search.word = word.data;
    search.m = word.length;
    search.rules.delimiters = delimiters;
    search.rules.multiple = current.multiple != 0;
    search.rules.quoted = current.quoted != 0;
    search.foldMap = current.ignoreCase != 0 ? host::uppercaseMap() : nullptr;
    search.numbered = current.numbered != 0;

    if (current.backward != 0 || start.negative) {
        const std::int32_t end =
            start.negative || start.position > 0 ? start.position : text.length;
        return Found(result, FindWordBackward(search, end));
    }
    return Found(result, FindWordForward(search, start.position > 0 ? start.position - 1 : 0));
}

}  // namespace lix
