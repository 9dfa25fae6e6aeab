/*
 * Reads options from the host's startup text and builds the per-session state kept in session slot
 * SessionContextSlot. FindStartupOptionValue scans blank-separated tokens for an option name,
 * ignoring case. CreateSessionContext allocates the session from the call's pool and stores it in
 * the slot. It then adds a random stream seeded from -rngseed, the YEARCUTOFF option, a short text
 * and two 256-byte tables. Any failure clears the slot and returns a status.
 */
#include "module/session_context.h"

#include <bit>
#include <cstring>

#include "host/host.h"
#include "rng/random_stream.h"
#include "strings/common/trimmed_length.h"

namespace lix {
namespace {

constexpr std::int64_t OptionTextRoom = 1024;
constexpr std::uint8_t Blank = CharClass::Blank;

void clearSlot(CallContext* context) noexcept {
    host::storeSessionSlot(context, SessionContextSlot, nullptr);
}

std::uint8_t* tableFromPool(CallContext* context) noexcept {
    return static_cast<std::uint8_t*>(
        host::poolAllocate(context->pool, 256, PoolFlags::SessionTable));
}

}  // namespace

// Returns 0 when the option is absent or the text cannot be read, 1 when the option is present
// without a value, and the parsed value after "=". When several tokens match, the last one
// decides.
std::int32_t FindStartupOptionValue(const char* name) noexcept {
    RootRecord* root = host::rootRecord();
    if (root == nullptr) return 0;

    // One byte more than the room given, so the terminating zero always fits.
    char text[OptionTextRoom + 1];
    std::int64_t length = OptionTextRoom;
    const std::int64_t status = host::optionText(
        OptionStartupText, text, &length, static_cast<CallContext*>(root->ownerContext));
    if (status != 0 || length <= 0) return 0;
    // The host may report more text than the buffer has room for, so the length is cut to the
    // buffer and text[length] stays inside it.
    if (length > OptionTextRoom) length = OptionTextRoom;
    text[length] = '\0';

    const std::uint8_t* upper = host::uppercaseMap();
    const std::uint8_t* classes = host::charClassTable();
    auto byte = [](const char* p) { return static_cast<std::uint8_t>(*p); };

    // A leading "-" and the blanks after it are dropped from the name, so "-rngseed" is sought as
    // "rngseed".
    if (*name == '-') {
        ++name;
        while (*name == ' ') ++name;
    }

    std::int32_t result = 0;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        while (p < end && (classes[byte(p)] & Blank) != 0) ++p;
        if (p >= end) break;

        // Compare the name with the token through the UppercaseMap; a "*" in
        // the token ends the name there.
        const char* n = name;
        while (*n != '\0' && *n != ' ' && p < end && upper[byte(n)] == upper[byte(p)]) {
            ++n;
            ++p;
        }
        bool nameEnded = *n == '\0' || *n == ' ';
        // With the name "rngseed", the token "RNG*" matches: the compare stops at "s" against "*",
        // and the star ends the name.
        if (!nameEnded && p < end && *p == '*') {
            ++p;
            nameEnded = true;
        }
        // A letter, digit or underscore after the match means the token is a longer word, so the
        // name "rngseed" does not match the token "rngseeds".
        const bool wordGoesOn =
            p < end && ((classes[byte(p)] & CharClass::LetterOrDigit) != 0 || *p == '_');
        if (nameEnded && !wordGoesOn) {
            result = 1;
            // A "=" right after the name or later in the same token gives the value.
            const char* q = p;
            while (q < end && *q != '=' && (classes[byte(q)] & Blank) == 0) ++q;
            if (q < end && *q == '=') {
                ++q;
                std::int64_t used = 0;
                std::int64_t value = 0;
                // A value that does not parse leaves the result at 1; a parsed value is narrowed
                // to 32 bits.
                if (host::parseInteger(q, end - q, &used, &value) == 0)
                    result = static_cast<std::int32_t>(value);
            }
        }
        while (p < end && (classes[byte(p)] & Blank) == 0) ++p;
    }

    if (result != 0) {
        host::optionFoundOuter(-1);
        host::optionFoundInner();
        host::optionFoundOuter(0);
    }
    return result;
}

std::uint32_t CreateSessionContext(CallContext* context) noexcept {
    auto* session = static_cast<SessionContext*>(
        host::poolAllocate(context->pool, sizeof(SessionContext), PoolFlags::SessionContext));
    if (session == nullptr) return StatusNoSessionContext;
    // The slot is set before the rest is built, so each later failure clears it and leaves no
    // half-built session in the slot.
    host::storeSessionSlot(context, SessionContextSlot, session);

    // Without the option the seed is 0; a negative value is passed on as its unsigned 64-bit
    // image.
    const std::int64_t seed = FindStartupOptionValue("-rngseed");
    session->randomStream = rng::CreateRandomStream(context, static_cast<std::uint64_t>(seed), 0);
    if (session->randomStream == nullptr) {
        clearSlot(context);
        return StatusNoSessionContext;
    }

    session->zero = 0;
    session->minusPi = std::bit_cast<double>(MinusPiBits);

    const std::int64_t status =
        host::namedNumericOption("YEARCUTOFF", 10, session->yearCutoff, context);
    if (status != 0) {
        clearSlot(context);
        return static_cast<std::uint32_t>(status);
    }

    host::fillShortText(session->shortText);
    session->shortTextLength = static_cast<std::int16_t>(
        TrimmedLength(reinterpret_cast<const std::uint8_t*>(session->shortText), 8));

    std::uint8_t* delimiters = tableFromPool(context);
    if (delimiters == nullptr) {
        clearSlot(context);
        return StatusNoSessionContext;
    }
    // Each byte of DefaultDelimiters gets 1 at its own index; other bytes keep whatever the pool
    // gave them.
    for (const char* d = DefaultDelimiters; *d != '\0'; ++d)
        delimiters[static_cast<std::uint8_t>(*d)] = 1;
    session->delimiterTable = delimiters;

    session->secondTable = tableFromPool(context);
    if (session->secondTable == nullptr) {
        clearSlot(context);
        return StatusNoSessionContext;
    }
    return StatusOk;
}

SessionContext* sessionContext(CallContext* context) noexcept {
    auto* session = static_cast<SessionContext*>(host::sessionSlot(context, SessionContextSlot));
    if (session != nullptr) return session;
    CreateSessionContext(context);
    session = static_cast<SessionContext*>(host::sessionSlot(context, SessionContextSlot));
    if (session == nullptr) host::fatalError(FatalNoSessionContext);
    return session;
}

}  // namespace lix
