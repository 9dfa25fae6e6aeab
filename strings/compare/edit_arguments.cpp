/*
 * Prepares the two strings and the cutoff of an edit-distance call. ScanEditArguments walks the
 * arguments after the two strings. Numeric ones set the cutoff. Character ones are modifier lists:
 * WalkModifiers hands ApplyEditModifiers one letter at a time, and it applies that letter to both
 * strings at once. The strings are only moved forward or pointed at their own nameBuffer, so the
 * argument text stays untouched.
 */
#include "strings/compare/edit_arguments.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "strings/common/name_rules.h"
#include "strings/common/trimmed_length.h"

namespace lix {

std::int32_t DecodeNameLiteral(const std::uint8_t* text, std::int32_t length,
                               std::uint8_t* buffer, const std::uint8_t* upper) noexcept {
    const std::int32_t n = TrimmedLength(text, length);
    // Trailing blanks are dropped first. A text of two bytes or fewer is rejected without parsing,
    // and a decoded length beyond NameBufferBytes counts as no literal either.
    if (n <= 2) return -1;
    const std::int64_t decoded = ParseNameLiteral(text, n, upper, buffer, NameBufferBytes);
    return decoded <= NameBufferBytes ? static_cast<std::int32_t>(decoded) : -1;
}

namespace {

// Replaces s by its decoded name literal when it is one. Decoding goes
// through a local buffer: s may already point at its own name buffer.
void DecodeInPlace(EditString& s, const std::uint8_t* upper) noexcept {
    std::uint8_t decoded[NameBufferBytes];
    const std::int32_t n = DecodeNameLiteral(s.data, s.length, decoded, upper);
    // When the text is no literal, s is left exactly as it was.
    if (n < 0) return;
    std::memcpy(s.nameBuffer, decoded, static_cast<std::size_t>(n));
    s.data = s.nameBuffer;
    s.length = n;
}

void SkipLeadingBlanks(EditString& s) noexcept {
    while (s.length > 0 && s.data[0] == ' ') {
        ++s.data;
        --s.length;
    }
}

}  // namespace

void ApplyEditLetter(char letter, EditString& s, const std::uint8_t* upper) noexcept {
    if (letter == 'L') SkipLeadingBlanks(s);
    if (letter == 'N') DecodeInPlace(s, upper);
}

// Example: lengths 5 and 3 become 3 and 3; 5 and 0 become 1 and 0; 0 and 4 become 0 and 1; 0 and 0
// stay 0 and 0.
void TruncateToShorter(std::int32_t& l1, std::int32_t& l2) noexcept {
    if (l2 < l1) {
        l1 = std::max(l2, 1);
    } else if (l2 > 0) {
        l2 = std::max(l1, 1);
    }
}

void ApplyEditModifiers(Text list, EditString (&strings)[2], bool& ignoreCase,
                        const FunctionDescriptor& function) noexcept {
    const std::uint8_t* upper = host::uppercaseMap();
    bool truncateToShorter = false;
    // A ':' only sets a flag here. The truncation waits until every letter of the list has run, so
    // it measures the strings after any L or N.
    WalkModifiers(list, function, [&](char letter) noexcept {
        if (letter == ':') truncateToShorter = true;
        if (letter == 'I' || letter == 'N') ignoreCase = true;
        // String 1 first, then string 2.
        ApplyEditLetter(letter, strings[0], upper);
        ApplyEditLetter(letter, strings[1], upper);
    });
    if (truncateToShorter) TruncateToShorter(strings[0].length, strings[1].length);
}

std::uint32_t ScanEditArguments(const Arguments& args, EditString (&strings)[2],
                                std::int64_t ceiling, const FunctionDescriptor& function,
                                EditOptions& options) noexcept {
    options.cutoff = ceiling;
    for (int i = 2; i < args.count(); ++i) {
        if (!args.present(i)) continue;  // an optional argument left out
        if (args.isCharacter(i)) {
            ApplyEditModifiers(args.text(i), strings, options.ignoreCase, function);
            continue;
        }
        // A second cutoff is accepted only after one that set no limit.
        if (options.cutoff < ceiling) return args.reject(i);
        const double x = args.number(i);
        if (host::isMissing(x) || x < 1) return args.reject(i);
        // Example with a ceiling of 999999: 1e7 becomes 999999, 2.5 fails the whole-number test
        // below, and 0 or a missing value was already rejected above.
        if (x > static_cast<double>(ceiling)) {
            options.cutoff = ceiling;
            continue;
        }
        const auto whole = static_cast<std::int64_t>(x);
        if (static_cast<double>(whole) != x) return args.reject(i);
        options.cutoff = whole;
    }
    return StatusOk;
}

}  // namespace lix
