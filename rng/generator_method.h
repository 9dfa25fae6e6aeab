// The GeneratorMethod record: one generator method's identity, limits,
// capability flags and its 36 operation slots. The host reads the record at
// fixed offsets and calls the operations, so the layout is exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace lix::rng {

// Capability flags of GeneratorMethod::flags.
namespace MethodFlag {
inline constexpr std::uint64_t Described = 0x1;       // announce the description, not the name
inline constexpr std::uint64_t HasState = 0x2;
inline constexpr std::uint64_t Loadable = 0x4;        // loadableBytes is not 0
inline constexpr std::uint64_t Seed32 = 0x8;
inline constexpr std::uint64_t Seed64 = 0x10;
inline constexpr std::uint64_t Key32 = 0x20;
inline constexpr std::uint64_t Key64 = 0x40;
inline constexpr std::uint64_t Stream32 = 0x80;       // a stream number apart from the key
inline constexpr std::uint64_t Stream64 = 0x100;
inline constexpr std::uint64_t Position32 = 0x200;
inline constexpr std::uint64_t Position64 = 0x400;
inline constexpr std::uint64_t Output32 = 0x800;
inline constexpr std::uint64_t Output64 = 0x1000;
inline constexpr std::uint64_t Legacy = 0x2000;       // the 32-bit twisters and the hardware method
}  // namespace MethodFlag

// Results of the seed, key and stream operations.
namespace OpResult {
inline constexpr std::int32_t Refused = 0;    // refused, or nothing was done
inline constexpr std::int32_t Converted = 1;  // folded, truncated, widened or taken from a double
inline constexpr std::int32_t Native = 2;     // applied at the method's own width
}  // namespace OpResult

// Operation shapes. Every operation but stateSize and the dumps takes the
// method state (the stream's state area) first.
using StateSizeOp = std::int32_t (*)() noexcept;
using DumpOp = void (*)(const void* words, std::int64_t count) noexcept;
using LoadStateOp = std::int32_t (*)(void* state, const void* bytes, std::int64_t length,
                                     std::int32_t mode) noexcept;
using Seed32Op = std::int32_t (*)(void* state, std::uint32_t value) noexcept;
using Seed64Op = std::int32_t (*)(void* state, std::uint64_t value) noexcept;
using SeedDoubleOp = std::int32_t (*)(void* state, double value) noexcept;
using Position32Op = void (*)(void* state, std::uint32_t position) noexcept;
using Position64Op = void (*)(void* state, std::uint64_t position) noexcept;
using Next32Op = std::uint32_t (*)(void* state) noexcept;
using Next64Op = std::uint64_t (*)(void* state) noexcept;
using UniformOp = double (*)(void* state) noexcept;

// The 36 operation slots, slot 1 first.
struct MethodOperations {
    StateSizeOp stateSize;             // 1
    DumpOp dumpWords32;                // 2
    DumpOp dumpWords64;                // 3
    LoadStateOp loadState;             // 4
    Seed32Op seed32;                   // 5
    Seed64Op seed64;                   // 6
    SeedDoubleOp seedDouble;           // 7
    Seed32Op key32;                    // 8
    Seed64Op key64;                    // 9
    SeedDoubleOp keyDouble;            // 10
    Seed32Op stream32;                 // 11
    Seed64Op stream64;                 // 12
    Position32Op position32;           // 13
    Position64Op position64;           // 14
    Next32Op next32;                   // 15
    Next64Op next64;                   // 16
    UniformOp uniform;                 // 17
    UniformOp uniformNative;           // 18
    UniformOp uniformScaled;           // 19
    void* reserved;                    // 20, always null
    UniformOp uniform32Open;           // 21
    UniformOp uniform32OpenMid;        // 22
    UniformOp uniform32OpenClosed;     // 23
    UniformOp uniform32ClosedOpen;     // 24
    UniformOp uniform32Closed;         // 25
    UniformOp uniform53Open;           // 26
    UniformOp uniform53OpenOdd;        // 27
    UniformOp uniform53OpenClosed;     // 28
    UniformOp uniform53ClosedOpen;     // 29
    UniformOp uniform53Closed;         // 30
    UniformOp uniform64Open;           // 31
    UniformOp uniform64OpenOdd;        // 32
    UniformOp uniform64OpenClosed;     // 33
    UniformOp uniform64ClosedOpen;     // 34
    UniformOp uniform64Closed;         // 35
    UniformOp uniformFull;             // 36
};
inline constexpr int MethodOperationSlots = 36;

