// The set-up routines of the nineteen generator methods, by name.
#pragma once

#include <array>

#include "rng/generator_method.h"

namespace lix::rng {

using SetUpRoutine = void (*)(GeneratorMethod* method) noexcept;

void SetUpFry2x32(GeneratorMethod* method) noexcept;
void SetUpFry2x64(GeneratorMethod* method) noexcept;
void SetUpFry4x64(GeneratorMethod* method) noexcept;
void SetUpMh3(GeneratorMethod* method) noexcept;
void SetUpMt1998(GeneratorMethod* method) noexcept;
void SetUpMt32(GeneratorMethod* method) noexcept;
void SetUpMt64(GeneratorMethod* method) noexcept;
void SetUpMtHybrid(GeneratorMethod* method) noexcept;
void SetUpPcg32i(GeneratorMethod* method) noexcept;
void SetUpPcg64i(GeneratorMethod* method) noexcept;
void SetUpRanuni(GeneratorMethod* method) noexcept;
void SetUpRdrand(GeneratorMethod* method) noexcept;
void SetUpSubkey32(GeneratorMethod* method) noexcept;
void SetUpSubkey64(GeneratorMethod* method) noexcept;
void SetUpXor1024(GeneratorMethod* method) noexcept;
void SetUpXor128(GeneratorMethod* method) noexcept;
void SetUpXor4096(GeneratorMethod* method) noexcept;
void SetUpXor64(GeneratorMethod* method) noexcept;
void SetUpXorgens(GeneratorMethod* method) noexcept;

struct MethodEntry {
    const char* name;
    SetUpRoutine setUp;
};

inline constexpr std::array<MethodEntry, 19> Methods = {{
    {"FRY2X32", &SetUpFry2x32},   {"FRY2X64", &SetUpFry2x64},   {"FRY4X64", &SetUpFry4x64},
    {"MH3", &SetUpMh3},           {"MT1998", &SetUpMt1998},     {"MT32", &SetUpMt32},
    {"MT64", &SetUpMt64},         {"MTHYBRID", &SetUpMtHybrid}, {"PCG32I", &SetUpPcg32i},
    {"PCG64I", &SetUpPcg64i},     {"RANUNI", &SetUpRanuni},     {"RDRAND", &SetUpRdrand},
    {"SUBKEY32", &SetUpSubkey32}, {"SUBKEY64", &SetUpSubkey64}, {"XOR1024", &SetUpXor1024},
    {"XOR128", &SetUpXor128},     {"XOR4096", &SetUpXor4096},   {"XOR64", &SetUpXor64},
    {"XORGENS", &SetUpXorgens},
}};

// The default method, set up whenever a request cannot be met.
inline constexpr SetUpRoutine DefaultMethodSetUp = &SetUpMtHybrid;

}  // namespace lix::rng
