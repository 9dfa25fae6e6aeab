// The Threefry-N×w-20 block functions: Salmon, Moraes, Dror and Shaw,
// "Parallel random numbers: as easy as 1, 2, 3" (SC11), after the Threefish
// cipher of the Skein hash (version 1.3). Pure functions of counter and key.
#pragma once

#include <array>
#include <cstdint>

namespace lix::rng {

// Rotation constants per round (mod 8) and the key-schedule parity constants.
inline constexpr unsigned ThreefryRotations2x32[8] = {13, 15, 26, 6, 17, 29, 16, 24};
inline constexpr unsigned ThreefryRotations2x64[8] = {16, 42, 12, 31, 16, 32, 24, 21};
inline constexpr unsigned ThreefryRotations4x64[8][2] = {{14, 16}, {52, 57}, {23, 40}, {5, 37},
                                                         {25, 33}, {46, 12}, {58, 22}, {32, 32}};
inline constexpr std::uint32_t ThreefryParity32 = 0x1BD11BDAu;
inline constexpr std::uint64_t ThreefryParity64 = 0x1BD11BDAA9FC1A22ull;
inline constexpr int ThreefryRounds = 20;

template <typename W>
constexpr W threefryRotl(W x, unsigned n) noexcept {
    constexpr unsigned bits = sizeof(W) * 8;
    return static_cast<W>((x << (n & (bits - 1))) | (x >> ((bits - n) & (bits - 1))));
}

// Two words of width W.
template <typename W, const unsigned (&Rotations)[8], W Parity>
constexpr std::array<W, 2> threefry2(const std::array<W, 2>& counter,
                                     const std::array<W, 2>& key) noexcept {
    const W ks[3] = {key[0], key[1], static_cast<W>(Parity ^ key[0] ^ key[1])};
    W x0 = counter[0] + ks[0];
    W x1 = counter[1] + ks[1];
    for (int r = 0; r < ThreefryRounds; ++r) {
        x0 += x1;
        x1 = threefryRotl(x1, Rotations[r % 8]);
        x1 ^= x0;
        if (r % 4 == 3) {  // key injection s after every four rounds
            const int s = (r + 1) / 4;
            x0 += ks[s % 3];
            x1 += ks[(s + 1) % 3];
            x1 += static_cast<W>(s);
        }
    }
    return {x0, x1};
}

constexpr std::array<std::uint32_t, 2> threefryBlock2x32(const std::array<std::uint32_t, 2>& counter,
                                                    const std::array<std::uint32_t, 2>& key) noexcept {
    return threefry2<std::uint32_t, ThreefryRotations2x32, ThreefryParity32>(counter, key);
}

constexpr std::array<std::uint64_t, 2> threefryBlock2x64(const std::array<std::uint64_t, 2>& counter,
                                                    const std::array<std::uint64_t, 2>& key) noexcept {
    return threefry2<std::uint64_t, ThreefryRotations2x64, ThreefryParity64>(counter, key);
}

constexpr std::array<std::uint64_t, 4> threefryBlock4x64(const std::array<std::uint64_t, 4>& counter,
                                                    const std::array<std::uint64_t, 4>& key) noexcept {
    const std::uint64_t ks[5] = {key[0], key[1], key[2], key[3],
                                 ThreefryParity64 ^ key[0] ^ key[1] ^ key[2] ^ key[3]};
    std::uint64_t x[4] = {counter[0] + ks[0], counter[1] + ks[1], counter[2] + ks[2],
                          counter[3] + ks[3]};
    for (int r = 0; r < ThreefryRounds; ++r) {
        const unsigned* rotation = ThreefryRotations4x64[r % 8];
        if (r % 2 == 0) {
            x[0] += x[1]; x[1] = threefryRotl(x[1], rotation[0]); x[1] ^= x[0];
            x[2] += x[3]; x[3] = threefryRotl(x[3], rotation[1]); x[3] ^= x[2];
        } else {
            x[0] += x[3]; x[3] = threefryRotl(x[3], rotation[0]); x[3] ^= x[0];
            x[2] += x[1]; x[1] = threefryRotl(x[1], rotation[1]); x[1] ^= x[2];
        }
        if (r % 4 == 3) {  // key injection s after every four rounds
            const int s = (r + 1) / 4;
            for (int i = 0; i < 4; ++i) x[i] += ks[(s + i) % 5];
            x[3] += static_cast<std::uint64_t>(s);
        }
    }
    return {x[0], x[1], x[2], x[3]};
}

}  // namespace lix::rng
