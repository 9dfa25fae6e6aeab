#include "host/host_services.h"

namespace lix::host {

namespace {

template <typename T>
T serviceWord(int word) noexcept {
    void** services = hostServices();
    return services != nullptr ? reinterpret_cast<T>(services[word]) : nullptr;
}

}  // namespace

bool settingDefined(const char16_t* name, std::int64_t length) noexcept {
    auto fn = serviceWord<HostServicesFn::Defined>(HostServicesWord::Defined);
    return fn != nullptr && fn(hostServices(), name, length) != 0;
}

std::uint32_t nameValueGet(const char16_t* name, std::int64_t length, std::int64_t type,
                           void* buffer, std::int64_t* byteCount) noexcept {
    auto fn = serviceWord<HostServicesFn::NameValueGet>(HostServicesWord::NameValueGet);
    if (fn == nullptr) return SettingStatus::NotFound;
    return fn(hostServices(), name, length, type, buffer, byteCount);
}

std::uint32_t nameValueSet(const char16_t* name, std::int64_t length, std::int64_t type,
                           const void* value, std::int64_t byteCount) noexcept {
    auto fn = serviceWord<HostServicesFn::NameValueSet>(HostServicesWord::NameValueSet);
    if (fn == nullptr) return SettingStatus::NotFound;
    return fn(hostServices(), name, length, 1, type, value, byteCount, 0, 0);
}

void** messageServices() noexcept {
    return serviceWord<void**>(HostServicesWord::MessageServices);
}

bool uppercaseUnit(char16_t unit, char16_t* upper) noexcept {
    void** cases = serviceWord<void**>(HostServicesWord::CaseServices);
    if (cases == nullptr || cases[CaseServicesWord::Uppercase] == nullptr) return false;
    auto fn = reinterpret_cast<HostServicesFn::Uppercase>(cases[CaseServicesWord::Uppercase]);
    *upper = static_cast<char16_t>(fn(cases, unit, 1));
    return true;
}

void query(std::int64_t code, void* buffer, std::int64_t selector) noexcept {
    auto fn = serviceWord<HostServicesFn::Query>(HostServicesWord::Query);
    if (fn != nullptr) fn(code, buffer, selector);
}

std::uint32_t transcode(const char* text, std::int64_t length, char16_t* buffer,
                        std::int64_t bufferBytes, std::int64_t* outBytes) noexcept {
    void** record = serviceWord<void**>(HostServicesWord::Transcode);
    if (record == nullptr) return SettingStatus::NotFound;
    auto** service = static_cast<void**>(record[TranscodeRecordWord]);
    if (service == nullptr) return SettingStatus::NotFound;
    auto fn = reinterpret_cast<HostServicesFn::Transcode>(service[TranscodeServiceWord]);
    return fn(service, text, length, buffer, bufferBytes, outBytes, 0);
}

void** currentTask() noexcept {
    auto fn = serviceWord<HostServicesFn::CurrentTask>(HostServicesWord::CurrentTask);
    return fn != nullptr ? fn(hostServices()) : nullptr;
}

}  // namespace lix::host
