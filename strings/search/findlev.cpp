// FINDLEV: the position of a word in a string, optionally only where it
// stands alone (preceded and/or followed by a non-word character).
#include <array>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/argument_reader.h"
#include "strings/common/messages.h"
#include "strings/common/search_region.h"
#include "strings/common/trimmed_length.h"
#include "strings/search/descriptors.h"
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
    ArgumentRoles roles;
    if (const int extra = SortOptionalByKind(args, Function::FINDLEV, roles); extra != NoArgument) {
        return args.reject(extra);
    }
    const Text string = args.text(roles.text);
    SearchRegion region = WholeString(string);
    StartOutcome outcome = StartOutcome::Search;
    if (args.present(roles.start)) {
        outcome = RegionFromStart(string, args.number(roles.start), region);
        if (outcome == StartOutcome::Missing) {
            *result = host::missingValue();
            return StatusMissingResult;
        }
    }

    const Text word = args.text(roles.second);
    WordPattern pattern{word.data, word.length > 0 ? word.length : 0};
    bool trim = false;
    WalkModifiers(args.text(roles.modifiers), Function::FINDLEV, [&](char letter) noexcept {
        switch (letter) {
            case 'I': pattern.ignoreCase = true; break;
            case 'P': pattern.preceded = true; break;
            case 'S': pattern.followed = true; break;
            case 'W': pattern.preceded = pattern.followed = true; break;
            case 'T': trim = true; break;
        }
    });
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
        return args.reject(roles.second, Message::SearchWordTooLong, Function::FINDLEV.name, roles.second + 1);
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
