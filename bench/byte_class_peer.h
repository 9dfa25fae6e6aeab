// The peer the set scans are measured against: the common AVX2 byte
// classifier for a set of bytes below 0x80, written plainly and standalone
// (a low-nibble table of row bits, a high-nibble table of one bit a row,
// two shuffles and an AND per 32 bytes), counting members and counting word
// starts (a byte outside the set after one inside it). Not the module's
// code: the benchmarks set the two side by side.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#define LIX_BENCH_PEER_AVX2 1
#endif

namespace bench {

#if defined(LIX_BENCH_PEER_AVX2)

inline bool peerRuns() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

struct PeerClassifier {
    alignas(16) std::uint8_t low[16] = {};
    alignas(16) std::uint8_t high[16] = {};

    explicit PeerClassifier(std::string_view members) {
        for (const char m : members) {
            const auto c = static_cast<std::uint8_t>(m);  // below 0x80
            low[c & 15] |= static_cast<std::uint8_t>(1u << (c >> 4));
        }
        for (int h = 0; h < 8; ++h) high[h] = static_cast<std::uint8_t>(1u << h);
    }
};

// Bit k set when byte k of the 32 at p is a member.
__attribute__((target("avx2"), always_inline)) inline std::uint32_t peerMembers(const std::uint8_t* p, __m256i low,
                                                                                __m256i high, __m256i nibble) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i lo = _mm256_shuffle_epi8(low, _mm256_and_si256(x, nibble));
    const __m256i hi = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble));
    const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

__attribute__((target("avx2"))) inline std::int64_t peerCount(const PeerClassifier& c, const std::uint8_t* text,
                                                              std::size_t n) {
    const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(c.low)));
    const __m256i high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(c.high)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::int64_t count = 0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) count += std::popcount(peerMembers(text + i, low, high, nibble));
    for (; i < n; ++i) count += (c.low[text[i] & 15] & (text[i] < 0x80 ? c.high[text[i] >> 4] : 0)) != 0;
    return count;
}

// Word starts: a non-member whose predecessor is a member (or the text's start).
__attribute__((target("avx2"))) inline std::int64_t peerWordStarts(const PeerClassifier& c,
                                                                   const std::uint8_t* text, std::size_t n) {
    const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(c.low)));
    const __m256i high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(c.high)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    std::int64_t count = 0;
    std::uint64_t carry = 1;
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const std::uint64_t d = peerMembers(text + i, low, high, nibble) |
                                static_cast<std::uint64_t>(peerMembers(text + i + 32, low, high, nibble)) << 32;
        count += std::popcount(~d & ((d << 1) | carry));
        carry = d >> 63;
    }
    for (; i < n; ++i) {
        const bool d = (c.low[text[i] & 15] & (text[i] < 0x80 ? c.high[text[i] >> 4] : 0)) != 0;
        count += !d && carry;
        carry = d;
    }
    return count;
}

#else

inline bool peerRuns() { return false; }
struct PeerClassifier {
    explicit PeerClassifier(std::string_view) {}
};
inline std::int64_t peerCount(const PeerClassifier&, const std::uint8_t*, std::size_t) { return 0; }
inline std::int64_t peerWordStarts(const PeerClassifier&, const std::uint8_t*, std::size_t) { return 0; }

#endif

}  // namespace bench
