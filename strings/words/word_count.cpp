#include "strings/words/word_count.h"

#include "strings/common/character_set.h"
#include "strings/common/quoted_sections.h"
#include "strings/common/set_scan.h"

namespace lix {

namespace {

// Word starts among the n bytes: non-delimiters that follow a delimiter, the
// byte before the first counting as a delimiter when `previous` is 1.
std::int64_t CountRunStarts(const std::uint8_t* text, std::int32_t n, const std::uint8_t* delimiters,
                            std::uint32_t previous) noexcept {
    return CountRunStartsOutsideSet(text, n, delimiters, previous);
}

// With Q the words are counted as without it, except that each quoted
// section is a run of word bytes: the quote-free stretches between sections
// go through the plain counters, and each section's opening quote starts a
// word when a delimiter (or the text's start) lies before it. A section
// that stays open ends the scan. Scanning from the end pairs the quotes from
// their right-hand end, which can place the sections differently. The level
// of the vector kernels is asked once for the whole text.

std::int64_t CountQuotedForward(const std::uint8_t* text, std::int32_t n, const std::uint8_t* d,
                                bool multiple) noexcept {
    const simd::Level level = pair_scan::LevelFor(n);
    std::int64_t count = multiple ? 1 : 0;
    std::uint32_t previous = 1;
    std::int32_t i = 0;
    for (;;) {
        const std::int32_t quote = FirstQuote(level, text, i, n);
        const std::int32_t stretchEnd = quote < 0 ? n : quote;
        if (multiple) {
            count += set_scan::Count(level, text + i, stretchEnd - i, d);
        } else if (stretchEnd > i) {
            count += set_scan::CountRunStarts(level, text + i, stretchEnd - i, d, previous);
            previous = d[text[stretchEnd - 1]];
        }
        if (quote < 0) return count;
        if (!multiple) count += previous;
        i = QuotedSectionEnd(text, n, quote);
        if (i < 0) return count;
        previous = 0;  // the closing quote is a word byte
    }
}

std::int64_t CountQuotedBackward(const std::uint8_t* text, std::int32_t n, const std::uint8_t* d,
                                 bool multiple) noexcept {
    const simd::Level level = pair_scan::LevelFor(n);
    std::int64_t count = multiple ? 1 : 0;
    std::int32_t j = n;
    for (;;) {
        const std::int32_t quote = LastQuote(level, text, j);
        const std::int32_t stretchStart = quote + 1;
        if (multiple) {
            count += set_scan::Count(level, text + stretchStart, j - stretchStart, d);
        } else {
            // Before the stretch lies the quote, a word byte, or the text's start.
            count += set_scan::CountRunStarts(level, text + stretchStart, j - stretchStart, d, quote < 0 ? 1 : 0);
        }
        if (quote < 0) return count;
        const std::int32_t open = QuotedSectionStart(text, quote);
        if (open < 0) return multiple ? count : count + 1;  // the section's word starts the text
        if (!multiple && (open == 0 || d[text[open - 1]] != 0)) ++count;
        j = open;
    }
}

}  // namespace

std::int64_t CountWordRuns(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* delimiters) noexcept {
    return CountRunStarts(text, n, delimiters, 1);
}

std::int64_t CountWords(const std::uint8_t* text, std::int32_t n, const CountWOptions& options) noexcept {
    const std::uint8_t* d = options.table.data();
    const bool multiple = options.multiple != 0;
    if (n < 0) n = 0;
    if (options.quoted == 0) {
        // Either direction gives the same count.
        return multiple ? CountInSet(text, n, d) + 1 : CountWordRuns(text, n, d);
    }
    return options.backward != 0 ? CountQuotedBackward(text, n, d, multiple)
                                 : CountQuotedForward(text, n, d, multiple);
}

}  // namespace lix
