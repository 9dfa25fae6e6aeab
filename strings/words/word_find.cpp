// FINDW's search: where it starts, the word R strips, and the dispatcher
// that picks the strategy of each search.
#include "strings/words/word_find.h"

#include "strings/common/quoted_sections.h"

namespace lix {

namespace {

enum class Strategy : std::uint8_t { Walk, Scan };

// The scan serves a search without Q or a confirmation, of a non-empty word;
// with E only when the word's ends are word bytes, so that the words it
// passes can be counted after the search. The walk serves the others.
Strategy ChooseStrategy(const WordSearch& s) noexcept {
    if (s.quoted() || s.m <= 0 || s.confirm.equal != nullptr) return Strategy::Walk;
    const std::uint8_t* d = s.delimiters();
    if (s.numbered() && (d[s.word[0]] != 0 || d[s.word[s.m - 1]] != 0)) return Strategy::Walk;
    return Strategy::Scan;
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

std::int64_t FindWordForward(const WordSearch& s, std::int32_t start) noexcept {
    return ChooseStrategy(s) == Strategy::Walk ? WalkWordsForward(s, start) : ScanWordsForward(s, start);
}

std::int64_t FindWordBackward(const WordSearch& s, std::int32_t end) noexcept {
    return ChooseStrategy(s) == Strategy::Walk ? WalkWordsBackward(s, end) : ScanWordsBackward(s, end);
}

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

std::int64_t FindWholeWord(Text text, Text word, StartPosition start, const FindWOptions& options,
                           const std::uint8_t* foldMap, MatchConfirmation confirm) noexcept {
    if (start.beyond) return 0;
    const Text whole = word;
    if (options.stripWord != 0) word = StripDelimiters(word, options.table.data());
    if (text.length < word.length) return 0;
    if (word.length == 0 && options.multiple == 0) return 0;

    WordSearch search;
    search.text = text.data;
    search.n = text.length;
    search.word = word.data;
    search.m = word.length;
    search.options = &options;
    search.foldMap = foldMap;
    search.confirm = confirm;
    search.wordOffset = static_cast<std::int32_t>(word.data - whole.data);
    DelimiterTable stops;
    if (options.quoted != 0) {
        stops = options.table;
        stops[QuotationMark] = 1;
        stops[Apostrophe] = 1;
        search.stops = stops.data();
    }

    if (options.backward != 0 || start.negative) {
        const std::int32_t end = start.negative || start.position > 0 ? start.position : text.length;
        return FindWordBackward(search, end);
    }
    return FindWordForward(search, start.position > 0 ? start.position - 1 : 0);
}

}  // namespace lix
