/*
 * Checks the MurmurHash3 functions from rng/murmur.h. First, murmurHash3x86_32 is checked against
 * fixed hash values, and murmurTripleHash32 against the 32-bit hash of its three words as twelve
 * little-endian bytes. Then fmix32 and fmix64 are checked at two inputs. A local 128-bit reference
 * is verified against a known hash of "hello". That reference then serves as the oracle for
 * murmurWordHash64 over random words and full 64-bit seeds.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rng/murmur.h"

namespace {

using namespace lix::rng;

struct Vector32 {
    std::string bytes;
    std::uint32_t seed;
    std::uint32_t hash;
};

TEST(Murmur, X86_32KnownAnswers) {
    // The vectors cover empty input with three seeds, all-zero and all-ones blocks, and tails of 1
    // to 3 bytes after shortening the same 4-byte key. They also cover longer strings with a fixed
    // seed.
    const Vector32 vectors[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {std::string(4, '\0'), 0, 0x2362F9DE},
        {"\xFF\xFF\xFF\xFF", 0, 0x76293B50},
        {"!Ce\x87", 0, 0xF55B516B},
        {"!Ce", 0, 0x7E4A8634},
        {"!C", 0, 0xA0F7B07A},
        {"!", 0, 0x72661CF4},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"aaa", 0x9747B28C, 0x283E0130},
        {"aa", 0x9747B28C, 0x5D211726},
        {"a", 0x9747B28C, 0x7FA09EA6},
        {"abcd", 0x9747B28C, 0xF0478627},
        {"abc", 0x9747B28C, 0xC84A62DD},
        {"ab", 0x9747B28C, 0x74875592},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const Vector32& v : vectors) {
        EXPECT_EQ(murmurHash3x86_32(reinterpret_cast<const std::uint8_t*>(v.bytes.data()),
                                    v.bytes.size(), v.seed),
                  v.hash)
            << '"' << v.bytes << "\" seed " << v.seed;
    }
    // The values 1, 15 and 0xDEADBEEF laid out as little-endian 32-bit words, so the triple hash
    // must equal the byte hash of these 12 bytes with the same seed.
    const std::uint8_t triple[12] = {1, 0, 0, 0, 15, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE};
    EXPECT_EQ(murmurTripleHash32(1, 15, 0xDEADBEEF, 42), murmurHash3x86_32(triple, 12, 42));
}

TEST(Murmur, Finalisers) {
    // Zero is a fixed point of both finalisers, and 12346 checks a nonzero input.
    EXPECT_EQ(fmix32(0), 0u);
    EXPECT_EQ(fmix64(0), 0u);
    EXPECT_EQ(fmix32(12346), 0x6DBC7E49u);
    EXPECT_EQ(fmix64(12346), 0x58F103C03D3E6065ull);
}

// The published MurmurHash3_x64_128 over bytes, with a 64-bit seed.
std::pair<std::uint64_t, std::uint64_t> reference128(const std::uint8_t* data, std::size_t length,
                                                     std::uint64_t seed) {
    constexpr std::uint64_t c1 = 0x87C37B91114253D5ull;
    constexpr std::uint64_t c2 = 0x4CF5AD432745937Full;
    auto load = [&](std::size_t at) {
        std::uint64_t w = 0;
        // Bytes are assembled little-endian whatever the host order: data[at] ends up in the low
        // byte and data[at+7] in the high one.
        for (int b = 7; b >= 0; --b) w = w << 8 | data[at + static_cast<std::size_t>(b)];
        return w;
    };
    std::uint64_t h1 = seed;
    std::uint64_t h2 = seed;
    const std::size_t blocks = length / 16;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t k1 = load(16 * i);
        std::uint64_t k2 = load(16 * i + 8);
        k1 *= c1; k1 = std::rotl(k1, 31); k1 *= c2; h1 ^= k1;
        h1 = std::rotl(h1, 27); h1 += h2; h1 = h1 * 5 + 0x52DCE729;
        k2 *= c2; k2 = std::rotl(k2, 33); k2 *= c1; h2 ^= k2;
        h2 = std::rotl(h2, 31); h2 += h1; h2 = h2 * 5 + 0x38495AB5;
    }
    const std::uint8_t* tail = data + 16 * blocks;
    std::uint64_t k1 = 0;
    std::uint64_t k2 = 0;
    const std::size_t rest = length & 15;
    // Tail bytes 8 to 14 go into k2, with byte 8 at shift 0. With rest = 11, bytes 10, 9 and 8
    // land at shifts 16, 8 and 0.
    for (std::size_t i = rest; i > 8; --i) k2 ^= std::uint64_t{tail[i - 1]} << (8 * (i - 9));
    if (rest > 8) { k2 *= c2; k2 = std::rotl(k2, 33); k2 *= c1; h2 ^= k2; }
    // The first min(rest, 8) tail bytes go into k1, which is mixed only when any tail remains.
    for (std::size_t i = rest < 8 ? rest : 8; i > 0; --i) k1 ^= std::uint64_t{tail[i - 1]} << (8 * (i - 1));
    if (rest > 0) { k1 *= c1; k1 = std::rotl(k1, 31); k1 *= c2; h1 ^= k1; }
    h1 ^= length; h2 ^= length;
    h1 += h2; h2 += h1;
    h1 = fmix64(h1); h2 = fmix64(h2);
    h1 += h2; h2 += h1;
    return {h1, h2};
}

TEST(Murmur, ReferenceOf128BitHashIsTheDeclaredOne) {
    const std::string hello = "hello";
    const auto [h1, h2] = reference128(reinterpret_cast<const std::uint8_t*>(hello.data()), 5, 0);
    EXPECT_EQ(h1, 0xCBD8A7B341BD9B02ull);
    EXPECT_EQ(h2, 0x5B1E906A48AE1D19ull);
    // With length 0, no block and no tail byte is read, so the null pointer is never dereferenced
    // and the result depends only on the seed.
    EXPECT_EQ(reference128(nullptr, 0, 0), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
}

// Whole pairs of words hash as their bytes; an odd count hashes as if
// fmix64(seed) followed the last word. Seeds use all 64 bits.
TEST(Murmur, WordHashAgreesWithByteHash) {
    std::mt19937_64 random(7);
    for (std::size_t count = 0; count <= 9; ++count) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::uint64_t> words(count);
            for (auto& w : words) w = random();
            // Trial 0 sets bits in both 32-bit halves of the seed, so a hash that kept only the
            // low half would not match the reference.
            const std::uint64_t seed = trial == 0 ? 0xFFFFFFFF00000001ull : random();
            std::vector<std::uint64_t> padded = words;
            // Padding with fmix64(seed) turns an odd count into whole pairs, which is the form the
            // reference can hash directly.
            if (count % 2 == 1) padded.push_back(fmix64(seed));
            const auto [h1, h2] = reference128(reinterpret_cast<const std::uint8_t*>(padded.data()),
                                               8 * padded.size(), seed);
            // The 64-bit word hash is expected to fold the two reference halves with XOR.
            ASSERT_EQ(murmurWordHash64(words.data(), count, seed), h1 ^ h2) << count << ' ' << trial;
        }
    }
}

}  // namespace
