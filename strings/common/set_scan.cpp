// The set scans' kernels and the choice among them. The portable kernels
// (set_scan.h) look each byte up in the flags; on x86-64 the vector kernels
// classify 16 (SSSE3), 32 (AVX2) or 64 (AVX-512BW) bytes a step with two
// nibble tables built from the flags, each compiled for its level
// (strings/simd/target.h), in its own namespace, from set_scan_lanes.inc.
// The callers take the vector kernels only for texts long enough to repay
// the choice of a level and the building of the tables.
#include "strings/common/set_scan.h"

#include <algorithm>
#include <bit>

#include "strings/simd/target.h"

namespace lix {

namespace {

// The bit of each high nibble's row, for the nibbles 0-7 and again for 8-15.
[[maybe_unused]] constexpr std::array<std::uint8_t, 16> HighNibbleBits = {
    0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

}  // namespace

#if defined(LIX_SIMD_X86)

// ------------------------------------------------------------- SSSE3, 16 lanes

LIX_SIMD_BEGIN(Ssse3)

namespace set_scan_ssse3 {
namespace {

struct V {
    using T = __m128i;
    static constexpr int L = 16;

    static T Load(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static T Broadcast(const std::uint8_t* table) noexcept { return Load(table); }
    static T Set(std::uint8_t c) noexcept { return _mm_set1_epi8(static_cast<char>(c)); }
    static T Zero() noexcept { return _mm_setzero_si128(); }
    static T Shuffle(T table, T index) noexcept { return _mm_shuffle_epi8(table, index); }
    static T And(T a, T b) noexcept { return _mm_and_si128(a, b); }
    static T Or(T a, T b) noexcept { return _mm_or_si128(a, b); }
    static T Xor(T a, T b) noexcept { return _mm_xor_si128(a, b); }
    static T HighNibble(T x) noexcept { return And(_mm_srli_epi16(x, 4), Set(0x0F)); }
    // A bit a zero lane; and one added to the sum lanes of the zero lanes
    // (a comparison's lane of all ones is minus one).
    static std::uint64_t ClearMask(T x) noexcept {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, Zero())));
    }
    static T CountClear(T sums, T x) noexcept { return _mm_sub_epi8(sums, _mm_cmpeq_epi8(x, Zero())); }
    static std::int64_t SumBytes(T x) noexcept {
        const T sums = _mm_sad_epu8(x, Zero());
        return _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    }
    static void Settle() noexcept {}
};

#include "strings/common/set_scan_lanes.inc"

}  // namespace
}  // namespace set_scan_ssse3

LIX_SIMD_END

// ------------------------------------------------------------- AVX2, 32 lanes

#if defined(LIX_SIMD_WIDE)

LIX_SIMD_BEGIN(Avx2)

namespace set_scan_avx2 {
namespace {

struct V {
    using T = __m256i;
    static constexpr int L = 32;

    static T Load(const std::uint8_t* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // The 16-byte table in both halves: the shuffle looks up within each half.
    static T Broadcast(const std::uint8_t* table) noexcept {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    }
    static T Set(std::uint8_t c) noexcept { return _mm256_set1_epi8(static_cast<char>(c)); }
    static T Zero() noexcept { return _mm256_setzero_si256(); }
    static T Shuffle(T table, T index) noexcept { return _mm256_shuffle_epi8(table, index); }
    static T And(T a, T b) noexcept { return _mm256_and_si256(a, b); }
    static T Or(T a, T b) noexcept { return _mm256_or_si256(a, b); }
    static T Xor(T a, T b) noexcept { return _mm256_xor_si256(a, b); }
    static T HighNibble(T x) noexcept { return And(_mm256_srli_epi16(x, 4), Set(0x0F)); }
    static std::uint64_t ClearMask(T x) noexcept {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, Zero())));
    }
    static T CountClear(T sums, T x) noexcept { return _mm256_sub_epi8(sums, _mm256_cmpeq_epi8(x, Zero())); }
    static std::int64_t SumBytes(T x) noexcept {
        const T sums = _mm256_sad_epu8(x, Zero());
        const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        return _mm_cvtsi128_si64(halves) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves));
    }
    // The upper halves cleared before code compiled for SSE runs again.
    static void Settle() noexcept { _mm256_zeroupper(); }
};

#include "strings/common/set_scan_lanes.inc"

}  // namespace
}  // namespace set_scan_avx2

LIX_SIMD_END

// ------------------------------------------------------------- AVX-512BW, 64 lanes

LIX_SIMD_BEGIN(Avx512bw)

namespace set_scan_avx512 {
namespace {

// Comparisons give a mask register, a bit a lane, directly. (The masked
// broadcast, and the sums added from memory, leave no lane to an undefined
// value, which GCC 12 reports as maybe uninitialised.)
struct V {
    using T = __m512i;
    static constexpr int L = 64;

