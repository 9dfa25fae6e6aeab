// The Threefry-N×w-20 block functions: Salmon, Moraes, Dror and Shaw,
// "Parallel random numbers: as easy as 1, 2, 3" (SC11), after the Threefish
// cipher of the Skein hash (version 1.3). Pure functions of counter and key.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace lix::rng {

// The block functions are always inlined into their callers: called out of
// line, their counter and key arrays travel through the stack, and 16-byte
// copies of counter words just stored one at a time stall on store
// forwarding, which costs more than the twenty rounds.

// Rotation constants per round (mod 8) and the key-schedule parity constants.
inline constexpr unsigned ThreefryRotations2x32[8] = {13, 15, 26, 6, 17, 29, 16, 24};
inline constexpr unsigned ThreefryRotations2x64[8] = {16, 42, 12, 31, 16, 32, 24, 21};
inline constexpr unsigned ThreefryRotations4x64[8][2] = {{14, 16}, {52, 57}, {23, 40}, {5, 37},
                                                         {25, 33}, {46, 12}, {58, 22}, {32, 32}};
inline constexpr std::uint32_t ThreefryParity32 = 0x1BD11BDAu;
inline constexpr std::uint64_t ThreefryParity64 = 0x1BD11BDAA9FC1A22ull;

// Two words of width W: twenty rounds of mix (add, rotate, xor), with a key
// injection after every four.
template <typename W, const unsigned (&R)[8], W Parity>
[[gnu::always_inline]] inline constexpr std::array<W, 2> threefry2(const std::array<W, 2>& counter,
                                                                   const std::array<W, 2>& key) noexcept {
    const W ks[3] = {key[0], key[1], static_cast<W>(Parity ^ key[0] ^ key[1])};
    W x0 = counter[0] + ks[0];
    W x1 = counter[1] + ks[1];
    auto mix = [&](unsigned rotation) {
        x0 += x1;
        x1 = std::rotl(x1, static_cast<int>(rotation));
        x1 ^= x0;
    };
    // Injection s adds key words s and s + 1 (mod 3), and s to the last word.
    auto inject = [&](int s) {
        x0 += ks[s % 3];
        x1 += ks[(s + 1) % 3] + static_cast<W>(s);
    };
    mix(R[0]); mix(R[1]); mix(R[2]); mix(R[3]); inject(1);
    mix(R[4]); mix(R[5]); mix(R[6]); mix(R[7]); inject(2);
    mix(R[0]); mix(R[1]); mix(R[2]); mix(R[3]); inject(3);
    mix(R[4]); mix(R[5]); mix(R[6]); mix(R[7]); inject(4);
    mix(R[0]); mix(R[1]); mix(R[2]); mix(R[3]); inject(5);
    return {x0, x1};
}

[[gnu::always_inline]] inline constexpr std::array<std::uint32_t, 2> threefryBlock2x32(
    const std::array<std::uint32_t, 2>& counter, const std::array<std::uint32_t, 2>& key) noexcept {
    return threefry2<std::uint32_t, ThreefryRotations2x32, ThreefryParity32>(counter, key);
}

[[gnu::always_inline]] inline constexpr std::array<std::uint64_t, 2> threefryBlock2x64(
    const std::array<std::uint64_t, 2>& counter, const std::array<std::uint64_t, 2>& key) noexcept {
    return threefry2<std::uint64_t, ThreefryRotations2x64, ThreefryParity64>(counter, key);
}

// Four 64-bit words: even rounds mix the pairs (0, 1) and (2, 3), odd rounds
// (0, 3) and (2, 1); a key injection after every four rounds.
[[gnu::always_inline]] inline constexpr std::array<std::uint64_t, 4> threefryBlock4x64(
    const std::array<std::uint64_t, 4>& counter, const std::array<std::uint64_t, 4>& key) noexcept {
    constexpr const auto& R = ThreefryRotations4x64;
    const std::uint64_t ks[5] = {key[0], key[1], key[2], key[3],
                                 ThreefryParity64 ^ key[0] ^ key[1] ^ key[2] ^ key[3]};
    std::uint64_t x0 = counter[0] + ks[0];
    std::uint64_t x1 = counter[1] + ks[1];
    std::uint64_t x2 = counter[2] + ks[2];
    std::uint64_t x3 = counter[3] + ks[3];
    auto mixEven = [&](const unsigned (&rotation)[2]) {
        x0 += x1; x1 = std::rotl(x1, static_cast<int>(rotation[0])); x1 ^= x0;
        x2 += x3; x3 = std::rotl(x3, static_cast<int>(rotation[1])); x3 ^= x2;
    };
    auto mixOdd = [&](const unsigned (&rotation)[2]) {
        x0 += x3; x3 = std::rotl(x3, static_cast<int>(rotation[0])); x3 ^= x0;
        x2 += x1; x1 = std::rotl(x1, static_cast<int>(rotation[1])); x1 ^= x2;
    };
    // Injection s adds key words s to s + 3 (mod 5), and s to the last word.
    auto inject = [&](int s) {
        x0 += ks[s % 5];
        x1 += ks[(s + 1) % 5];
        x2 += ks[(s + 2) % 5];
        x3 += ks[(s + 3) % 5] + static_cast<std::uint64_t>(s);
    };
    mixEven(R[0]); mixOdd(R[1]); mixEven(R[2]); mixOdd(R[3]); inject(1);
    mixEven(R[4]); mixOdd(R[5]); mixEven(R[6]); mixOdd(R[7]); inject(2);
    mixEven(R[0]); mixOdd(R[1]); mixEven(R[2]); mixOdd(R[3]); inject(3);
    mixEven(R[4]); mixOdd(R[5]); mixEven(R[6]); mixOdd(R[7]); inject(4);
    mixEven(R[0]); mixOdd(R[1]); mixEven(R[2]); mixOdd(R[3]); inject(5);
    return {x0, x1, x2, x3};
}

}  // namespace lix::rng
