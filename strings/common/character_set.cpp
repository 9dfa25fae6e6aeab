#include "strings/common/character_set.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/host.h"
#include "strings/common/name_chars.h"
#include "strings/common/set_scan.h"
#include "strings/simd/bytes16.h"

namespace lix {

CharTables HostCharTables() noexcept {
    return {host::uppercaseMap(), host::lowercaseMap(), host::charClassTable()};
}

namespace {

void AddClass(const CharTables& tables, std::uint8_t mask, CharacterSet& set) noexcept {
    for (int c = 0; c < 256; ++c) {
        if ((tables.classes[c] & mask) != 0) set[static_cast<std::size_t>(c)] = 1;
    }
}

// Adds each character of a name class but the lower-case letters, and its
// LowercaseMap image: the host's images of the capitals stand for those.
void AddWithLowercase(const CharTables& tables, std::string_view names, CharacterSet& set) noexcept {
    for (const char name : names) {
        if (IsLowercaseLetter(name)) continue;
        const auto c = static_cast<std::uint8_t>(name);
        set[c] = 1;
        set[tables.lower[c]] = 1;
    }
}

}  // namespace

bool AddClassLetter(std::uint8_t c, const CharTables& tables, CharacterSet& set) noexcept {
    switch (c) {
        case 'A': AddClass(tables, CharClass::Upper | CharClass::Lower, set); return true;
        case 'C': AddClass(tables, CharClass::Control, set); return true;
        case 'D':
            for (int d = '0'; d <= '9'; ++d) set[static_cast<std::size_t>(d)] = 1;
            return true;
        case 'F': AddWithLowercase(tables, NameStartCharacters, set); return true;
        case 'G': AddClass(tables, 0x17, set); return true;
        case 'H': set['\t'] = 1; return true;
        case 'L': AddClass(tables, CharClass::Lower, set); return true;
        case 'N': AddWithLowercase(tables, NameCharacters, set); return true;
        case 'P': AddClass(tables, CharClass::Punctuation, set); return true;
        case 'S': AddClass(tables, CharClass::Blank, set); return true;
        case 'U': AddClass(tables, CharClass::Upper, set); return true;
        case 'W': AddClass(tables, 0x37, set); return true;
        case 'X': AddClass(tables, CharClass::HexDigit, set); return true;
        default: return false;
    }
}

void AddCharacterList(Text list, bool ignoreCase, const CharTables& tables,
                      CharacterSet& set) noexcept {
    if (ignoreCase) {
        for (std::int32_t k = 0; k < list.length; ++k) {
            set[tables.upper[list.data[k]]] = 1;
            set[tables.lower[list.data[k]]] = 1;
        }
    } else {
        for (std::int32_t k = 0; k < list.length; ++k) set[list.data[k]] = 1;
    }
}

namespace {

// Below this many bytes the table look-ups win: a vector kernel first asks
// which level it may use (the processor, and the host setting that caps
// it) and builds its nibble tables.
// The searches also look up this many bytes before they turn to a kernel,
// so that a hit near the start costs what it did.
constexpr std::int32_t VectorScanBytes = 48;

// From this many bytes CountByte turns to the set scans.
constexpr std::int32_t LongByteCount = 512;

// The level for a scan of the n bytes after the look-ups: the setting is
// not read for a rest too short for any vector kernel.
simd::Level LevelFor(std::int32_t n) noexcept {
    return n >= set_scan::ShortestVector ? simd::AllowedLevel() : simd::Level::Portable;
}

std::int32_t FirstFrom(const std::uint8_t* text, std::int32_t n, const std::uint8_t* set,
                       bool member) noexcept {
    const std::int32_t head = std::min(n, VectorScanBytes);
    const std::int32_t hit = set_scan::PortableFirst(text, head, set, member);
    if (hit >= 0 || head == n) return hit;
    const std::int32_t rest = set_scan::FindFirst(LevelFor(n - head), text + head, n - head, set, member);
    return rest < 0 ? -1 : head + rest;
}

std::int32_t LastFrom(const std::uint8_t* text, std::int32_t n, const std::uint8_t* set,
                      bool member) noexcept {
    if (n <= 0) return -1;
    const std::int32_t rest = n - std::min(n, VectorScanBytes);
    const std::int32_t hit = set_scan::PortableLast(text + rest, n - rest, set, member);
    if (hit >= 0) return rest + hit;
    if (rest == 0) return -1;
    return set_scan::FindLast(LevelFor(rest), text, rest, set, member);
}

}  // namespace

std::int32_t FindFirstInSet(const std::uint8_t* text, std::int32_t n,
                            const std::uint8_t* set) noexcept {
    return FirstFrom(text, n, set, true);
}

std::int32_t FindLastInSet(const std::uint8_t* text, std::int32_t n,
                           const std::uint8_t* set) noexcept {
    return LastFrom(text, n, set, true);
}

std::int32_t FindFirstOutsideSet(const std::uint8_t* text, std::int32_t n,
                                 const std::uint8_t* set) noexcept {
    return FirstFrom(text, n, set, false);
}

std::int32_t FindLastOutsideSet(const std::uint8_t* text, std::int32_t n,
                                const std::uint8_t* set) noexcept {
    return LastFrom(text, n, set, false);
}

std::int64_t CountInSet(const std::uint8_t* text, std::int32_t n,
                        const std::uint8_t* set) noexcept {
    if (n < VectorScanBytes) return set_scan::PortableCount(text, n, set);
    return set_scan::Count(simd::AllowedLevel(), text, n, set);
}

std::int64_t CountRunStartsOutsideSet(const std::uint8_t* text, std::int32_t n,
                                      const std::uint8_t* set, std::uint32_t previous) noexcept {
    if (n < VectorScanBytes) return set_scan::PortableRunStarts(text, n, set, previous);
    return set_scan::CountRunStarts(simd::AllowedLevel(), text, n, set, previous);
}

std::int64_t CountByte(const std::uint8_t* text, std::int32_t n, std::uint8_t c) noexcept {
    // A long text goes through the set scans when they have 32 or 64 bytes
    // a step: the set of one byte costs a few dozen stores to make.
    if (n >= LongByteCount) {
        const simd::Level level = simd::AllowedLevel();
        if (level >= simd::Level::Avx2) {
            CharacterSet set{};
            set[c] = 1;
            return set_scan::Count(level, text, n, set.data());
        }
    }
    // Sixteen bytes at a time: every equal byte adds one to its lane of a
    // byte-wide sum, which is emptied into the count before a lane can
    // overflow (255 steps).
    const Bytes16 wanted = Splat16(c);
    std::int64_t count = 0;
    std::int32_t i = 0;
    while (n - i >= 16) {
        Bytes16 lanes = Splat16(0);
        const std::int32_t steps = std::min((n - i) / 16, 255);
        for (std::int32_t s = 0; s < steps; ++s, i += 16) {
            lanes -= (Bytes16)(Load16(text + i) == wanted);  // an equal lane is 0xFF: minus one
        }
        for (int k = 0; k < 16; ++k) count += lanes[k];
    }
    for (; i < n; ++i) count += text[i] == c;
    return count;
}

}  // namespace lix
