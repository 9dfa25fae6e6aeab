// The vector kernels of COMPGED's table, one for each of the levels SSE2
// (4 lanes), AVX2 (8 lanes) and AVX-512 (16 lanes), each compiled for its
// level (strings/simd/target.h), in its own namespace, from the one row
// kernel in compged_lanes.inc. Off x86-64 the portable kernel is the only
// one.
#include <cstdint>
#include <cstring>

#include "strings/compare/compged_table.h"
#include "strings/simd/target.h"

namespace lix::ged {

#if defined(LIX_SIMD_X86)

// What columns j .. j + count - 1 (count <= 16) hold for row i, a bit a
// column: a_j = b_i; also a_(j-1) = a_j (double); a_j = b_(i-1) and
// a_(j-1) = b_i (swap, from row 2); the offered classes both a_j and b_i
// have. Sixteen bytes at once with SSE2, which every x86-64 processor has.
struct ColumnFacts {
    std::uint32_t equal, doubled, swapped, blank, punctuation;
};

// Inlined into each kernel (compiled for its own target) whatever its size.
[[gnu::always_inline]] inline ColumnFacts FactsOf(const std::uint8_t* aj, const std::uint8_t* classOf, int count,
                                                  const RowConstants<std::int32_t>& r) noexcept {
    __m128i current, previous, classes;
    if (count == 16) {
        current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aj));
        previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aj - 1));
        classes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(classOf));
    } else {
        std::uint8_t bytes[3][16] = {};
        std::memcpy(bytes[0], aj, static_cast<std::size_t>(count));
        std::memcpy(bytes[1], aj - 1, static_cast<std::size_t>(count));
        std::memcpy(bytes[2], classOf, static_cast<std::size_t>(count));
        current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes[0]));
        previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes[1]));
        classes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes[2]));
    }
    const auto valid = static_cast<std::uint32_t>((std::uint64_t{1} << count) - 1);
    auto bitsOf = [](__m128i m) noexcept { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); };
    auto byte = [](std::uint8_t b) noexcept { return _mm_set1_epi8(static_cast<char>(b)); };
    ColumnFacts f;
    f.equal = bitsOf(_mm_cmpeq_epi8(current, byte(r.bi))) & valid;
    f.doubled = f.equal & bitsOf(_mm_cmpeq_epi8(current, previous));
    f.swapped = r.second ? bitsOf(_mm_cmpeq_epi8(current, byte(r.bPrev))) &
                               bitsOf(_mm_cmpeq_epi8(previous, byte(r.bi))) & valid
                         : 0;
    const __m128i none = _mm_setzero_si128();
    auto having = [&](std::uint8_t bits) noexcept {
        if ((r.rowClass & bits) == 0) return std::uint32_t{0};
        return ~bitsOf(_mm_cmpeq_epi8(_mm_and_si128(classes, byte(bits)), none)) & valid;
    };
    f.blank = having(BlankClass);
    f.punctuation = having(PunctuationClass);
    return f;
}

// ------------------------------------------------------------- SSE2, 4 lanes

LIX_SIMD_BEGIN(Sse2)

namespace sse2 {

// Lanes of four 32-bit cells; a mask is a lane of all ones or all zeros.
struct V {
    using T = __m128i;
    using M = __m128i;
    static constexpr int L = 4;

    static T Load(const std::int32_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(std::int32_t* p, T v) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static T Set(std::int32_t x) noexcept { return _mm_set1_epi32(x); }
    static T Add(T a, T b) noexcept { return _mm_add_epi32(a, b); }
    static T Sub(T a, T b) noexcept { return _mm_sub_epi32(a, b); }
    static T Select(M m, T yes, T no) noexcept { return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no)); }
    static T Min(T a, T b) noexcept { return Select(_mm_cmpgt_epi32(a, b), b, a); }
    // The lanes whose bits are set in the four low bits of `bits`.
    static M FromBits(std::uint32_t bits) noexcept {
        static constexpr std::int32_t Masks[16][4] = {
            {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},
            {0, 0, -1, 0},  {-1, 0, -1, 0},  {0, -1, -1, 0},  {-1, -1, -1, 0},
            {0, 0, 0, -1},  {-1, 0, 0, -1},  {0, -1, 0, -1},  {-1, -1, 0, -1},
            {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Masks[bits]));
    }

    // Lane t becomes the least of lanes 0 .. t.
    static T RunningMin(T x) noexcept {
        constexpr std::int32_t Top = INT32_MAX;
        x = Min(x, _mm_or_si128(_mm_slli_si128(x, 4), _mm_setr_epi32(Top, 0, 0, 0)));
        x = Min(x, _mm_or_si128(_mm_slli_si128(x, 8), _mm_setr_epi32(Top, Top, 0, 0)));
        return x;
    }
    static T Last(T x) noexcept { return _mm_shuffle_epi32(x, 0xFF); }
    static void Settle() noexcept {}
    static std::int32_t Least(T x) noexcept {
        x = Min(x, _mm_shuffle_epi32(x, 0x4E));
        x = Min(x, _mm_shuffle_epi32(x, 0xB1));
        return _mm_cvtsi128_si32(x);
    }
};

#include "strings/compare/compged_lanes.inc"

}  // namespace sse2

LIX_SIMD_END

// ------------------------------------------------------------- AVX2, 8 lanes

#if defined(LIX_SIMD_WIDE)

LIX_SIMD_BEGIN(Avx2)

