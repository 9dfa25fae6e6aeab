// COMPGED: the generalised edit distance of two strings, the least total
// cost of edit operations that build string 1 from string 2, under the
// session's CostTable (or the DefaultCostTable while the session has none).
//
// The shape of the Levenshtein dispatcher: the strings are prepared (the
// string with fewer bytes gives the columns, a common prefix is skipped but
// for its last byte, blanks and punctuation may be dropped and case
// folded, a common suffix is skipped but for its first byte, the skipped
// matches carried as the cost s), the cheap exits are taken (empty and
// equal strings, a length difference beyond the band), and only then is
// working storage taken for the table (compged_table.h), sized to the band.
// The preparation and the table are in compged_core.h; this entry reads the
// arguments and the session's table and lends the ScratchPool.
#include <cstdint>
#include <optional>

#include "host/arguments.h"
#include "host/host.h"
#include "session/session_context.h"
#include "strings/compare/compare.h"
#include "strings/compare/compged_core.h"
#include "strings/compare/cost_table.h"
#include "strings/compare/descriptors.h"
#include "strings/compare/edit_arguments.h"

namespace lix {

std::uint32_t COMPGED(ArgumentBlock* block, double* result) noexcept {
    const Arguments args(block);
    EditString strings[2];
    ReadEditStrings(args, strings);
    EditOptions options;
    if (const std::uint32_t status = ScanEditArguments(args, strings, ged::NoCutoff, Function::COMPGED, options);
        status != StatusOk) {
        return status;
    }

    const SessionContext* session = SessionContextFor(args.context());
    const std::int64_t* table =
        session->costTable != nullptr ? session->costTable : DefaultCostTable.word;
    if (table[cost::minLengthCost] == cost::NotSet) return StatusMissingResult;

    // Working storage comes from the ScratchPool, taken under a mark only when
    // the table is needed and released on return.
    std::optional<host::Scratch> scratch;
    auto allocate = [&scratch](std::uint64_t bytes) noexcept -> void* {
        if (!scratch) scratch.emplace();
        return scratch->allocate(bytes);
    };
    const ged::GedStrings pair{{strings[0].data, strings[1].data},
                               {strings[0].length, strings[1].length},
                               {strings[0].nameBuffer, strings[1].nameBuffer}};
    const ged::GedSetting setting{options.cutoff, options.ignoreCase, table, host::uppercaseMap(),
                                  host::charClassTable()};
    std::int64_t value = 0;
    if (!ged::Distance(pair, setting, allocate, simd::AllowedLevel, value)) return StatusNoMemory;
    *result = static_cast<double>(value);
    return StatusOk;
}

}  // namespace lix
