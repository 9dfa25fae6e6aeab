// FINDLEV: the position of a word in a string, optionally only where it
// stands alone (preceded and/or followed by a non-word character).
#include <array>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/search_region.h"
#include "strings/common/trimmed_length.h"
#include "strings/search/search.h"
#include "strings/search/shift_and.h"

namespace lix {

namespace {

// Word characters: letters, digits (class bits 0x07) and the underscore.
std::array<std::uint8_t, 256> WordCharacters(const std::uint8_t* classes) noexcept {
    std::array<std::uint8_t, 256> flags{};
    for (int c = 0; c < 256; ++c) {
        flags[static_cast<std::size_t>(c)] = (classes[c] & CharClass::LetterOrDigit) != 0 || c == '_';
    }
    return flags;
}

}  // namespace

std::uint32_t FINDLEV(ArgumentBlock* block, double* result) noexcept {
    const Arguments args(block);
    // The third argument takes no part in the search, but must not be missing.
    if (!args.present(2) || (args.isNumeric(2) && host::isMissing(args.number(2)))) {
        *result = host::missingValue();
        return StatusMissingResult;
    }
    const Text string = args.text(0);
    OptionalArguments optional;
    if (!SortOptionalArguments(args, 3, optional)) return args.reject(4);
    SearchRegion region = WholeString(string);
    StartOutcome outcome = StartOutcome::Search;
    if (optional.start >= 0 && args.present(optional.start)) {
        outcome = RegionFromStart(string, args.number(optional.start), region);
        if (outcome == StartOutcome::Missing) {
            *result = host::missingValue();
            return StatusMissingResult;
        }
    }

    const Text word = args.text(1);
    WordPattern pattern{word.data, word.length > 0 ? word.length : 0};
    bool trim = false;
    if (optional.modifiers >= 0) {
        const Text list = args.text(optional.modifiers);
        const std::uint8_t* upper = host::uppercaseMap();
        for (std::int32_t k = 0; k < list.length; ++k) {
            switch (const std::uint8_t c = upper[list.data[k]]) {
                case 'I': pattern.ignoreCase = true; break;
                case 'P': pattern.preceded = true; break;
                case 'S': pattern.followed = true; break;
                case 'W': pattern.preceded = pattern.followed = true; break;
                case 'T': trim = true; break;
                default: host::issueMessage(6, "FINDLEV", c); break;
            }
        }
    }
    if (outcome == StartOutcome::NotFound) {
        *result = 0;
        return StatusOk;
    }
    if (trim) {
        region.trimTrailingBlanks();
        pattern.length = TrimmedLength(pattern.word, pattern.length);
    }
    // The region is always searched forward, also for a start of 0 or less.
    const std::int32_t positions = pattern.positions();
    if (positions >= 64) {
        host::issueMessage(7, "FINDLEV", 2);
        return args.reject(1);
    }
    *result = 0;
    if (positions == 0) return StatusOk;  // an empty word alone never matches

    const auto wordChars = WordCharacters(host::charClassTable());
    const std::uint8_t* upper = host::uppercaseMap();
    const std::uint8_t* lower = host::lowercaseMap();
    const std::int32_t offset =
        positions < 32
            ? ShiftAndSearch<std::uint32_t>(region.data, region.length, pattern, wordChars.data(), upper, lower)
            : ShiftAndSearch<std::uint64_t>(region.data, region.length, pattern, wordChars.data(), upper, lower);
    if (offset >= 0) *result = region.position(offset);
    return StatusOk;
}

}  // namespace lix
