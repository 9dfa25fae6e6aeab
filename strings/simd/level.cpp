#include "strings/simd/level.h"

#include <algorithm>
#include <iterator>

#include "host/host_services.h"

namespace lix::simd {

namespace {

// Whether the processor has what `level` adds to the levels below it. The
// compiler runtime also asks the system whether it saves the wider
// registers: a processor whose system does not counts as lacking them.
[[maybe_unused]] bool ProcessorHas(Level level) noexcept {
#if defined(LIX_SIMD_X86)
    __builtin_cpu_init();
    switch (level) {
        case Level::Portable: return true;
        case Level::Sse2: return __builtin_cpu_supports("sse2");
        case Level::Ssse3: return __builtin_cpu_supports("ssse3");
        case Level::Avx2: return __builtin_cpu_supports("avx2");
        case Level::Avx512bw: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return level == Level::Portable;
#endif
}

// Room for a level name and blanks around it; a longer text names no level.
constexpr std::int64_t SettingUnits = 32;

}  // namespace

Level ProcessorLevel() noexcept {
    Level best = Level::Portable;
    for (const Level level : Levels) {
        if (level > BuiltLevel || !ProcessorHas(level)) break;
        best = level;
    }
    return best;
}

std::optional<Level> LevelNamed(std::u16string_view name) noexcept {
    while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    for (const Level level : Levels) {
        const std::string_view known = LevelName(level);
        const bool same =
            std::equal(name.begin(), name.end(), known.begin(), known.end(), [](char16_t unit, char k) {
                const auto lower = unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
                return lower == static_cast<char16_t>(k);
            });
        if (same) return level;
    }
    return std::nullopt;
}

Level SettingCap() noexcept {
    char16_t text[SettingUnits];
    std::int64_t bytes = sizeof text;
    const std::uint32_t status =
        host::nameValueGet(SettingLevel, std::size(SettingLevel) - 1, SettingType::Text, text, &bytes);
    // A text that fills the room may have been cut.
    if (status != SettingStatus::Ok || bytes < 0 || bytes >= static_cast<std::int64_t>(sizeof text))
        return TopLevel;
    return LevelNamed(std::u16string_view(text, static_cast<std::size_t>(bytes / 2))).value_or(TopLevel);
}

Level AllowedLevel() noexcept {
    const Level processor = ProcessorLevel();
    if (processor == Level::Portable) return processor;
    return std::min(processor, SettingCap());
}

}  // namespace lix::simd
