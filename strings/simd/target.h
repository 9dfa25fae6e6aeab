// Which vector kernels a build has, and how a level's kernels are compiled.
// A file of kernels includes this header and puts each level's code between
// LIX_SIMD_BEGIN(level) and LIX_SIMD_END, inside `#if defined(LIX_SIMD_X86)`
// (the 16-byte levels) or `#if defined(LIX_SIMD_WIDE)` (32 and 64 bytes):
// the functions in between are compiled for that level's instructions
// whatever the build's baseline, and run only where the processor has them
// (level.h says which levels it has).
#pragma once

// x86-64: the 16-byte levels (SSE2, SSSE3), with their intrinsics.
//
// 64-bit Windows builds keep to 16-byte vectors: there GCC does not realign
// the stack for 32- and 64-byte vectors yet spills them with aligned moves
// (GCC bug 54412), unless the assembler is told to use unaligned ones
// (-Wa,-muse-unaligned-vector-move).
#if defined(__x86_64__) || defined(_M_X64)
#define LIX_SIMD_X86 1
#include <immintrin.h>
#if !defined(_WIN32)
#define LIX_SIMD_WIDE 1
#endif
#endif

// The compiler target of each level's kernels (level.h lists the levels).
// The 64-byte level asks for AVX-512F and AVX-512BW together.
#define LIX_SIMD_TARGET_Sse2 "sse2"
#define LIX_SIMD_TARGET_Ssse3 "ssse3"
#define LIX_SIMD_TARGET_Avx2 "avx2"
#define LIX_SIMD_TARGET_Avx512bw "avx512f,avx512bw"

#define LIX_SIMD_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define LIX_SIMD_BEGIN_TARGET(isa) \
    LIX_SIMD_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define LIX_SIMD_END LIX_SIMD_PRAGMA(clang attribute pop)
#else
#define LIX_SIMD_BEGIN_TARGET(isa) LIX_SIMD_PRAGMA(GCC push_options) LIX_SIMD_PRAGMA(GCC target(isa))
#define LIX_SIMD_END LIX_SIMD_PRAGMA(GCC pop_options)
#endif

// LIX_SIMD_BEGIN(Avx2) ... LIX_SIMD_END: the level named as in simd::Level.
#define LIX_SIMD_BEGIN(level) LIX_SIMD_BEGIN_TARGET(LIX_SIMD_TARGET_##level)
