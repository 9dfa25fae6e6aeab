// The operations every generator method shares, written once as templates
// over a method's own pieces: its next32/next64 step, its seed fill, and how
// it applies a key or a stream number. A family file supplies those pieces
// and composes its MethodOperations from the builders at the end.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rng/generator_method.h"
#include "rng/murmur.h"
#include "rng/seed_sources.h"
#include "rng/stream_messages.h"

namespace lix::rng {

using Next32Fn = std::uint32_t (*)(void* state) noexcept;
using Next64Fn = std::uint64_t (*)(void* state) noexcept;
using Fill32Fn = void (*)(void* state, std::uint32_t seed) noexcept;
using Fill64Fn = void (*)(void* state, std::uint64_t seed) noexcept;
using Apply32Fn = void (*)(void* state, std::uint32_t value) noexcept;
using Apply64Fn = void (*)(void* state, std::uint64_t value) noexcept;

inline constexpr double TwoToMinus32 = 0x1p-32;
inline constexpr double TwoToMinus53 = 0x1p-53;
inline constexpr double TwoToMinus64 = 0x1p-64;
inline constexpr double TwoTo32 = 4294967296.0;
inline constexpr double TwoTo64 = 18446744073709551616.0;

// The open forms give up after this many draws in all.
inline constexpr int OpenFormDraws = 99;

// The 1024 64-bit values from here up round to 2^64 as doubles.
inline constexpr std::uint64_t RoundsToTwoTo64 = 0xFFFFFFFFFFFFFC00ull;

// --------------------------------------------------------------- adapters

// Two 32-bit outputs as one 64-bit value, the first in the high half.
template <Next32Fn Next>
std::uint64_t pairOf32(void* state) noexcept {
    const std::uint64_t high = Next(state);
    return high << 32 | Next(state);
}

// The top 32 bits of one 64-bit output.
template <Next64Fn Next>
std::uint32_t topOf64(void* state) noexcept {
    return static_cast<std::uint32_t>(Next(state) >> 32);
}

// ------------------------------------------------------ 32-bit conversions

// u * 2^-32, drawing again while u = 0 (OpenFormDraws draws in all; 0.0 if all were 0).
template <Next32Fn Next>
double uniform32Open(void* state) noexcept {
    std::uint32_t u = Next(state);
    for (int draws = 1; u == 0 && draws < OpenFormDraws; ++draws) u = Next(state);
    return u * TwoToMinus32;
}

template <Next32Fn Next>
double uniform32OpenMid(void* state) noexcept {
    return (Next(state) + 0.5) * TwoToMinus32;
}

template <Next32Fn Next>
double uniform32OpenClosed(void* state) noexcept {
    return (Next(state) + 1.0) * TwoToMinus32;
}

template <Next32Fn Next>
double uniform32ClosedOpen(void* state) noexcept {
    return Next(state) * TwoToMinus32;
}

// An odd u is raised to the next even number, so 0xFFFFFFFF gives 1.0.
template <Next32Fn Next>
double uniform32Closed(void* state) noexcept {
    const std::uint32_t u = Next(state);
    return (static_cast<double>(u) + (u & 1)) * TwoToMinus32;
}

// ------------------------------------------- conversions of the top 53 bits

template <Next64Fn Next>
double uniform53Open(void* state) noexcept {
    std::uint64_t w = Next(state) >> 11;
    for (int draws = 1; w == 0 && draws < OpenFormDraws; ++draws) w = Next(state) >> 11;
    return static_cast<double>(w) * TwoToMinus53;
}

template <Next64Fn Next>
double uniform53OpenOdd(void* state) noexcept {
    return static_cast<double>((Next(state) >> 11) | 1) * TwoToMinus53;
}

template <Next64Fn Next>
double uniform53OpenClosed(void* state) noexcept {
    return static_cast<double>((Next(state) >> 11) + 1) * TwoToMinus53;
}

template <Next64Fn Next>
double uniform53ClosedOpen(void* state) noexcept {
    return static_cast<double>(Next(state) >> 11) * TwoToMinus53;
}

template <Next64Fn Next>
double uniform53Closed(void* state) noexcept {
    const std::uint64_t w = Next(state) >> 11;
    return static_cast<double>(w + (w & 1)) * TwoToMinus53;
}

// ----------------------------------------- conversions of the whole 64 bits

// round(v): v to the nearest double, ties to even, without the branch on
// the top bit that a direct conversion takes (a coin toss for random v).
// Both halves convert exactly and the sum rounds once.
constexpr double roundToDouble(std::uint64_t v) noexcept {
    return static_cast<double>(static_cast<std::uint32_t>(v >> 32)) * TwoTo32 +
           static_cast<double>(static_cast<std::uint32_t>(v));
}

// The values that would round to 2^64 give (low ten bits) / 1024 instead.
constexpr std::uint64_t belowTwoTo64(std::uint64_t t) noexcept {
    return t >= RoundsToTwoTo64 ? (t & 1023) << 54 : t;
}

// round(v) * 2^-64, drawing again while v = 0 or the product is 1.0. A
// generator stuck on such values (a zero state, a fixed output) would hold
// this loop for ever, so it gives up after OpenFormDraws draws and returns
// 0.0, the value uniform32Open and uniform53Open give up with.
template <Next64Fn Next>
double uniform64Open(void* state) noexcept {
    for (int draws = 0; draws < OpenFormDraws; ++draws) {
        const std::uint64_t v = Next(state);
        if (v != 0 && v < RoundsToTwoTo64) return roundToDouble(v) * TwoToMinus64;
    }
    return 0.0;
}

template <Next64Fn Next>
double uniform64OpenOdd(void* state) noexcept {
    return roundToDouble(belowTwoTo64(Next(state) | 1)) * TwoToMinus64;
}

template <Next64Fn Next>
double uniform64OpenClosed(void* state) noexcept {
    return (roundToDouble(Next(state)) + 1.0) * TwoToMinus64;
}

template <Next64Fn Next>
double uniform64ClosedOpen(void* state) noexcept {
    return roundToDouble(belowTwoTo64(Next(state))) * TwoToMinus64;
}

template <Next64Fn Next>
double uniform64Closed(void* state) noexcept {
    return roundToDouble(Next(state)) * TwoToMinus64;
}

// Scales round(v) (in [2^63, 2^64]) by 2^n through the exponent field; a
// result below the normal range is 0.0.
inline double scaleFullPrecision(std::uint64_t v, int n) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(v));
    const int exponent = static_cast<int>(bits >> 52) + n;
    if (exponent <= 0) return 0.0;
    return std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFull) |
                                 static_cast<std::uint64_t>(exponent) << 52);
}

