// The per-session context in session slot 37: fetched by the entries that
// need it and created on the session's first such call.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/session_context.h"

namespace lix {

// The session's context, created when missing. When it cannot be made the
// host's fatal error 1016 is raised, which does not return.
SessionContext* sessionContext(CallContext* context) noexcept;

// Creates the context in slot 37 of the call's session. On any failure the
// slot is left empty; the status says why.
std::uint32_t CreateSessionContext(CallContext* context) noexcept;

// The value of a start-up option: 0 when absent, 1 when present without a
// value, else its integer value.
std::int32_t FindStartupOptionValue(const char* name) noexcept;

}  // namespace lix
