// The options of COUNTW and FINDW, each in one record: what a caching call
// site keeps in its siteState (a CachedWordTable, whose layout is fixed) and
// what the scans read. Each entry's modifier switch fills its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "strings/words/delimiters.h"

namespace lix {

// COUNTW's options: the B, M, Q and T flags and the table, 260 bytes.
struct CountWOptions {
    std::uint8_t backward;   // B: count from the end (matters with Q only)
    std::uint8_t multiple;   // M: every delimiter ends a word, so empty words count
    std::uint8_t quoted;     // Q: quoted sections stay inside their word
    std::uint8_t trim;       // T
    DelimiterTable table;    // with Q its quote entries are cleared before the count
};
static_assert(offsetof(CountWOptions, backward) == 0);
static_assert(offsetof(CountWOptions, multiple) == 1);
static_assert(offsetof(CountWOptions, quoted) == 2);
static_assert(offsetof(CountWOptions, trim) == 3);
static_assert(offsetof(CountWOptions, table) == 4);
static_assert(sizeof(CountWOptions) == 260);
static_assert(std::is_standard_layout_v<CountWOptions> && std::is_trivially_copyable_v<CountWOptions>);

// FINDW's options: six flags, the table, then the M flag in the byte after
// them (263 bytes).
struct FindWOptions {
    std::uint8_t backward;    // B, or a negative start position on the caching call
    std::uint8_t numbered;    // E: the word's number instead of its position
    std::uint8_t ignoreCase;  // I
    std::uint8_t quoted;      // Q
    std::uint8_t stripWord;   // R: the word loses its leading and trailing delimiters
    std::uint8_t trim;        // T
    DelimiterTable table;     // with Q its quote entries are cleared before the search
    std::uint8_t multiple;    // M
};
static_assert(offsetof(FindWOptions, backward) == 0);
static_assert(offsetof(FindWOptions, numbered) == 1);
static_assert(offsetof(FindWOptions, ignoreCase) == 2);
static_assert(offsetof(FindWOptions, quoted) == 3);
static_assert(offsetof(FindWOptions, stripWord) == 4);
static_assert(offsetof(FindWOptions, trim) == 5);
static_assert(offsetof(FindWOptions, table) == 6);
static_assert(offsetof(FindWOptions, multiple) == 262);
static_assert(sizeof(FindWOptions) == 263);
static_assert(std::is_standard_layout_v<FindWOptions> && std::is_trivially_copyable_v<FindWOptions>);

}  // namespace lix
