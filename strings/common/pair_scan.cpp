// The pair filter's and two-byte scan's kernels and the choice among them.
// The portable kernel works on the 16-byte vectors of every build
// (bytes16.h); on x86-64 the SSE2, AVX2 and AVX-512BW kernels are compiled
// for their level (strings/simd/target.h), each in its own namespace, from
// pair_scan_lanes.inc. SSSE3 adds nothing these kernels use: that level
// runs the SSE2 kernel.
#include "strings/common/pair_scan.h"

#include <bit>
#include <cstring>

#include "strings/common/two_way.h"
#include "strings/simd/bytes16.h"
#include "strings/simd/target.h"

namespace lix::pair_scan {

namespace {

// The full comparison at a start that passed the filter, and the budget of
// the failed ones: true when the search stops there, with `out` set.
class Confirmer {
public:
    Confirmer(const Search& s, bool backward) noexcept : s_(s), budget_(s.m), backward_(backward) {}

    bool operator()(std::int32_t at, Outcome& out) noexcept {
        const std::uint8_t* p = s_.text + at;
        const std::int32_t same =
            s_.map != nullptr ? MatchLengthMapped(p, s_.needle, s_.m, s_.map) : MatchLength(p, s_.needle, s_.m);
        if (same == s_.m) {
            out = {at, false};
            return true;
        }
        const std::int32_t covered = backward_ ? s_.n - s_.m - at : at;
        if (budget_.spend(same, covered)) return false;
        out = {at, true};
        return true;
    }

private:
    const Search& s_;
    SearchBudget budget_;
    bool backward_;
};

// Forward and backward confirmers, so that the kernels name one type.
struct ForwardConfirmer : Confirmer {
    explicit ForwardConfirmer(const Search& s) noexcept : Confirmer(s, false) {}
};
struct BackwardConfirmer : Confirmer {
    explicit BackwardConfirmer(const Search& s) noexcept : Confirmer(s, true) {}
};

}  // namespace

// ------------------------------------------------------------- portable, 16 lanes

namespace pair_scan_portable {
namespace {

struct V {
    using T = Bytes16;
    using M = Bytes16;
    static constexpr int L = 16;

    static T Load(const std::uint8_t* p) noexcept { return Load16(p); }
    static T Set(std::uint8_t c) noexcept { return Splat16(c); }
    static M Equal(T x, T c) noexcept { return (M)(x == c); }
    static M And(M a, M b) noexcept { return a & b; }
    static M Or(M a, M b) noexcept { return a | b; }
    // The high bit of each lane gathered into one bit a lane: each eight
    // lanes' high bits, moved to bits 0, 8, ..., 56, meet in the top byte
    // of the product without carries.
    static std::uint64_t Bits(M x) noexcept {
        std::uint64_t halves[2];
        std::memcpy(halves, &x, 16);
        constexpr std::uint64_t gather = 0x0102040810204080ull;
        const std::uint64_t low = (((halves[0] >> 7) & 0x0101010101010101ull) * gather) >> 56;
        const std::uint64_t high = (((halves[1] >> 7) & 0x0101010101010101ull) * gather) >> 56;
        return low | high << 8;
    }
    static void Settle() noexcept {}
};

#include "strings/common/pair_scan_lanes.inc"

}  // namespace
}  // namespace pair_scan_portable

#if defined(LIX_SIMD_X86)

// ------------------------------------------------------------- SSE2, 16 lanes

LIX_SIMD_BEGIN(Sse2)

namespace pair_scan_sse2 {
namespace {

struct V {
    using T = __m128i;
    using M = __m128i;
    static constexpr int L = 16;

    static T Load(const std::uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static T Set(std::uint8_t c) noexcept { return _mm_set1_epi8(static_cast<char>(c)); }
    static M Equal(T x, T c) noexcept { return _mm_cmpeq_epi8(x, c); }
    static M And(M a, M b) noexcept { return _mm_and_si128(a, b); }
    static M Or(M a, M b) noexcept { return _mm_or_si128(a, b); }
    static std::uint64_t Bits(M x) noexcept { return static_cast<std::uint32_t>(_mm_movemask_epi8(x)); }
    static void Settle() noexcept {}
};

#include "strings/common/pair_scan_lanes.inc"

}  // namespace
}  // namespace pair_scan_sse2

LIX_SIMD_END

#if defined(LIX_SIMD_WIDE)

// ------------------------------------------------------------- AVX2, 32 lanes

LIX_SIMD_BEGIN(Avx2)

namespace pair_scan_avx2 {
namespace {

struct V {
    using T = __m256i;
    using M = __m256i;
    static constexpr int L = 32;

    static T Load(const std::uint8_t* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static T Set(std::uint8_t c) noexcept { return _mm256_set1_epi8(static_cast<char>(c)); }
    static M Equal(T x, T c) noexcept { return _mm256_cmpeq_epi8(x, c); }
    static M And(M a, M b) noexcept { return _mm256_and_si256(a, b); }
    static M Or(M a, M b) noexcept { return _mm256_or_si256(a, b); }
    static std::uint64_t Bits(M x) noexcept { return static_cast<std::uint32_t>(_mm256_movemask_epi8(x)); }
    // The upper halves cleared before code compiled for SSE runs again.
    static void Settle() noexcept { _mm256_zeroupper(); }
};

#include "strings/common/pair_scan_lanes.inc"

}  // namespace
}  // namespace pair_scan_avx2

LIX_SIMD_END

// ------------------------------------------------------------- AVX-512BW, 64 lanes

LIX_SIMD_BEGIN(Avx512bw)

namespace pair_scan_avx512 {
namespace {

// Comparisons give a mask register, a bit a lane, directly.
struct V {
    using T = __m512i;
    using M = __mmask64;
    static constexpr int L = 64;