    static T Load(const std::uint8_t* p) noexcept { return _mm512_loadu_si512(p); }
    static T Broadcast(const std::uint8_t* table) noexcept {
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    }
    static T Set(std::uint8_t c) noexcept { return _mm512_set1_epi8(static_cast<char>(c)); }
    static T Zero() noexcept { return _mm512_setzero_si512(); }
    static T Shuffle(T table, T index) noexcept { return _mm512_shuffle_epi8(table, index); }
    static T And(T a, T b) noexcept { return _mm512_and_si512(a, b); }
    static T Or(T a, T b) noexcept { return _mm512_or_si512(a, b); }
    static T Xor(T a, T b) noexcept { return _mm512_xor_si512(a, b); }
    static T HighNibble(T x) noexcept { return And(_mm512_srli_epi16(x, 4), Set(0x0F)); }
    static std::uint64_t ClearMask(T x) noexcept { return _mm512_testn_epi8_mask(x, x); }
    static T CountClear(T sums, T x) noexcept {
        return _mm512_mask_add_epi8(sums, _mm512_testn_epi8_mask(x, x), sums, Set(1));
    }
    static std::int64_t SumBytes(T x) noexcept {
        std::int64_t sums[8];
        _mm512_storeu_si512(sums, _mm512_sad_epu8(x, Zero()));
        std::int64_t total = 0;
        for (const std::int64_t s : sums) total += s;
        return total;
    }
    static void Settle() noexcept { _mm256_zeroupper(); }
};

#include "strings/common/set_scan_lanes.inc"

}  // namespace
}  // namespace set_scan_avx512

LIX_SIMD_END

#endif  // LIX_SIMD_WIDE
#endif  // LIX_SIMD_X86

// ------------------------------------------------------------- tables, choice

NibbleTables NibbleTablesOf(const std::uint8_t* flags) noexcept {
    NibbleTables tables;
#if defined(LIX_SIMD_X86)
    // Row h of the flags (the bytes h0 to hF) is one 16-byte load; each
    // member sets bit h & 7 at its low nibble in row table h >> 3.
    const __m128i zero = _mm_setzero_si128();
    __m128i rows[2] = {zero, zero};
#pragma GCC unroll 16
    for (int h = 0; h < 16; ++h) {
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + 16 * h));
        const __m128i bit = _mm_set1_epi8(static_cast<char>(1u << (h & 7)));
        rows[h >> 3] = _mm_or_si128(rows[h >> 3], _mm_andnot_si128(_mm_cmpeq_epi8(row, zero), bit));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tables.rows[0].data()), rows[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tables.rows[1].data()), rows[1]);
    tables.upper = _mm_movemask_epi8(_mm_cmpeq_epi8(rows[1], zero)) != 0xFFFF;
#else
    tables.rows[0] = {};
    tables.rows[1] = {};
    for (int b = 0; b < 256; ++b) {
        if (flags[b] != 0) tables.rows[b >> 7][b & 15] |= static_cast<std::uint8_t>(1u << ((b >> 4) & 7));
    }
    std::uint8_t upper = 0;
    for (const std::uint8_t r : tables.rows[1]) upper |= r;
    tables.upper = upper != 0;
#endif
    return tables;
}

namespace set_scan {

namespace {

enum class Path : std::uint8_t { Portable, Narrow, Wide, Widest };

// The kernel a scan of n bytes takes at a level: a vector kernel needs at
// least one full vector, and hands a shorter text to the next narrower one.
// SSE2 alone has no byte shuffle: that level scans with the portable kernel.
Path PathFor(simd::Level level, std::int32_t n) noexcept {
#if defined(LIX_SIMD_WIDE)
    if (level >= simd::Level::Avx512bw && n >= 64) return Path::Widest;
    if (level >= simd::Level::Avx2 && n >= 32) return Path::Wide;
#endif
#if defined(LIX_SIMD_X86)
    if (level >= simd::Level::Ssse3 && n >= ShortestVector) return Path::Narrow;
#else
    (void)level;
    (void)n;
#endif
    return Path::Portable;
}

}  // namespace

std::int32_t FindFirst(simd::Level level, const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags,
                       bool member) noexcept {
    switch (PathFor(level, n)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return set_scan_avx512::FindFirst(text, n, NibbleTablesOf(flags), member);
        case Path::Wide: return set_scan_avx2::FindFirst(text, n, NibbleTablesOf(flags), member);
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return set_scan_ssse3::FindFirst(text, n, NibbleTablesOf(flags), member);
#endif
        default: return PortableFirst(text, n, flags, member);
    }
}

std::int32_t FindLast(simd::Level level, const std::uint8_t* text, std::int32_t n, const std::uint8_t* flags,
                      bool member) noexcept {
    switch (PathFor(level, n)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return set_scan_avx512::FindLast(text, n, NibbleTablesOf(flags), member);
        case Path::Wide: return set_scan_avx2::FindLast(text, n, NibbleTablesOf(flags), member);
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return set_scan_ssse3::FindLast(text, n, NibbleTablesOf(flags), member);
#endif
        default: return PortableLast(text, n, flags, member);
    }
}

std::int64_t Count(simd::Level level, const std::uint8_t* text, std::int32_t n,
                   const std::uint8_t* flags) noexcept {
    switch (PathFor(level, n)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return set_scan_avx512::Count(text, n, NibbleTablesOf(flags));
        case Path::Wide: return set_scan_avx2::Count(text, n, NibbleTablesOf(flags));
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return set_scan_ssse3::Count(text, n, NibbleTablesOf(flags));
#endif
        default: return PortableCount(text, n, flags);
    }
}

std::int64_t CountRunStarts(simd::Level level, const std::uint8_t* text, std::int32_t n,
                            const std::uint8_t* flags, std::uint32_t previous) noexcept {
    switch (PathFor(level, n)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return set_scan_avx512::RunStarts(text, n, NibbleTablesOf(flags), previous);
        case Path::Wide: return set_scan_avx2::RunStarts(text, n, NibbleTablesOf(flags), previous);
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return set_scan_ssse3::RunStarts(text, n, NibbleTablesOf(flags), previous);
#endif
        default: return PortableRunStarts(text, n, flags, previous);
    }
}

}  // namespace set_scan

}  // namespace lix
