// The session layer: the SessionContext in session slot 37, fetched by the
// entries that need it and created on the session's first such call.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "session/session_record.h"

namespace lix {

// The session's context, created when missing. When it cannot be made the
// host's fatal error 1016 is raised, which does not return.
SessionContext* SessionContextFor(CallContext* context) noexcept;

// Creates the context in slot 37 of the call's session. On any failure the
// slot is left empty; the status says why.
std::uint32_t CreateSessionContext(CallContext* context) noexcept;

}  // namespace lix