    static T Load(const std::uint8_t* p) noexcept { return _mm512_loadu_si512(p); }
    static T Set(std::uint8_t c) noexcept { return _mm512_set1_epi8(static_cast<char>(c)); }
    static M Equal(T x, T c) noexcept { return _mm512_cmpeq_epi8_mask(x, c); }
    static M And(M a, M b) noexcept { return a & b; }
    static M Or(M a, M b) noexcept { return a | b; }
    static std::uint64_t Bits(M x) noexcept { return x; }
    static void Settle() noexcept { _mm256_zeroupper(); }
};

#include "strings/common/pair_scan_lanes.inc"

}  // namespace
}  // namespace pair_scan_avx512

LIX_SIMD_END

#endif  // LIX_SIMD_WIDE
#endif  // LIX_SIMD_X86

// ------------------------------------------------------------- short texts, choice

namespace {

// Fewer starts (bytes) than any kernel's block: one at a time.
Outcome ForwardEach(const Search& s) noexcept {
    ForwardConfirmer confirm(s);
    Outcome out;
    const std::int32_t count = s.n - s.m + 1;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t x = s.text[i + s.one.offset];
        const std::uint8_t y = s.text[i + s.two.offset];
        if ((x != s.one.a && x != s.one.b) || (y != s.two.a && y != s.two.b)) continue;
        if (confirm(i, out)) return out;
    }
    return out;
}

Outcome BackwardEach(const Search& s) noexcept {
    BackwardConfirmer confirm(s);
    Outcome out;
    for (std::int32_t i = s.n - s.m; i >= 0; --i) {
        const std::uint8_t x = s.text[i + s.one.offset];
        const std::uint8_t y = s.text[i + s.two.offset];
        if ((x != s.one.a && x != s.one.b) || (y != s.two.a && y != s.two.b)) continue;
        if (confirm(i, out)) return out;
    }
    return out;
}

enum class Path : std::uint8_t { Each, Portable, Narrow, Wide, Widest };

// The kernel for `count` starts or bytes at a level: a kernel needs one
// full block, and hands fewer to the next narrower one.
Path PathFor(simd::Level level, std::int32_t count) noexcept {
#if defined(LIX_SIMD_WIDE)
    if (level >= simd::Level::Avx512bw && count >= 64) return Path::Widest;
    if (level >= simd::Level::Avx2 && count >= 32) return Path::Wide;
#endif
#if defined(LIX_SIMD_X86)
    if (level >= simd::Level::Sse2 && count >= 16) return Path::Narrow;
#else
    (void)level;
#endif
    return count >= 16 ? Path::Portable : Path::Each;
}

}  // namespace

Outcome Forward(simd::Level level, const Search& s) noexcept {
    switch (PathFor(level, s.n - s.m + 1)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return pair_scan_avx512::Forward(s);
        case Path::Wide: return pair_scan_avx2::Forward(s);
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return pair_scan_sse2::Forward(s);
#endif
        case Path::Portable: return pair_scan_portable::Forward(s);
        default: return ForwardEach(s);
    }
}

Outcome Backward(simd::Level level, const Search& s) noexcept {
    switch (PathFor(level, s.n - s.m + 1)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return pair_scan_avx512::Backward(s);
        case Path::Wide: return pair_scan_avx2::Backward(s);
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return pair_scan_sse2::Backward(s);
#endif
        case Path::Portable: return pair_scan_portable::Backward(s);
        default: return BackwardEach(s);
    }
}

std::int32_t FirstOfTwo(simd::Level level, const std::uint8_t* text, std::int32_t n, std::uint8_t a,
                        std::uint8_t b) noexcept {
    switch (PathFor(level, n)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return pair_scan_avx512::FirstOfTwo(text, n, a, b);
        case Path::Wide: return pair_scan_avx2::FirstOfTwo(text, n, a, b);
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return pair_scan_sse2::FirstOfTwo(text, n, a, b);
#endif
        case Path::Portable: return pair_scan_portable::FirstOfTwo(text, n, a, b);
        default:
            for (std::int32_t i = 0; i < n; ++i) {
                if (text[i] == a || text[i] == b) return i;
            }
            return -1;
    }
}

std::int32_t LastOfTwo(simd::Level level, const std::uint8_t* text, std::int32_t n, std::uint8_t a,
                       std::uint8_t b) noexcept {
    switch (PathFor(level, n)) {
#if defined(LIX_SIMD_WIDE)
        case Path::Widest: return pair_scan_avx512::LastOfTwo(text, n, a, b);
        case Path::Wide: return pair_scan_avx2::LastOfTwo(text, n, a, b);
#endif
#if defined(LIX_SIMD_X86)
        case Path::Narrow: return pair_scan_sse2::LastOfTwo(text, n, a, b);
#endif
        case Path::Portable: return pair_scan_portable::LastOfTwo(text, n, a, b);
        default:
            for (std::int32_t i = n - 1; i >= 0; --i) {
                if (text[i] == a || text[i] == b) return i;
            }
            return -1;
    }
}

}  // namespace lix::pair_scan