// A uniform double using every bit a double can hold: leading zero words
// lower the exponent, and a draw whose top bit is 0 is topped up from the
// next one. Its range is (0, 1): a first draw that would round up to 1.0
// gives the largest double below 1.0 instead.
template <Next64Fn Next>
double uniformFull(void* state) noexcept {
    int n = -64;
    std::uint64_t v = Next(state);
    while (v == 0) {
        n -= 64;
        if (n < -1074) return 0.0;
        v = Next(state);
    }
    if ((v >> 63) == 0) {
        const int i = std::countl_zero(v);  // 1 to 63
        const std::uint64_t v2 = Next(state);
        v = (v << i) | (v2 >> (64 - i));
        n -= i;
    }
    const double result = scaleFullPrecision(v | 1, n);
    return result < 1.0 ? result : 0x1.fffffffffffffp-1;
}

// ------------------------------------------------------------ state dumps

// Prints the first min(count, n) words of the state, four to a line, then
// "Further elements omitted." when count < n.
void DumpWords32(const void* words, std::int64_t count, std::int64_t n) noexcept;
void DumpWords64(const void* words, std::int64_t count, std::int64_t n) noexcept;

template <std::int64_t N>
void dumpWords32(const void* words, std::int64_t count) noexcept {
    DumpWords32(words, count, N);
}
template <std::int64_t N>
void dumpWords64(const void* words, std::int64_t count) noexcept {
    DumpWords64(words, count, N);
}
inline void dumpNothing(const void*, std::int64_t) noexcept {}

