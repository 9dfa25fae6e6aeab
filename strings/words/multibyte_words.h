// Where COUNTW and FINDW hand a call to their multibyte scans.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "strings/words/delimiters.h"

namespace lix {

// Takes the call of `function` when its text holds multibyte characters of
// the session encoding: true with the entry's status in `status` when it
// made the result, false when the single-byte scan is to run. The multibyte
// scans are not built yet, so every call stays on the single-byte path.
bool MultibyteWordScan(WordFunction function, ArgumentBlock* block, EncodingObject* encoding,
                       double* result, std::uint32_t& status) noexcept;

}  // namespace lix
