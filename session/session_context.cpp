/*
 * Builds the per-session SessionContext in the host pool and keeps it in the session slot.
 * SessionContextFor returns the stored context, or creates it on the session's first call.
 * Creation stores the slot first and then fills the context in order: a random stream seeded from
 * the -rngseed start-up option, two constants, the YEARCUTOFF option, the short text and its
 * length, and two 256-byte pool tables. Any failure after the slot is stored empties it again, so
 * a later call starts creation from scratch.
 */
#include "session/session_context.h"

#include <bit>
#include <cstring>

#include "host/host.h"
#include "rng/random_stream.h"
#include "session/startup_option.h"
#include "strings/common/trimmed_length.h"

namespace lix {
namespace {

// Emptying the slot makes SessionContextFor see null and try creation again.
void ClearSlot(CallContext* context) noexcept {
    host::storeSessionSlot(context, SessionContextSlot, nullptr);
}

// One byte per possible byte value, so a table is indexed by a character read as unsigned.
std::uint8_t* TableFromPool(CallContext* context) noexcept {
    return static_cast<std::uint8_t*>(
        host::poolAllocate(context->pool, 256, PoolFlags::SessionTable));
}

}  // namespace

std::uint32_t CreateSessionContext(CallContext* context) noexcept {
    auto* session = static_cast<SessionContext*>(
        host::poolAllocate(context->pool, sizeof(SessionContext), PoolFlags::SessionContext));
    if (session == nullptr) return StatusNoSessionContext;
    // The slot is filled before the context is complete, so every failure below must call
    // ClearSlot.
    host::storeSessionSlot(context, SessionContextSlot, session);

    // The option value is 0 when absent and 1 when given without a value; it is widened to 64
    // bits, so -1 becomes the seed 2^64 - 1.
    const std::int64_t seed = FindStartupOptionValue("-rngseed");
    session->randomStream = rng::CreateRandomStream(context, static_cast<std::uint64_t>(seed), 0);
    if (session->randomStream == nullptr) {
        ClearSlot(context);
        return StatusNoSessionContext;
    }

    session->zero = 0;
    session->minusPi = std::bit_cast<double>(MinusPiBits);

    // YEARCUTOFF and the short text are kept for the slot's other users;
    // this module does not read them again.
    const std::int64_t status =
        host::namedNumericOption("YEARCUTOFF", 10, session->yearCutoff, context);
    // A nonzero status from the option service is handed back unchanged as this function's status.
    if (status != 0) {
        ClearSlot(context);
        return static_cast<std::uint32_t>(status);
    }

    host::fillShortText(session->shortText);
    session->shortTextLength = static_cast<std::int16_t>(
        TrimmedLength(reinterpret_cast<const std::uint8_t*>(session->shortText), 8));

    std::uint8_t* delimiters = TableFromPool(context);
    if (delimiters == nullptr) {
        ClearSlot(context);
        return StatusNoSessionContext;
    }
    // Each of the seventeen default delimiters sets its own byte's flag to 1; no other entry is
    // written here.
    for (const char* d = DefaultDelimiters; *d != '\0'; ++d)
        delimiters[static_cast<std::uint8_t>(*d)] = 1;
    session->delimiterTable = delimiters;

    // The second table is stored as the pool gave it; nothing here writes into it.
    session->secondTable = TableFromPool(context);
    if (session->secondTable == nullptr) {
        ClearSlot(context);
        return StatusNoSessionContext;
    }
    return StatusOk;
}

// The creation status is not checked here; the slot is read again instead, and an empty slot
// raises the fatal error.
SessionContext* SessionContextFor(CallContext* context) noexcept {
    auto* session = static_cast<SessionContext*>(host::sessionSlot(context, SessionContextSlot));
    if (session != nullptr) return session;
    CreateSessionContext(context);
    session = static_cast<SessionContext*>(host::sessionSlot(context, SessionContextSlot));
    if (session == nullptr) host::fatalError(FatalNoSessionContext);
    return session;
}

}  // namespace lix
