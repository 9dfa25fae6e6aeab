// Accessors of the host's named settings, as the random-number side uses
// them. Each traces what it does through the host's line printer while the
// setting "OSENV.KRO_QKNR_DEBUG" exists. A name length of 0 or less means
// that the name runs to its terminating NUL.
#pragma once

#include <cstdint>
#include <span>

namespace lix::rng {

inline constexpr char16_t SettingMethod[] = u"OSENV.KRO_RNG_METHOD";
inline constexpr char16_t SettingSeverity[] = u"OSENV.KRO_RNG_SEVERITY";
inline constexpr char16_t SettingMessages[] = u"OSENV.KRO_RNG_MESSAGES";
inline constexpr char16_t SettingNoteLimit[] = u"OSENV.KRO_RNG_NOTE_LIMIT";
inline constexpr char16_t SettingErrorLimit[] = u"OSENV.KRO_RNG_ERROR_LIMIT";
inline constexpr char16_t SettingTrace[] = u"OSENV.KRO_QKNR_DEBUG";
inline constexpr char16_t SettingDebugSeed[] = u"qkbug.RNGSEED";

// A keyword of a keyword setting and the value it stands for.
struct KeywordValue {
    const char16_t* keyword;
    std::int32_t value;
};

// Reads a text setting into buffer (NUL-terminated, at most capacity - 1
// units); returns its length, 0 when it is missing or unreadable.
std::int32_t qknrtget(const char16_t* name, std::int64_t length, char16_t* buffer,
                      std::int64_t capacity) noexcept;

// A double setting, or defaultValue.
double qknrdget(const char16_t* name, std::int64_t length, double defaultValue) noexcept;

// An integer setting, read as text when it holds text; defaultValue when it
// is missing or holds no integer (the latter reported by message 0x8c7fe8c8).
std::int64_t qknrlget(const char16_t* name, std::int64_t length, std::int64_t defaultValue) noexcept;

// Writes an integer setting, as text when the setting holds text. Returns
// the final status of the write.
std::uint32_t qknrlset(const char16_t* name, std::int64_t length, std::int64_t value) noexcept;

// Writes a text setting. Returns the status of the write.
std::uint32_t qknrtset(const char16_t* name, std::int64_t length, const char16_t* text,
                       std::int64_t textLength) noexcept;

// Counts down a message limit kept in an integer setting: a new setting is
// created holding defaultValue, which is returned; each later call returns
// and stores one less, down to -1.
std::int64_t qknrlimit(const char16_t* name, std::int64_t length, std::int64_t defaultValue) noexcept;

// The value of the keyword that a text setting holds (blanks trailing,
// case ignored), or defaultValue. An unknown keyword is reported and the
// setting emptied.
std::int32_t qknrlook(const char16_t* name, std::int64_t length, std::int32_t defaultValue,
                      std::span<const KeywordValue> keywords) noexcept;

// The integer in a setting's text: blanks, an optional sign, digits, an
// optional "." followed only by zeros, blanks. Values above 2^53 read as
// 2^53; negative ones must lie above -2^53. Returns false for any other text.
bool ParseSettingInteger(const char16_t* text, std::int64_t length, std::int64_t* value) noexcept;

}  // namespace lix::rng