// Byte offset of slot `n` (1-based) in the operations.
constexpr std::size_t operationSlotOffset(int n) { return static_cast<std::size_t>(n - 1) * 8; }
static_assert(offsetof(MethodOperations, stateSize) == operationSlotOffset(1));
static_assert(offsetof(MethodOperations, dumpWords32) == operationSlotOffset(2));
static_assert(offsetof(MethodOperations, dumpWords64) == operationSlotOffset(3));
static_assert(offsetof(MethodOperations, loadState) == operationSlotOffset(4));
static_assert(offsetof(MethodOperations, seed32) == operationSlotOffset(5));
static_assert(offsetof(MethodOperations, seed64) == operationSlotOffset(6));
static_assert(offsetof(MethodOperations, seedDouble) == operationSlotOffset(7));
static_assert(offsetof(MethodOperations, key32) == operationSlotOffset(8));
static_assert(offsetof(MethodOperations, key64) == operationSlotOffset(9));
static_assert(offsetof(MethodOperations, keyDouble) == operationSlotOffset(10));
static_assert(offsetof(MethodOperations, stream32) == operationSlotOffset(11));
static_assert(offsetof(MethodOperations, stream64) == operationSlotOffset(12));
static_assert(offsetof(MethodOperations, position32) == operationSlotOffset(13));
static_assert(offsetof(MethodOperations, position64) == operationSlotOffset(14));
static_assert(offsetof(MethodOperations, next32) == operationSlotOffset(15));
static_assert(offsetof(MethodOperations, next64) == operationSlotOffset(16));
static_assert(offsetof(MethodOperations, uniform) == operationSlotOffset(17));
static_assert(offsetof(MethodOperations, uniformNative) == operationSlotOffset(18));
static_assert(offsetof(MethodOperations, uniformScaled) == operationSlotOffset(19));
static_assert(offsetof(MethodOperations, reserved) == operationSlotOffset(20));
static_assert(offsetof(MethodOperations, uniform32Open) == operationSlotOffset(21));
static_assert(offsetof(MethodOperations, uniform32OpenMid) == operationSlotOffset(22));
static_assert(offsetof(MethodOperations, uniform32OpenClosed) == operationSlotOffset(23));
static_assert(offsetof(MethodOperations, uniform32ClosedOpen) == operationSlotOffset(24));
static_assert(offsetof(MethodOperations, uniform32Closed) == operationSlotOffset(25));
static_assert(offsetof(MethodOperations, uniform53Open) == operationSlotOffset(26));
static_assert(offsetof(MethodOperations, uniform53OpenOdd) == operationSlotOffset(27));
static_assert(offsetof(MethodOperations, uniform53OpenClosed) == operationSlotOffset(28));
static_assert(offsetof(MethodOperations, uniform53ClosedOpen) == operationSlotOffset(29));
static_assert(offsetof(MethodOperations, uniform53Closed) == operationSlotOffset(30));
static_assert(offsetof(MethodOperations, uniform64Open) == operationSlotOffset(31));
static_assert(offsetof(MethodOperations, uniform64OpenOdd) == operationSlotOffset(32));
static_assert(offsetof(MethodOperations, uniform64OpenClosed) == operationSlotOffset(33));
static_assert(offsetof(MethodOperations, uniform64ClosedOpen) == operationSlotOffset(34));
static_assert(offsetof(MethodOperations, uniform64Closed) == operationSlotOffset(35));
static_assert(offsetof(MethodOperations, uniformFull) == operationSlotOffset(36));
static_assert(sizeof(MethodOperations) == MethodOperationSlots * 8);
static_assert(std::is_standard_layout_v<MethodOperations>);
static_assert(std::is_trivially_copyable_v<MethodOperations>);

inline constexpr std::int32_t MethodNameCapacity = 16;
inline constexpr std::int32_t MethodDescriptionCapacity = 64;

// GeneratorMethod, 464 bytes.
struct GeneratorMethod {
    std::int32_t nameCapacity;                           // always 16
    std::int32_t descriptionCapacity;                    // always 64
    char name[MethodNameCapacity];                       // NUL-terminated
    char description[MethodDescriptionCapacity];         // NUL-terminated; empty for RANUNI
    char16_t wideName[MethodNameCapacity];               // the name as UTF-16
    std::uint64_t loadableBytes;                         // state bytes loadState takes; 0: none
    std::uint32_t loadableBits;                          // loadableBytes * 8
    std::uint32_t outputBits;                            // 32, 64; 31 RANUNI; 0 RDRAND
    std::uint8_t reserved0[8];
    std::uint64_t flags;                                 // MethodFlag bits
    std::uint64_t maxSeed;
    std::uint64_t maxKey;                                // 0 when the method takes no key
    std::uint8_t reserved1[8];
    MethodOperations operations;                         // slots 1-36
};
static_assert(offsetof(GeneratorMethod, nameCapacity) == 0);
static_assert(offsetof(GeneratorMethod, descriptionCapacity) == 4);
static_assert(offsetof(GeneratorMethod, name) == 8);
static_assert(offsetof(GeneratorMethod, description) == 24);
static_assert(offsetof(GeneratorMethod, wideName) == 88);
static_assert(offsetof(GeneratorMethod, loadableBytes) == 120);
static_assert(offsetof(GeneratorMethod, loadableBits) == 128);
static_assert(offsetof(GeneratorMethod, outputBits) == 132);
static_assert(offsetof(GeneratorMethod, reserved0) == 136);
static_assert(offsetof(GeneratorMethod, flags) == 144);
static_assert(offsetof(GeneratorMethod, maxSeed) == 152);
static_assert(offsetof(GeneratorMethod, maxKey) == 160);
static_assert(offsetof(GeneratorMethod, reserved1) == 168);
static_assert(offsetof(GeneratorMethod, operations) == 176);
static_assert(sizeof(GeneratorMethod) == 464);
static_assert(std::is_standard_layout_v<GeneratorMethod>);
static_assert(std::is_trivially_copyable_v<GeneratorMethod>);

// The largest method state a stream holds (the stream's state area).
inline constexpr std::size_t MethodStateAreaBytes = 2512;

// What a set-up routine writes into a GeneratorMethod.
struct MethodDefinition {
    const char* name;
    const char* description;  // empty for RANUNI
    std::uint64_t loadableBytes;
    std::uint32_t outputBits;
    std::uint64_t flags;
    std::uint64_t maxSeed;
    std::uint64_t maxKey;
    MethodOperations operations;
};

// The set-up steps shared by every method: clear the record, set the
// capacities and flags, copy name, wide name and description, announce the
// description (message 0x8c7fe851 at severity 1; the name when there is no
// description), then store the limits and operations.
void SetUpMethod(GeneratorMethod* method, const MethodDefinition& definition) noexcept;

}  // namespace lix::rng