// Issues the state-size message and returns the size.
template <const char* Name, std::int32_t Bytes>
std::int32_t stateSize() noexcept {
    IssueStreamMessage(StreamMessage::StateSize, Name, std::int64_t{Bytes});
    return Bytes;
}

// -------------------------------------------------------------- loadState

// Loads the first N bytes of a method state (the loadable part) from a byte
// string, as little-endian 64-bit words (one 4-byte word when N is 4):
//   length <= 0           nothing changes                                  0
//   length >= N           the first N bytes are copied                     2
//   mode & 2              the bytes repeat to fill N                       3
//   mode & 1              the bytes are copied, the rest kept              1
//   otherwise             copied, the first word's rest zeroed, and each
//                         later word from g = max(1, length / 8) on is
//                         fmix64 of the word g places before it            4
std::int32_t LoadState(void* state, std::size_t n, const void* bytes, std::int64_t length,
                       std::int32_t mode) noexcept;

template <std::size_t N>
std::int32_t loadState(void* state, const void* bytes, std::int64_t length,
                       std::int32_t mode) noexcept {
    return LoadState(state, N, bytes, length, mode);
}

// For states that cannot be loaded: 0 for nothing given, -1 otherwise.
inline std::int32_t loadStateUnsupported(void*, const void*, std::int64_t length,
                                         std::int32_t) noexcept {
    return length <= 0 ? 0 : -1;
}

// --------------------------------------------------------------- refusing

// The refusing operation: changes nothing and returns 0.
template <typename... Args>
std::int32_t refuse(void*, Args...) noexcept {
    return OpResult::Refused;
}

// ------------------------------------------------------ seeds from numbers

// Whether a double is the host's missing-value pattern or 0: no value given.
inline bool noValue(double x) noexcept { return IsMissingPattern(x) || x == 0; }

// The low 32 bits of the integer part of fmod(x, 2^32), two's complement.
inline std::uint32_t low32OfDouble(double x) noexcept {
    return static_cast<std::uint32_t>(WrapToUint64(std::fmod(x, TwoTo32)));
}

// fmod(x, 2^64) as a 64-bit integer, two's complement below 0.
inline std::uint64_t wrap64OfDouble(double x) noexcept { return WrapToUint64(std::fmod(x, TwoTo64)); }

// Seeds of a method that takes 32-bit seeds: 0 draws one from SeedSource32.
template <Fill32Fn Fill>
std::int32_t seed32Native(void* state, std::uint32_t s) noexcept {
    if (s == 0) s = static_cast<std::uint32_t>(SeedSource32());
    Fill(state, s);
    return OpResult::Native;
}
template <Fill32Fn Fill>
std::int32_t seed64Folded(void* state, std::uint64_t v) noexcept {
    const std::uint32_t s = v == 0 ? static_cast<std::uint32_t>(SeedSource32())
                                   : static_cast<std::uint32_t>(v ^ (v >> 32));
    Fill(state, s);
    return OpResult::Converted;
}
template <Fill32Fn Fill>
std::int32_t seedDoubleTo32(void* state, double x) noexcept {
    if (IsMissingPattern(x)) x = 0;
    const std::uint32_t s = x <= 0 ? static_cast<std::uint32_t>(SeedSource32())
                                   : static_cast<std::uint32_t>(
                                         WrapToUint64(SeedFromDouble(x, 0xFFFFFFFFu)));
    Fill(state, s);
    return OpResult::Converted;
}

// Seeds of a method that takes 64-bit seeds: 0 draws one from SeedSource64.
template <Fill64Fn Fill>
std::int32_t seed32Widened(void* state, std::uint32_t s) noexcept {
    Fill(state, s == 0 ? SeedSource64() : std::uint64_t{s});
    return OpResult::Converted;
}
template <Fill64Fn Fill>
std::int32_t seed64Native(void* state, std::uint64_t v) noexcept {
    Fill(state, v == 0 ? SeedSource64() : v);
    return OpResult::Native;
}
template <Fill64Fn Fill>
std::int32_t seedDoubleTo64(void* state, double x) noexcept {
    if (IsMissingPattern(x)) x = 0;
    Fill(state, x <= 0 ? SeedSource64() : WrapToUint64(SeedFromDouble(x, ~std::uint64_t{0})));
    return OpResult::Converted;
}

