#include "strings/simd/level.h"

#include <algorithm>
#include <iterator>

#include "host/host_services.h"

namespace lix::simd {

namespace {

// The widest level the processor has. The compiler runtime also asks the
// system whether it saves the wider registers: a processor whose system
// does not counts as lacking them. Asked from the top, as the widest level
// is the common answer.
Level WidestOnProcessor() noexcept {
#if defined(LIX_SIMD_X86)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return Level::Avx512bw;
    if (__builtin_cpu_supports("avx2")) return Level::Avx2;
    if (__builtin_cpu_supports("ssse3")) return Level::Ssse3;
    if (__builtin_cpu_supports("sse2")) return Level::Sse2;
#endif
    return Level::Portable;
}

// Room for a level name and blanks around it; a longer text names no level.
constexpr std::int64_t SettingUnits = 32;

}  // namespace

Level ProcessorLevel() noexcept { return std::min(WidestOnProcessor(), BuiltLevel); }

std::optional<Level> LevelNamed(std::u16string_view name) noexcept {
    while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    // The name in lower case, when it is short enough to be one.
    char lower[8];
    if (name.size() > sizeof lower) return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        if (unit >= 0x80) return std::nullopt;
        lower[i] = static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit + 0x20 : unit);
    }
    const std::string_view text(lower, name.size());
    for (const Level level : Levels) {
        if (text == LevelName(level)) return level;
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
