// The peer FIND is measured against: the common AVX2 first/last-byte filter,
// written plainly and standalone. Each step compares 32 text bytes with the
// needle's first byte and the 32 bytes m - 1 further on with its last byte,
// ANDs the two masks and confirms each surviving start with memcmp. Linear
// only while candidates are rare: a text where every start survives costs
// the needle's length at each. Not the module's code: the benchmarks set the
// two side by side.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "bench/byte_class_peer.h"

namespace bench {

#if defined(LIX_BENCH_PEER_AVX2)

// 0-based offset of the leftmost occurrence, or -1.
__attribute__((target("avx2"))) inline std::int64_t peerFind(const std::uint8_t* text, std::size_t n,
                                                             const std::uint8_t* needle, std::size_t m) {
    if (m == 0) return 0;
    if (n < m) return -1;
    if (m == 1) {
        const void* p = std::memchr(text, needle[0], n);
        return p == nullptr ? -1 : static_cast<const std::uint8_t*>(p) - text;
    }
    const __m256i first = _mm256_set1_epi8(static_cast<char>(needle[0]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(needle[m - 1]));
    std::size_t i = 0;
    for (; i + m + 31 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + m - 1));
        auto mask = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (std::memcmp(text + at + 1, needle + 1, m - 2) == 0) return static_cast<std::int64_t>(at);
            mask &= mask - 1;
        }
    }
    for (; i + m <= n; ++i) {
        if (text[i] == needle[0] && std::memcmp(text + i, needle, m) == 0) return static_cast<std::int64_t>(i);
    }
    return -1;
}

#else

inline std::int64_t peerFind(const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t) { return -1; }

#endif

}  // namespace bench
