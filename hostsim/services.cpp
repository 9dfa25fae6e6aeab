// Placeholder HostServices: a record of null words and setters that keep
// nothing, so the host links before the full services are in place.
#include "hostsim/services.h"

#include <array>

namespace hostsim {

namespace {
std::array<void*, 36> emptyRecord{};
}  // namespace

Services::Services(MessageLog&) {}
Services::~Services() = default;
void** Services::record() { return emptyRecord.data(); }
void Services::setDouble(std::string_view, double) {}
void Services::setInteger(std::string_view, std::int64_t) {}
void Services::setText(std::string_view, std::string_view) {}
void Services::remove(std::string_view) {}
std::optional<SettingValue> Services::get(std::string_view) const { return std::nullopt; }
void Services::failNextSettingsCall(std::uint32_t) {}
void Services::setMessageServicesPresent(bool) {}
void Services::setIssueStatus(std::uint32_t) {}
void Services::setHardwareRandom(std::optional<bool>) {}
void Services::setClock(std::function<double()>) {}
void Services::setProcessWord(std::uint64_t) {}
void Services::setTaskWord(std::uint64_t) {}

}  // namespace hostsim
