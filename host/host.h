// Thin typed wrappers over the host's services. String and generator code
// reaches the host only through these functions; no other code indexes a
// HostVector or HostServices word.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/records.h"

namespace lix::host {

// ------------------------------------------------------- module-wide state

// The two pointers mcn_main keeps: the HostVector and its word 82.
struct HostPointers {
    void** vector;
    void** services;
};
HostPointers& hostPointers() noexcept;

inline void** hostVector() noexcept { return hostPointers().vector; }
inline void** hostServices() noexcept { return hostPointers().services; }

template <typename T>
inline T vectorWord(int word) noexcept {
    return reinterpret_cast<T>(hostVector()[word]);
}

inline const std::uint8_t* uppercaseMap() noexcept {
    return vectorWord<const std::uint8_t*>(HostVectorWord::UppercaseMap);
}
inline const std::uint8_t* lowercaseMap() noexcept {
    return vectorWord<const std::uint8_t*>(HostVectorWord::LowercaseMap);
}
inline const std::uint8_t* charClassTable() noexcept {
    return vectorWord<const std::uint8_t*>(HostVectorWord::CharClassTable);
}
inline HostPool* tablePool() noexcept { return vectorWord<HostPool*>(HostVectorWord::TablePool); }

// The root record, or null when the host has none (word 95 nonzero).
inline RootRecord* rootRecord() noexcept {
    if (hostVector()[HostVectorWord::NoRootRecord] != nullptr) return nullptr;
    return vectorWord<RootRecord*>(HostVectorWord::RootRecord);
}

// The session-encoding information, or null when the host gives none.
inline const SessionEncodingInfo* sessionEncoding() noexcept {
    auto* record = vectorWord<SessionEncodingRecord*>(HostVectorWord::SessionEncoding);
    return record != nullptr ? record->info : nullptr;
}
inline bool multibyteSession() noexcept {
    const SessionEncodingInfo* info = sessionEncoding();
    return info != nullptr && info->multibyte != 0;
}

// The EncodingObject of the session encoding, made through the case
// services on first use and cached there; null when the host has none.
EncodingObject* encodingObject() noexcept;

// ------------------------------------------------------------- host calls

// Entry e of host module m, typed; marks module m as called first. Calls on
// many threads mark the one process-wide byte at once: the store is atomic
// (a plain byte store on every target), so that they do not race.
template <typename Fn>
inline Fn hostCall(HostCallId id) noexcept {
    auto* flags = vectorWord<std::uint8_t*>(HostVectorWord::HostCallFlags);
    std::atomic_ref<std::uint8_t>(flags[id.module]).store(1, std::memory_order_relaxed);
    auto** modules = vectorWord<void***>(HostVectorWord::HostCallTable);
    return reinterpret_cast<Fn>(modules[id.module][id.entry]);
}

// Message inserts travel as 64-bit integers, doubles or pointers.
template <typename T>
inline auto insertValue(T value) noexcept {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<const void*>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else {
        static_assert(std::is_integral_v<T>, "inserts are integers, doubles or texts");
        return static_cast<std::int64_t>(value);
    }
}

// Issues a named message of catalog 744 (strings/common/messages.h): its
// inserts are converted to the types the message declares, so a wrong one
// does not compile. There is no way to issue one by its bare number.
template <typename... Inserts>
inline void issueMessage(CatalogMessage<Inserts...> message,
                         std::type_identity_t<Inserts>... inserts) noexcept {
    hostCall<HostCallFn::IssueMessage>(HostCall::IssueMessage)(StringMessageCatalog, message.number(),
                                                                insertValue(inserts)...);
}

// A printf-style diagnostic whose format starts with its class ("%2z", "%3z").
template <typename... Values>
inline void formattedDiagnostic(const char* format, Values... values) noexcept {
    hostCall<HostCallFn::FormattedDiagnostic>(HostCall::FormattedDiagnostic)(format, values...);
}

// The host's fatal error; it does not return.
[[noreturn]] void fatalError(std::int64_t code) noexcept;

// Formats x with format code 99 in a field of `width`; returns the reported length.
std::int32_t formatNumber(double x, std::int32_t width, char* buffer, CallContext* context) noexcept;

void* poolReallocate(HostPool* pool, void* block, std::int64_t oldSize, std::int64_t newSize) noexcept;
void hexadecimalText(const std::uint8_t* bytes, std::int64_t n, char* output) noexcept;
void storeSessionSlot(CallContext* context, std::int64_t slot, void* pointer) noexcept;

// Option text (option number, room in/out); the text is copied into buffer.
std::int64_t optionText(std::int64_t option, char* buffer, std::int64_t* length,
                        CallContext* context) noexcept;
void reportOptionStatus(std::int64_t status) noexcept;
std::int64_t namedNumericOption(const char* name, std::int64_t nameLength, void* value,
                                CallContext* context) noexcept;
void fillShortText(char* field8) noexcept;
void optionFoundOuter(std::int64_t phase) noexcept;
void optionFoundInner() noexcept;
std::int64_t parseInteger(const char* text, std::int64_t length, std::int64_t* used,
                          std::int64_t* value) noexcept;
std::int64_t multibytePosition(const std::uint8_t* text, std::int64_t length, std::int64_t start,
                               std::int64_t mode) noexcept;
std::int64_t multibyteCharKind(MultibyteScanState* state, std::int64_t index) noexcept;

// ------------------------------------------------------------------ pools

// HostPool word 0: a zero-filled block, or null.
inline void* poolAllocate(HostPool* pool, std::uint64_t size, std::uint32_t flags) noexcept {
    return pool->allocate(pool, size, flags);
}
// HostPool word 5: the block grown (possibly moved) to `size` bytes, or null.
inline void* poolResize(HostPool* pool, void* block, std::uint64_t size, std::uint32_t flags) noexcept {
    return pool->reallocate(pool, block, size, flags);
}

// Working storage from the ScratchPool, handed out after a mark and given
// back by release() on every way out.
class Scratch {
public:
    Scratch() noexcept;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { release(); }

    // n bytes, or null (the caller then returns StatusNoMemory).
    void* allocate(std::uint64_t n, std::uint64_t flags = 0) noexcept;
    void release() noexcept;

private:
    ScratchPool* pool_;
    std::uint8_t* mark_;
    bool released_ = false;
};

// ------------------------------------------------------- values and calls

inline bool isMissing(double x) noexcept {
    return (std::bit_cast<std::uint64_t>(x) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}
inline double missingValue() noexcept { return std::bit_cast<double>(MissingValueBits); }

// Re-encodes the character arguments of 'x' sites in the call form.
void reencodeArguments(ArgumentBlock* block) noexcept;

// The SessionContext in slot 37 of the call's session, or null.
void* sessionSlot(CallContext* context, int slot) noexcept;

}  // namespace lix::host