// ----------------------------------------------------------- keys, streams

// Keys of a method whose keys are 32 bits wide. A key of 0 is refused. A
// converted key whose low 32 bits are 0 changes nothing, unless the method
// applies such a key (ZeroApplies).
template <Apply32Fn Apply>
std::int32_t key32Native(void* state, std::uint32_t k) noexcept {
    if (k == 0) return OpResult::Refused;
    Apply(state, k);
    return OpResult::Native;
}
template <Apply32Fn Apply, bool ZeroApplies>
std::int32_t key64Low32(void* state, std::uint64_t v) noexcept {
    if (v == 0) return OpResult::Refused;
    const auto k = static_cast<std::uint32_t>(v);
    if (k != 0 || ZeroApplies) Apply(state, k);
    return OpResult::Converted;
}
template <Apply32Fn Apply, bool ZeroApplies>
std::int32_t keyDoubleLow32(void* state, double x) noexcept {
    if (noValue(x)) return OpResult::Refused;
    const std::uint32_t k = low32OfDouble(x);
    if (k != 0 || ZeroApplies) Apply(state, k);
    return OpResult::Converted;
}

// Keys of a method whose keys are 64 bits wide.
template <Apply64Fn Apply>
std::int32_t key32Widened(void* state, std::uint32_t k) noexcept {
    if (k == 0) return OpResult::Refused;
    Apply(state, k);
    return OpResult::Converted;
}
template <Apply64Fn Apply>
std::int32_t key64Native(void* state, std::uint64_t k) noexcept {
    if (k == 0) return OpResult::Refused;
    Apply(state, k);
    return OpResult::Native;
}
template <Apply64Fn Apply, bool ZeroApplies>
std::int32_t keyDoubleTo64(void* state, double x) noexcept {
    if (noValue(x)) return OpResult::Refused;
    const std::uint64_t k = wrap64OfDouble(x);
    if (k != 0 || ZeroApplies) Apply(state, k);
    return OpResult::Converted;
}

// Stream numbers: 0 changes nothing; the result depends only on the width.
template <Apply32Fn Apply>
std::int32_t stream32Native(void* state, std::uint32_t t) noexcept {
    if (t != 0) Apply(state, t);
    return OpResult::Native;
}
template <Apply32Fn Apply>
std::int32_t stream64Low32(void* state, std::uint64_t v) noexcept {
    const auto t = static_cast<std::uint32_t>(v);
    if (t != 0) Apply(state, t);
    return OpResult::Converted;
}
template <Apply64Fn Apply>
std::int32_t stream32Widened(void* state, std::uint32_t t) noexcept {
    if (t != 0) Apply(state, t);
    return OpResult::Converted;
}
template <Apply64Fn Apply>
std::int32_t stream64Native(void* state, std::uint64_t t) noexcept {
    if (t != 0) Apply(state, t);
    return OpResult::Native;
}

// ---------------------------------------------------------------- builders

// stateSize and the two dumps of a method with a state of Bytes bytes.
template <const char* Name, std::int32_t Bytes>
constexpr void setStateOperations(MethodOperations& ops) {
    ops.stateSize = &stateSize<Name, Bytes>;
    ops.dumpWords32 = &dumpWords32<Bytes / 4>;
    ops.dumpWords64 = &dumpWords64<Bytes / 8>;
}

