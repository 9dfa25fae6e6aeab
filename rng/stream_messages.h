// Coded messages of the random-number side and the filter they pass through.
#pragma once

#include <cstdint>

#include "host/host_services.h"

namespace lix::rng {

// A coded message and the severity at which it is issued (0-1 information,
// 2 note, 3 warning, 4 error).
struct CodedMessage {
    std::uint32_t code;
    std::int32_t severity;
};

// Messages that pass through IssueStreamMessage.
namespace StreamMessage {
inline constexpr CodedMessage SeedIgnored{0x8C7FE817, 3};      // seed, method name
inline constexpr CodedMessage SeedReplaced{0x8C7FE818, 3};     // seed value, maxSeed, name, seed, seed
inline constexpr CodedMessage SeedOutOfRange{0x8C7FE819, 4};   // x, limit, result
inline constexpr CodedMessage KeyIgnored{0x8C7FE81A, 3};       // key, method name
inline constexpr CodedMessage KeyValueInvalid{0x8C7FE81B, 4};  // key, maxKey, method name
inline constexpr CodedMessage KeyTooLarge{0x8C7FE81C, 4};      // key, limit, method name
inline constexpr CodedMessage Announce{0x8C7FE828, 2};         // method text, seed
inline constexpr CodedMessage AnnounceSeed{0x8C7FE829, 2};     // method text, seed, seed
inline constexpr CodedMessage AnnounceSeedKey{0x8C7FE82A, 2};  // method text, seed, seed, key, key
inline constexpr CodedMessage MethodSetUp{0x8C7FE851, 1};      // description (RANUNI: name)
inline constexpr CodedMessage StateSize{0x8C7FE852, 1};        // method name, state size
}  // namespace StreamMessage

// Messages the setting accessors issue directly, unfiltered.
namespace SettingMessage {
// text length, text, name length, name, -2^53, 2^53
inline constexpr CodedMessage IntegerInvalid{0x8C7FE8C8, 4};
// text length, text, name length, name
inline constexpr CodedMessage KeywordUnknown{0x8C7FE8C9, 4};
// name length, name
inline constexpr CodedMessage LimitReached{0x8C7FE8CA, 2};
}  // namespace SettingMessage

// Problem codes kept in a stream's status; never issued.
namespace StreamStatus {
inline constexpr std::uint32_t MethodUnknown = 0x8C7FE80B;
inline constexpr std::uint32_t HardwareMissing = 0x8C7FE80C;
inline constexpr std::uint32_t SeedNotTaken = 0x8C7FE80D;
inline constexpr std::uint32_t KeyNotTaken = 0x8C7FE80F;
inline constexpr std::uint32_t KeyInvalid = 0x8C7FE810;
inline constexpr std::uint32_t NoStream = 0x803FC002;
}  // namespace StreamStatus

inline constexpr std::int32_t SeverityInformation = 1;
inline constexpr std::int32_t SeverityNote = 2;
inline constexpr std::int32_t SeverityWarning = 3;
inline constexpr std::int32_t SeverityError = 4;

// The filter: the severity at which a message of `severity` is shown, or -1
// when it is not shown. Reads "OSENV.KRO_RNG_SEVERITY" and
// "OSENV.KRO_RNG_MESSAGES" afresh and consumes one unit of the note or error
// limit for a message that passes the threshold.
std::int32_t StreamMessageSeverity(std::int32_t severity) noexcept;

// Issues a coded status with no inserts at severity 4 (a failing service's status).
void IssueStatus(std::uint32_t status) noexcept;

// Issues a coded message about a stream or method through the filter.
// Returns 0 when nothing was issued or the issue succeeded, else the issue
// service's status (which is then issued itself at severity 4).
template <typename... Inserts>
std::uint32_t IssueStreamMessage(std::int32_t severity, std::uint32_t code,
                                 Inserts... inserts) noexcept {
    if (host::messageServices() == nullptr) return 0;
    const std::int32_t shown = StreamMessageSeverity(severity);
    if (shown < 0) return 0;
    const std::uint32_t status = host::issueCoded(shown, code, inserts...);
    if (status != 0) IssueStatus(status);
    return status;
}

template <typename... Inserts>
std::uint32_t IssueStreamMessage(CodedMessage message, Inserts... inserts) noexcept {
    return IssueStreamMessage(message.severity, message.code, inserts...);
}

}  // namespace lix::rng
