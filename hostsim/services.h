// The HostServices record (HostVector word 82) of the substitute host: named
// settings, MessageServices, case services, transcoding and the clock,
// processor, process and task queries the random-number side uses.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "host/records.h"
#include "hostsim/message_log.h"

namespace hostsim {

// A setting's value: a double (type 2), a 64-bit integer (type 3) or UTF-16 text (type 4).
using SettingValue = std::variant<double, std::int64_t, std::u16string>;

// Statuses of this host's own failures; to the module any nonzero status is one.
namespace ServiceStatus {
inline constexpr std::uint32_t BufferTooSmall = 0x803FC0A1;  // output does not fit
inline constexpr std::uint32_t BadRequest = 0x803FC0A2;      // malformed arguments
}  // namespace ServiceStatus

class Services {
public:
    explicit Services(MessageLog& log);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The record to store in HostVector word 82.
    void** record();

    // The query service (word 33) is called without its record, so it
    // answers from the Services last made current on the calling thread: a
    // Services is current on its thread once made, and a Host makes its own
    // current with itself (Host::makeCurrent). On a thread with none current
    // it answers from the bound host's (made default by its binding), else
    // nothing. No limit on how many live.
    void makeCurrent();
    static void clearCurrent();
    void makeDefault();
    void forgetDefault();

    // Settings. Names and texts are given as UTF-8 (a byte that is not UTF-8
    // counts as ISO-8859-1) and kept as UTF-16.
    void setDouble(std::string_view name, double value);
    void setInteger(std::string_view name, std::int64_t value);
    void setText(std::string_view name, std::string_view utf8);
    void remove(std::string_view name);
    std::optional<SettingValue> get(std::string_view name) const;
    // Makes the next qkNameValueGet or qkNameValueSet call fail with this
    // status and change nothing (0 clears it).
    void failNextSettingsCall(std::uint32_t status);

    // The EncodingObject the case services' factory (word 123) makes for the
    // session; null (the default) in single-byte sessions. Empties the cache word.
    void setEncodingObject(lix::EncodingObject* object);

    // Without MessageServices the record's word 26 is null.
    void setMessageServicesPresent(bool present);
    // Makes every MessageServices issue call return this status (0: succeed).
    // The message is logged all the same, so tests see what was asked for.
    void setIssueStatus(std::uint32_t status);

    // Processor query: nullopt reports the real processor's instruction.
    void setHardwareRandom(std::optional<bool> available);
    // Clock query: the reading, in seconds. Default: a steady clock; an empty
    // function restores it.
    void setClock(std::function<double()> clock);
    void setProcessWord(std::uint64_t value);  // words 5 and 6 of the process information
    void setTaskWord(std::uint64_t value);     // word 7 of the current task record

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hostsim
