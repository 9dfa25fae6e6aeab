#include "rng/method_selection.h"

#include <array>
#include <cstring>
#include <string_view>

#include "host/host_services.h"
#include "rng/hardware.h"
#include "rng/methods/methods.h"
#include "rng/settings.h"
#include "rng/stream_messages.h"

namespace lix::rng {
namespace {

// Every accepted name and alias, with the method it selects.
struct Alias {
    std::u16string_view name;
    const char* method;
};
constexpr std::array<Alias, 32> Aliases{{
    {u"FRY2X32", "FRY2X32"},       {u"FRY2X64", "FRY2X64"},     {u"FRY4X64", "FRY4X64"},
    {u"HARD", "RDRAND"},           {u"HARDWARE", "RDRAND"},     {u"MH3", "MH3"},
    {u"MT", "MT64"},               {u"MT1998", "MT1998"},       {u"MT2002", "MT32"},
    {u"MT32", "MT32"},             {u"MT64", "MT64"},           {u"MTHYBRID", "MTHYBRID"},
    {u"PCG", "PCG64I"},            {u"PCG32I", "PCG32I"},       {u"PCG64I", "PCG64I"},
    {u"RANUNI", "RANUNI"},         {u"RDRAND", "RDRAND"},       {u"SUBKEY32", "SUBKEY32"},
    {u"SUBKEY64", "SUBKEY64"},     {u"TF", "FRY4X64"},          {u"TF2", "FRY2X64"},
    {u"TF4", "FRY4X64"},           {u"THREEFRY", "FRY4X64"},    {u"THREEFRY2X32", "FRY2X32"},
    {u"THREEFRY2X64", "FRY2X64"},  {u"THREEFRY4X64", "FRY4X64"}, {u"TRNG", "RDRAND"},
    {u"XOR64", "XOR64"},           {u"XOR128", "XOR128"},       {u"XOR1024", "XOR1024"},
    {u"XOR4096", "XOR4096"},       {u"XORGENS", "XORGENS"},
}};

constexpr const char* DefaultMethod = "MTHYBRID";
constexpr const char* HardwareMethod = "RDRAND";
constexpr std::int64_t NameBufferUnits = MethodNameCapacity;  // the wideName field

// Simple lower-case mapping of one UTF-16 unit, as far as it can decide a
// match against the all-ASCII alias names: ASCII and Latin-1 capitals, and
// the only two other units whose simple lower case is an ASCII letter, the
// capital I with dot above (to 'i') and the Kelvin sign (to 'k'). Every other
// non-ASCII unit has a non-ASCII lower case or none, so it matches no alias
// whether it is mapped or not.
constexpr char16_t lowerUnit(char16_t c) noexcept {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x0130) return u'i';
    if (c == 0x212A) return u'k';
    return c;
}

bool sameName(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerUnit(a[i]) != lowerUnit(b[i])) return false;
    return true;
}

void setUp(const char* methodName, GeneratorMethod* method) noexcept {
    for (const MethodEntry& entry : Methods) {
        if (std::strcmp(entry.name, methodName) == 0) {
            entry.setUp(method);
            return;
        }
    }
}

std::uint32_t fallBack(GeneratorMethod* method, std::uint32_t status) noexcept {
    setUp(DefaultMethod, method);
    return status;
}

// The name's units, measured when length is negative.
std::int64_t nameLength(const void* name, std::int64_t length, bool wide) noexcept {
    if (length >= 0) return length;
    std::int64_t n = 0;
    if (wide) {
        for (auto* p = static_cast<const char16_t*>(name); p[n] != 0; ++n) {
        }
    } else {
        n = static_cast<std::int64_t>(std::strlen(static_cast<const char*>(name)));
    }
    return n;
}

}  // namespace

std::uint32_t SelectMethod(const void* name, std::int64_t length, GeneratorMethod* method,
                           std::uint64_t flags) noexcept {
    if (method == nullptr) return 0;
    const bool wide = (flags & SelectWideName) != 0;
    std::int64_t first = 0;
    std::int64_t last = name != nullptr ? nameLength(name, length, wide) : 0;
    auto unitAt = [&](std::int64_t i) -> char16_t {
        return wide ? static_cast<const char16_t*>(name)[i]
                    : static_cast<char16_t>(static_cast<const unsigned char*>(name)[i]);
    };

    // Blanks around the name are ignored; 16 or more characters remaining is unusable.
    while (last > first && unitAt(last - 1) == u' ') --last;
    while (first < last && unitAt(first) == u' ') ++first;
    const std::int64_t n = last - first;
    if (n >= NameBufferUnits) return fallBack(method, StreamStatus::MethodUnknown);

    // The record's wideName field serves as the name buffer until set-up clears it.
    char16_t* buffer = method->wideName;
    std::int64_t units = 0;
    if (wide) {
        for (; units < n; ++units) buffer[units] = unitAt(first + units);
    } else if (n > 0) {
        std::int64_t bytes = 0;
        const auto* text = static_cast<const char*>(name) + first;
        if (host::transcode(text, n, buffer, (NameBufferUnits - 1) * 2, &bytes) == 0)
            units = bytes / 2;
    }
    if (units < 0 || units >= NameBufferUnits) units = 0;
    buffer[units] = 0;

    if (units == 0) {
        // No name: the setting, as read (its blanks are not removed).
        units = qknrtget(SettingMethod, 0, buffer, NameBufferUnits - 1);
        if (units <= 0) return fallBack(method, 0);
    }

    const std::u16string_view requested(buffer, static_cast<std::size_t>(units));
    for (const Alias& alias : Aliases) {
        if (!sameName(alias.name, requested)) continue;
        setUp(alias.method, method);
        if (std::strcmp(alias.method, HardwareMethod) == 0 && !HardwareAvailable())
            return fallBack(method, StreamStatus::HardwareMissing);
        return 0;
    }
    return fallBack(method, StreamStatus::MethodUnknown);
}

}  // namespace lix::rng