namespace avx2 {

struct V {
    using T = __m256i;
    using M = __m256i;
    static constexpr int L = 8;

    static T Load(const std::int32_t* p) noexcept { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(std::int32_t* p, T v) noexcept { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static T Set(std::int32_t x) noexcept { return _mm256_set1_epi32(x); }
    static T Add(T a, T b) noexcept { return _mm256_add_epi32(a, b); }
    static T Sub(T a, T b) noexcept { return _mm256_sub_epi32(a, b); }
    static T Select(M m, T yes, T no) noexcept { return _mm256_blendv_epi8(no, yes, m); }
    static T Min(T a, T b) noexcept { return _mm256_min_epi32(a, b); }
    // The lanes whose bits are set in the eight low bits of `bits`.
    static M FromBits(std::uint32_t bits) noexcept {
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<std::int32_t>(bits)), lane), lane);
    }

    // Lane t becomes the least of lanes 0 .. t: shifts by 1, 2 and 4 lanes,
    // the lanes shifted in at the bottom taken from Top.
    static T RunningMin(T x) noexcept {
        const T top = _mm256_set1_epi32(INT32_MAX);
        x = Min(x, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), top, 0x01));
        x = Min(x, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5)), top, 0x03));
        x = Min(x, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3)), top, 0x0F));
        return x;
    }
    static T Last(T x) noexcept { return _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7)); }
    // The upper halves cleared before scalar code runs again (the row's
    // tail, the caller): code compiled for SSE is slow while they are set.
    static void Settle() noexcept { _mm256_zeroupper(); }
    static std::int32_t Least(T x) noexcept {
        __m128i m = _mm_min_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
        m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
        m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1));
        return _mm_cvtsi128_si32(m);
    }
};

#include "strings/compare/compged_lanes.inc"

}  // namespace avx2

LIX_SIMD_END

// ------------------------------------------------------------- AVX-512, 16 lanes
// (AVX-512F instructions alone; the level also has AVX-512BW)

LIX_SIMD_BEGIN(Avx512bw)

namespace avx512 {

// A mask is one bit a lane. (The masked forms of min, alignr and permute
// pass the lanes through explicitly; the plain forms leave that to an
// undefined value that GCC 12 reports as maybe uninitialised.)
struct V {
    using T = __m512i;
    using M = __mmask16;
    static constexpr int L = 16;
    static constexpr M All = 0xFFFF;

    static T Load(const std::int32_t* p) noexcept { return _mm512_loadu_si512(p); }
    static void Store(std::int32_t* p, T v) noexcept { _mm512_storeu_si512(p, v); }
    static T Set(std::int32_t x) noexcept { return _mm512_set1_epi32(x); }
    static T Add(T a, T b) noexcept { return _mm512_add_epi32(a, b); }
    static T Sub(T a, T b) noexcept { return _mm512_sub_epi32(a, b); }
    static T Select(M m, T yes, T no) noexcept { return _mm512_mask_blend_epi32(m, no, yes); }
    static T Min(T a, T b) noexcept { return _mm512_mask_min_epi32(a, All, a, b); }
    static M FromBits(std::uint32_t bits) noexcept { return static_cast<M>(bits); }

    // Lane t becomes the least of lanes 0 .. t: x shifted up by s lanes over
    // Top (alignr of x onto Top), for s = 1, 2, 4, 8.
    static T RunningMin(T x) noexcept {
        const T top = _mm512_set1_epi32(INT32_MAX);
        x = Min(x, _mm512_mask_alignr_epi32(top, All, x, top, 15));
        x = Min(x, _mm512_mask_alignr_epi32(top, All, x, top, 14));
        x = Min(x, _mm512_mask_alignr_epi32(top, All, x, top, 12));
        x = Min(x, _mm512_mask_alignr_epi32(top, All, x, top, 8));
        return x;
    }
    static T Last(T x) noexcept { return _mm512_mask_permutexvar_epi32(x, All, _mm512_set1_epi32(15), x); }
    static void Settle() noexcept { _mm256_zeroupper(); }
    static std::int32_t Least(T x) noexcept {
        std::int32_t lanes[L];
        _mm512_storeu_si512(lanes, x);
        std::int32_t least = lanes[0];
        for (const std::int32_t v : lanes) least = v < least ? v : least;
        return least;
    }
};

#include "strings/compare/compged_lanes.inc"

}  // namespace avx512

LIX_SIMD_END

#endif  // LIX_SIMD_WIDE
#endif  // LIX_SIMD_X86

// ------------------------------------------------------------- choice

int KernelLanes(simd::Level kernel) noexcept {
    switch (kernel) {
        case simd::Level::Sse2: return 4;
        case simd::Level::Avx2: return 8;
        case simd::Level::Avx512bw: return 16;
        default: return 1;
    }
}

std::int64_t VectorTable(const Problem& p, const TableLayout& layout, void* storage) noexcept {
    switch (layout.kernel) {
#if defined(LIX_SIMD_X86)
        case simd::Level::Sse2: return sse2::Run(p, layout, storage);
#endif
#if defined(LIX_SIMD_WIDE)
        case simd::Level::Avx2: return avx2::Run(p, layout, storage);
        case simd::Level::Avx512bw: return avx512::Run(p, layout, storage);
#endif
        default: break;
    }
    TableLayout portable = layout;
    portable.kernel = simd::Level::Portable;
    return RunTable(p, portable, storage);
}

}  // namespace lix::ged
