// The method state each generator method keeps in its stream's state area.
// The sizes are what the methods' stateSize operations report.
#pragma once

#include <cstdint>
#include <type_traits>

#include "rng/generator_method.h"

namespace lix::rng {

// MT1998, MT32, MTHYBRID: MT19937's table and the next word to temper.
inline constexpr int Mt32Words = 624;
struct Mt32State {
    std::uint32_t table[Mt32Words];
    std::int32_t index;  // 624: regenerate before the next output
};
static_assert(sizeof(Mt32State) == 2500);

// MT64: MT19937-64's table; the index in the low half of the word after it.
inline constexpr int Mt64Words = 312;
struct Mt64State {
    std::uint64_t table[Mt64Words];
    std::int32_t index;  // 312: regenerate before the next output
    std::int32_t unused;
};
static_assert(sizeof(Mt64State) == 2504);

// Threefry: counter (lowest word first), key, current block, next block word.
struct Fry2x32State {
    std::uint32_t counter[2];
    std::uint32_t keyWords[2];
    std::uint32_t block[2];
    std::uint32_t blockIndex;  // 0: compute a new block first
};
static_assert(sizeof(Fry2x32State) == 28);

struct Fry2x64State {
    std::uint64_t counter[2];
    std::uint64_t keyWords[2];
    std::uint64_t block[2];
    std::uint64_t blockIndex;
};
static_assert(sizeof(Fry2x64State) == 56);

struct Fry4x64State {
    std::uint64_t counter[4];
    std::uint64_t keyWords[4];
    std::uint64_t block[4];
    std::uint64_t blockIndex;
};
static_assert(sizeof(Fry4x64State) == 104);

// PCG32I, PCG64I: the congruential state and its (odd) increment.
struct Pcg32State {
    std::uint32_t lcgState;
    std::uint32_t increment;
};
static_assert(sizeof(Pcg32State) == 8);

struct Pcg64State {
    std::uint64_t lcgState;
    std::uint64_t increment;
};
static_assert(sizeof(Pcg64State) == 16);

// XOR64, XOR128: the xorshift words.
struct Xor64State {
    std::uint64_t words[1];
};
static_assert(sizeof(Xor64State) == 8);

struct Xor128State {
    std::uint64_t words[2];
};
static_assert(sizeof(Xor128State) == 16);

// XOR1024, XOR4096: the words and the current one, in the low half of the word after them.
template <int N>
struct XorStarState {
    std::uint64_t words[N];
    std::int32_t wordIndex;
    std::int32_t unused;
};
using Xor1024State = XorStarState<16>;
using Xor4096State = XorStarState<64>;
static_assert(sizeof(Xor1024State) == 136);
static_assert(sizeof(Xor4096State) == 520);

// XORGENS: 64 words, the Weyl sequence, the current word.
inline constexpr int XorgensWords = 64;
struct XorgensState {
    std::uint64_t words[XorgensWords];
    std::uint64_t weyl;
    std::int32_t wordIndex;
    std::int32_t unused;
};
static_assert(sizeof(XorgensState) == 528);

// SUBKEY32, SUBKEY64: the last output and the amount subtracted per step.
struct Subkey32State {
    std::uint32_t stateWord;
    std::uint32_t decrement;
};
static_assert(sizeof(Subkey32State) == 8);

struct Subkey64State {
    std::uint64_t stateWord;
    std::uint64_t decrement;
};
static_assert(sizeof(Subkey64State) == 16);

// MH3: one word, iterated through fmix64.
struct Mh3State {
    std::uint64_t stateWord;
};
static_assert(sizeof(Mh3State) == 8);

// RANUNI: one word below 2^31 - 1 after the first step.
struct RanuniState {
    std::uint32_t stateWord;
};
static_assert(sizeof(RanuniState) == 4);

static_assert(sizeof(Mt64State) <= MethodStateAreaBytes, "the largest state fits the stream's area");

}  // namespace lix::rng