// Draws of a method with 32-bit output: next64 pairs two next32 outputs;
// the five 32-bit conversions are made from Word32 (the method's next32
// unless its outputs need widening to 32 bits).
template <Next32Fn Next32, Next32Fn Word32 = Next32>
constexpr void setOutputs32(MethodOperations& ops) {
    ops.next32 = Next32;
    ops.next64 = &pairOf32<Next32>;
    ops.uniform = &uniform32Open<Word32>;
    ops.uniformScaled = &uniform32ClosedOpen<Word32>;
    ops.uniform32Open = &uniform32Open<Word32>;
    ops.uniform32OpenMid = &uniform32OpenMid<Word32>;
    ops.uniform32OpenClosed = &uniform32OpenClosed<Word32>;
    ops.uniform32ClosedOpen = &uniform32ClosedOpen<Word32>;
    ops.uniform32Closed = &uniform32Closed<Word32>;
}

// The eleven 53-bit and 64-bit conversions and uniformFull.
template <Next64Fn Next64>
constexpr void setConversions64(MethodOperations& ops) {
    ops.uniform53Open = &uniform53Open<Next64>;
    ops.uniform53OpenOdd = &uniform53OpenOdd<Next64>;
    ops.uniform53OpenClosed = &uniform53OpenClosed<Next64>;
    ops.uniform53ClosedOpen = &uniform53ClosedOpen<Next64>;
    ops.uniform53Closed = &uniform53Closed<Next64>;
    ops.uniform64Open = &uniform64Open<Next64>;
    ops.uniform64OpenOdd = &uniform64OpenOdd<Next64>;
    ops.uniform64OpenClosed = &uniform64OpenClosed<Next64>;
    ops.uniform64ClosedOpen = &uniform64ClosedOpen<Next64>;
    ops.uniform64Closed = &uniform64Closed<Next64>;
    ops.uniformFull = &uniformFull<Next64>;
}

// Draws of a method with 64-bit output: next32 is the top half of next64.
template <Next64Fn Next64>
constexpr void setOutputs64(MethodOperations& ops) {
    ops.next32 = &topOf64<Next64>;
    ops.next64 = Next64;
    ops.uniform = &uniform64Open<Next64>;
    ops.uniformScaled = &uniform64Closed<Next64>;
    setConversions64<Next64>(ops);
}

template <Fill32Fn Fill>
constexpr void setSeeds32(MethodOperations& ops) {
    ops.seed32 = &seed32Native<Fill>;
    ops.seed64 = &seed64Folded<Fill>;
    ops.seedDouble = &seedDoubleTo32<Fill>;
}

template <Fill64Fn Fill>
constexpr void setSeeds64(MethodOperations& ops) {
    ops.seed32 = &seed32Widened<Fill>;
    ops.seed64 = &seed64Native<Fill>;
    ops.seedDouble = &seedDoubleTo64<Fill>;
}

template <Apply32Fn Apply, bool ZeroApplies = false>
constexpr void setKeys32(MethodOperations& ops) {
    ops.key32 = &key32Native<Apply>;
    ops.key64 = &key64Low32<Apply, ZeroApplies>;
    ops.keyDouble = &keyDoubleLow32<Apply, ZeroApplies>;
}

template <Apply64Fn Apply, bool ZeroApplies = false>
constexpr void setKeys64(MethodOperations& ops) {
    ops.key32 = &key32Widened<Apply>;
    ops.key64 = &key64Native<Apply>;
    ops.keyDouble = &keyDoubleTo64<Apply, ZeroApplies>;
}

constexpr void setNoKeys(MethodOperations& ops) {
    ops.key32 = &refuse<std::uint32_t>;
    ops.key64 = &refuse<std::uint64_t>;
    ops.keyDouble = &refuse<double>;
}

template <Apply32Fn Apply>
constexpr void setStreams32(MethodOperations& ops) {
    ops.stream32 = &stream32Native<Apply>;
    ops.stream64 = &stream64Low32<Apply>;
}

template <Apply64Fn Apply>
constexpr void setStreams64(MethodOperations& ops) {
    ops.stream32 = &stream32Widened<Apply>;
    ops.stream64 = &stream64Native<Apply>;
}

constexpr void setNoStreams(MethodOperations& ops) {
    ops.stream32 = &refuse<std::uint32_t>;
    ops.stream64 = &refuse<std::uint64_t>;
}

}  // namespace lix::rng
