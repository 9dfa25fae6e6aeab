// MurmurHash3 pieces (Austin Appleby's public-domain MurmurHash3): the two
// finalisers, the 32-bit hash of bytes, and the 128-bit hash run over whole
// 64-bit words that the 64-bit twister uses to re-hash its table.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace lix::rng {

// The 32-bit finaliser (fmix32 of MurmurHash3).
constexpr std::uint32_t fmix32(std::uint32_t h) noexcept {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The 64-bit finaliser (fmix64 of MurmurHash3).
constexpr std::uint64_t fmix64(std::uint64_t x) noexcept {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// MurmurHash3_x86_32 of `length` bytes.
constexpr std::uint32_t murmurHash3x86_32(const std::uint8_t* data, std::size_t length,
                                          std::uint32_t seed) noexcept {
    constexpr std::uint32_t c1 = 0xCC9E2D51u;
    constexpr std::uint32_t c2 = 0x1B873593u;
    std::uint32_t h = seed;
    const std::size_t blocks = length / 4;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::uint8_t* p = data + 4 * i;
        std::uint32_t k = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                          std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
        k *= c1;
        k = std::rotl(k, 15);
        k *= c2;
        h ^= k;
        h = std::rotl(h, 13);
        h = h * 5 + 0xE6546B64u;
    }
    const std::uint8_t* tail = data + 4 * blocks;
    std::uint32_t k = 0;
    switch (length & 3) {
        case 3: k ^= std::uint32_t{tail[2]} << 16; [[fallthrough]];
        case 2: k ^= std::uint32_t{tail[1]} << 8; [[fallthrough]];
        case 1:
            k ^= tail[0];
            k *= c1;
            k = std::rotl(k, 15);
            k *= c2;
            h ^= k;
            break;
        default: break;
    }
    h ^= static_cast<std::uint32_t>(length);
    return fmix32(h);
}

// The 32-bit hash of three little-endian words (i, tag, value): what the
// 32-bit twisters hash to re-key a table word.
constexpr std::uint32_t murmurTripleHash32(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                           std::uint32_t seed) noexcept {
    const std::uint8_t bytes[12] = {
        static_cast<std::uint8_t>(a),       static_cast<std::uint8_t>(a >> 8),
        static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 24),
        static_cast<std::uint8_t>(b),       static_cast<std::uint8_t>(b >> 8),
        static_cast<std::uint8_t>(b >> 16), static_cast<std::uint8_t>(b >> 24),
        static_cast<std::uint8_t>(c),       static_cast<std::uint8_t>(c >> 8),
        static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 24)};
    return murmurHash3x86_32(bytes, sizeof bytes, seed);
}

// MurmurHash3_x64_128 over `count` 64-bit words with a full 64-bit seed,
// returning h1 XOR h2. An even count hashes exactly the 8 * count
// little-endian bytes; an odd count pairs the last word with fmix64(seed)
// and mixes in the length rounded up to whole pairs.
constexpr std::uint64_t murmurWordHash64(const std::uint64_t* words, std::size_t count,
                                         std::uint64_t seed) noexcept {
    constexpr std::uint64_t c1 = 0x87C37B91114253D5ull;
    constexpr std::uint64_t c2 = 0x4CF5AD432745937Full;
    std::uint64_t h1 = seed;
    std::uint64_t h2 = seed;
    for (std::size_t i = 0; i < count; i += 2) {
        std::uint64_t k1 = words[i];
        std::uint64_t k2 = i + 1 < count ? words[i + 1] : fmix64(seed);
        k1 *= c1;
        k1 = std::rotl(k1, 31);
        k1 *= c2;
        h1 ^= k1;
        h1 = std::rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52DCE729u;
        k2 *= c2;
        k2 = std::rotl(k2, 33);
        k2 *= c1;
        h2 ^= k2;
        h2 = std::rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495AB5u;
    }
    const std::uint64_t length = 8 * ((count + 1) & ~std::size_t{1});
    h1 ^= length;
    h2 ^= length;
    h1 += h2;
    h2 += h1;
    h1 = fmix64(h1);
    h2 = fmix64(h2);
    h1 += h2;
    h2 += h1;
    return h1 ^ h2;
}

}  // namespace lix::rng
