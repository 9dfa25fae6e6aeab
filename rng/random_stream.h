// The RandomStream record: a generator method, its state, and the seed, key
// and stream number the state was made from. The host reads and writes it at
// fixed offsets and draws numbers through `generator` and `method`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "rng/generator_method.h"
#include "rng/stream_messages.h"

namespace lix::rng {

inline constexpr std::uint64_t StreamMagic = 123456789;
inline constexpr std::size_t MethodStateBytes = MethodStateAreaBytes;
inline constexpr std::uint64_t RandomStreamBytes = 3512;

// Bits of `streamFlags`.
namespace StreamFlag {
inline constexpr std::uint64_t WideName = 0x1;    // the requested name is UTF-16
inline constexpr std::uint64_t Announced = 0x2;   // the method has been announced
inline constexpr std::uint64_t Requested = 0x4;   // a method was requested by name
}  // namespace StreamFlag

struct RandomStream {
    std::uint64_t magic;              // 0
    std::uint8_t reserved8[8];
    char16_t methodWideName[16];      // 16
    std::uint64_t seed;               // 48
    std::uint64_t key;                // 56
    std::uint64_t stream;             // 64
    std::uint64_t streamFlags;        // 72
    std::uint64_t madeMarks[2];       // 80, 88: 1 and 0 once the stream is made
    std::uint8_t reserved96[16];
    std::uint32_t status;             // 112
    std::uint8_t initialised;         // 116
    std::uint8_t reserved117[3];
    std::uint64_t stateBytes;         // 120
    void* state;                      // 128: the method state area
    void* stateViews[2];              // 136, 144: the method state area again, for the host
    void* generator;                  // 152: the generator entry, a double(void* state)
    GeneratorMethod* method;          // 160
    void** messages;                  // 168: the host's MessageServices record
    std::uint8_t reserved176[80];
    double derived256;                // 256: reset to -pi at each seeding
    std::uint8_t reserved264[64];
    double derived328;                // 328
    std::uint8_t reserved336[40];
    std::int32_t derived376;          // 376: reset to -2147483647
    std::uint8_t derivedFlag380;      // 380
    std::uint8_t reserved381[3];
    double derived384;                // 384
    std::uint8_t reserved392[56];
    std::uint8_t derivedFlag448;      // 448
    std::uint8_t reserved449[39];
    std::uint64_t seedCopy;           // 488
    std::uint32_t seedHash;           // 496
    std::uint8_t reserved500[4];
    void* owner;                      // 504: the call context the record was made for
    const void* methodName;           // 512
    double seedValue;                 // 520
    double keyValue;                  // 528
    GeneratorMethod embeddedMethod;   // 536
    std::uint8_t methodState[MethodStateBytes];  // 1000
};
static_assert(offsetof(RandomStream, magic) == 0);
static_assert(offsetof(RandomStream, methodWideName) == 16);
static_assert(offsetof(RandomStream, seed) == 48);
static_assert(offsetof(RandomStream, key) == 56);
static_assert(offsetof(RandomStream, stream) == 64);
static_assert(offsetof(RandomStream, streamFlags) == 72);
static_assert(offsetof(RandomStream, madeMarks) == 80);
static_assert(sizeof(RandomStream::madeMarks) == 16);
static_assert(offsetof(RandomStream, status) == 112);
static_assert(offsetof(RandomStream, initialised) == 116);
static_assert(offsetof(RandomStream, stateBytes) == 120);
static_assert(offsetof(RandomStream, state) == 128);
static_assert(offsetof(RandomStream, stateViews) == 136);
static_assert(sizeof(RandomStream::stateViews) == 16);
static_assert(offsetof(RandomStream, generator) == 152);
static_assert(offsetof(RandomStream, method) == 160);
static_assert(offsetof(RandomStream, messages) == 168);
static_assert(offsetof(RandomStream, derived256) == 256);
static_assert(offsetof(RandomStream, derived328) == 328);
static_assert(offsetof(RandomStream, derived376) == 376);
static_assert(offsetof(RandomStream, derivedFlag380) == 380);
static_assert(offsetof(RandomStream, derived384) == 384);
static_assert(offsetof(RandomStream, derivedFlag448) == 448);
static_assert(offsetof(RandomStream, seedCopy) == 488);
static_assert(offsetof(RandomStream, seedHash) == 496);
static_assert(offsetof(RandomStream, owner) == 504);
static_assert(offsetof(RandomStream, methodName) == 512);
static_assert(offsetof(RandomStream, seedValue) == 520);
static_assert(offsetof(RandomStream, keyValue) == 528);
static_assert(offsetof(RandomStream, embeddedMethod) == 536);
static_assert(offsetof(RandomStream, methodState) == 1000);
static_assert(sizeof(RandomStream) == RandomStreamBytes);
static_assert(std::is_standard_layout_v<RandomStream> && std::is_trivially_copyable_v<RandomStream>);

// A zero-filled stream record for the call context owner (the host's own
// when null) with its pointers, seed and key set, not yet initialised; null
// when the owner's pool gives nothing.
RandomStream* AllocateRandomStream(void* owner, std::uint64_t seed, std::uint64_t key) noexcept;

// A stream for the call context owner (the host's own when null), made and
// initialised at once; null when the owner's pool gives nothing.
RandomStream* CreateRandomStream(void* owner, std::uint64_t seed, std::uint64_t key) noexcept;

// Chooses, checks, announces and seeds; returns the first problem code or 0.
std::uint32_t InitialiseStream(RandomStream* stream) noexcept;

// Seeds the method from the stream's seed, stream number and key.
std::uint32_t SeedStream(RandomStream* stream) noexcept;

}  // namespace lix::rng
