// Forwarding header: the session context's creation and fetch live in
// session/session_context.h, the fetch under the name SessionContextFor.
// Include that instead.
#pragma once

#include "session/session_context.h"

namespace lix {

inline SessionContext* sessionContext(CallContext* context) noexcept { return SessionContextFor(context); }

}  // namespace lix
