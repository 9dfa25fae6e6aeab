// COMPLEV: the Levenshtein distance of two strings, capped at the cutoff.
#include <optional>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/trimmed_length.h"
#include "strings/compare/compare.h"
#include "strings/compare/descriptors.h"
#include "strings/compare/edit_arguments.h"
#include "strings/compare/levenshtein.h"

namespace lix {

// Returns StatusOk with min(distance, cutoff) in *result, or the scan's failing status, or
// StatusNoMemory. *result is written only on success.
std::uint32_t COMPLEV(ArgumentBlock* block, double* result) noexcept {
    const Arguments args(block);
    EditString strings[2];
    ReadEditStrings(args, strings);
    EditOptions options;
    if (const std::uint32_t status =
            ScanEditArguments(args, strings, levenshtein::Unbounded, Function::COMPLEV, options);
        status != StatusOk) {
        return status;
    }
    // Trailing blanks are dropped after the modifiers run, so L and N see the full text, and
    // trailing blanks never add to the distance.
    for (EditString& s : strings) s.length = TrimmedLength(s.data, s.length);

    // Working storage for long strings comes from the ScratchPool, taken under
    // a mark only when needed and released on return.
    std::optional<host::Scratch> scratch;
    // The scratch is created on the first request only, and the optional releases it on return.
    // Calls whose kernel needs no storage never take one.
    auto allocate = [&scratch](std::size_t bytes) noexcept -> void* {
        if (!scratch) scratch.emplace();
        return scratch->allocate(bytes);
    };
    // ScanEditArguments keeps the cutoff within 1..Unbounded, so it fits an int32.
    const auto cutoff = static_cast<std::int32_t>(options.cutoff);
    const std::int32_t distance =
        options.ignoreCase
            ? levenshtein::CappedDistance(strings[0].data, strings[0].length, strings[1].data,
                                          strings[1].length, cutoff,
                                          levenshtein::Folded{host::uppercaseMap()}, allocate)
            : levenshtein::CappedDistance(strings[0].data, strings[0].length, strings[1].data,
                                          strings[1].length, cutoff, levenshtein::Identity{},
                                          allocate);
    // A negative result arises only when allocate returned null.
    if (distance < 0) return StatusNoMemory;
    *result = static_cast<double>(distance);
    return StatusOk;
}

}  // namespace lix
