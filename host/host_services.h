// Thin typed wrappers over the HostServices record (HostVector word 82) and
// its MessageServices record. The random-number side reaches the host only
// through these functions, and the vector levels read their setting through
// nameValueGet (strings/simd/level.cpp). Every wrapper tolerates a host that has no
// HostServices record at all: settings are then not found, messages and
// lines go nowhere and queries leave their buffers untouched.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/host.h"
#include "host/records.h"

namespace lix::host {

// Values passed through a variadic host service: every integer as a 64-bit
// word (the host reads each argument from an 8-byte slot), doubles as
// doubles, texts as pointers.
template <typename T>
inline auto serviceValue(T value) noexcept {
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<const void*>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_signed_v<T>) {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "unsupported value");
        return static_cast<std::int64_t>(value);
    } else {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "unsupported value");
        return static_cast<std::uint64_t>(value);
    }
}

// HostServices word 13: whether a setting of that name exists.
bool settingDefined(const char16_t* name, std::int64_t length) noexcept;

// HostServices word 14: reads a setting of `type` into buffer; byteCount is
// the room on entry and the bytes stored on return.
std::uint32_t nameValueGet(const char16_t* name, std::int64_t length, std::int64_t type,
                           void* buffer, std::int64_t* byteCount) noexcept;

// HostServices word 15: creates or replaces a setting.
std::uint32_t nameValueSet(const char16_t* name, std::int64_t length, std::int64_t type,
                           const void* value, std::int64_t byteCount) noexcept;

// HostServices word 26: the MessageServices record, or null.
void** messageServices() noexcept;

// HostServices word 27, word 31 of its record: the upper case of one UTF-16
// unit. Returns false (and leaves `upper` alone) when the host has no case services.
bool uppercaseUnit(char16_t unit, char16_t* upper) noexcept;

// HostServices word 33: fills buffer with the answer to a query.
void query(std::int64_t code, void* buffer, std::int64_t selector) noexcept;

// HostServices word 35: 8-bit text to UTF-16; outBytes receives the bytes written.
std::uint32_t transcode(const char* text, std::int64_t length, char16_t* buffer,
                        std::int64_t bufferBytes, std::int64_t* outBytes) noexcept;

// HostServices word 11: the current task record, or null.
void** currentTask() noexcept;

// MessageServices word 5: prints one line at `level` (0 dumps, 1 traces, 4 failures).
template <typename... Values>
inline std::uint32_t printLine(std::int64_t level, const char16_t* format, Values... values) noexcept {
    void** messages = messageServices();
    if (messages == nullptr) return 0;
    auto fn = reinterpret_cast<HostServicesFn::PrintLine>(messages[MessageServicesWord::PrintLine]);
    return fn(messages, level, format, 0, serviceValue(values)...);
}

// MessageServices word 4: formats values into buffer (capacity in UTF-16 units).
template <typename... Values>
inline std::uint32_t formatText(const char16_t* format, char16_t* buffer, std::int64_t capacity,
                                std::int64_t* outLength, Values... values) noexcept {
    void** messages = messageServices();
    if (messages == nullptr) return 0;
    auto fn = reinterpret_cast<HostServicesFn::Format>(messages[MessageServicesWord::Format]);
    return fn(messages, format, 0, buffer, capacity, outLength, serviceValue(values)...);
}

// MessageServices word 7: issues a coded message with its inserts.
template <typename... Inserts>
inline std::uint32_t issueCoded(std::int64_t severity, std::uint32_t code, Inserts... inserts) noexcept {
    void** messages = messageServices();
    if (messages == nullptr) return 0;
    auto fn = reinterpret_cast<HostServicesFn::Issue>(messages[MessageServicesWord::Issue]);
    return fn(messages, severity, code, serviceValue(inserts)...);
}

}  // namespace lix::host
