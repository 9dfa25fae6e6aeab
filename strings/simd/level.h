// The instruction-set levels of the vector kernels, which of them this build
// and this processor run, and the host setting that caps them.
//
// Each level includes the ones below it. A family of kernels (the set scans,
// COMPGED's table) has kernels for some of the levels and, given a level,
// runs its widest kernel at or below it. A dispatcher asks AllowedLevel()
// once for each piece of work long enough to take a vector kernel; below
// that length it runs the portable code and asks nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "strings/simd/target.h"

namespace lix::simd {

enum class Level : std::uint8_t {
    Portable,  // no vector kernel
    Sse2,      // 16-byte vectors (every x86-64 processor)
    Ssse3,     // 16-byte vectors with byte shuffles
    Avx2,      // 32-byte vectors
    Avx512bw,  // 64-byte vectors: AVX-512F with byte and word lanes (AVX-512BW)
};

inline constexpr Level Levels[] = {Level::Portable, Level::Sse2, Level::Ssse3, Level::Avx2, Level::Avx512bw};
inline constexpr Level TopLevel = Level::Avx512bw;

// The widest level this build has kernels for (target.h).
inline constexpr Level BuiltLevel =
#if defined(LIX_SIMD_WIDE)
    Level::Avx512bw;
#elif defined(LIX_SIMD_X86)
    Level::Ssse3;
#else
    Level::Portable;
#endif

// The widest level this build has and this processor runs. The processor
// is asked each time (a read of the compiler runtime's record of it).
Level ProcessorLevel() noexcept;

// Whether kernels of this level run here.
inline bool LevelRuns(Level level) noexcept { return level <= ProcessorLevel(); }

// The host setting that caps the level, holding one of the level names
// below (case and surrounding blanks ignored). Missing, or holding any
// other value, it caps nothing.
inline constexpr char16_t SettingLevel[] = u"OSENV.KRO_SIMD_LEVEL";

// The setting's names of the levels, in the order of Level.
inline constexpr std::string_view LevelNames[] = {"portable", "sse2", "ssse3", "avx2", "avx512"};

inline std::string_view LevelName(Level level) noexcept { return LevelNames[static_cast<int>(level)]; }

// The level a name stands for, or nothing for a name of no level.
std::optional<Level> LevelNamed(std::u16string_view name) noexcept;

// The cap the setting sets: TopLevel when it sets none.
Level SettingCap() noexcept;

// The widest level a vector kernel may use now: the processor's, capped by
// the setting (which is read unless the processor has no vector level).
Level AllowedLevel() noexcept;

}  // namespace lix::simd
