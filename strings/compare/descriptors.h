// The edit-distance functions as they read their modifier lists: the
// letters each knows and how a letter it does not know is reported.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "strings/common/argument_reader.h"
#include "strings/common/messages.h"

namespace lix::Function {

// A letter COMPLEV or COMPGED does not know gets the formatted diagnostic,
// not message 6.
inline void ReportInvalidEditModifier(const char* name, std::int64_t letter) noexcept {
    host::formattedDiagnostic(Diagnostic::InvalidEditModifier, static_cast<int>(letter), name);
}

// COMPLEV(string1, string2[, cutoff | modifiers ...])
inline constexpr FunctionDescriptor COMPLEV{
    .name = "COMPLEV", .letters = " :ILN", .reportUnknown = ReportInvalidEditModifier};

// COMPGED(string1, string2[, cutoff | modifiers ...])
inline constexpr FunctionDescriptor COMPGED{
    .name = "COMPGED", .letters = " :ILN", .reportUnknown = ReportInvalidEditModifier};

}  // namespace lix::Function
