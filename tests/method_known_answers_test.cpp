/*
 * Checks each generating method against a table of known first draws: every row looks up the
 * method's set-up routine, seeds it, applies a stream number and a key when they are nonzero, then
 * compares each draw in order with the listed value. The seed, stream and key calls follow the
 * method's output width and not the row's draw kind. Methods of 32 or fewer output bits get the
 * 32-bit calls, with the values cut to 32 bits, and wider methods get the 64-bit calls. Every
 * set-up call is expected to return 2.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rng_support.h"

namespace {

using rngtest::Generator;

// Selects the call that produces the compared values: next32, next64, or the method's own uniform
// double.
enum class Draw { Next32, Next64, Native };

// One known answer: seed, then stream number and key (0: not applied), all at
// the method's own width, as a stream applies them; then the first draws.
struct Kat {
    // Passed to setUpOf; an unknown name stops the whole test at that row.
    const char* method;
    std::uint64_t seed;
    std::uint64_t stream;
    std::uint64_t key;
    Draw draw;
    // For Native rows these are the bit patterns of the expected doubles, not numbers to compare
    // directly.
    std::vector<std::uint64_t> outputs;
};

constexpr Draw N32 = Draw::Next32;
constexpr Draw N64 = Draw::Next64;

// clang-format off
const Kat Kats[] = {
    {"MT32",     5489,  0, 0, N32, {3499211612, 581869302, 3890346734}},
    {"MT1998",   4357,  0, 0, N32, {3510405877, 4290933890, 2191955339}},
    {"MTHYBRID", 8192,  0, 0, N32, {1156523123, 1056510191}},
    {"MTHYBRID", 8193,  0, 0, N32, {293599470, 541809473}},
    {"MT32",     5489,  0, 1, N32, {2013684548, 1665026597}},
    {"MT32",     5489,  1, 0, N32, {435602929, 105639374}},
    {"MT64",     5489,  0, 0, N64, {14514284786278117030ull, 4620546740167642908ull}},
    {"MT64",     5489,  0, 1, N64, {6936987810591046093ull, 15960607415961747451ull}},
    {"FRY2X32",  12345, 0, 0, N32, {281747507, 1340576233, 2534877117, 1743431561, 2272378621}},
    {"FRY2X32",  12345, 0, 0, N64, {0x10CB20334FE791E9ull}},
    {"FRY2X32",  12345, 7, 9, N32, {3095940816, 1374194751, 1651670890}},
    {"FRY2X64",  12345, 0, 0, N64, {6175286236310634097ull, 7245120648990058229ull, 16960280616271817362ull}},
    {"FRY2X64",  12345, 7, 9, N32, {1256270565, 3582308433, 2500004246}},
    {"FRY4X64",  12345, 0, 0, N64, {5593018362081127355ull, 4251182130187609159ull, 18086945775683245727ull,
                                    5478423645329706203ull, 3257006863812294006ull}},
    {"FRY4X64",  12345, 7, 9, N32, {990997350, 2441511853}},
    {"PCG32I",   42,    0, 0, N32, {760419014, 511539009, 1207066358}},
    {"PCG32I",   42,    0, 0, N64, {0x2D5312C61E7D7741ull}},
    {"PCG32I",   42,    0, 7, N32, {417786400, 1973564841, 3609447196}},
    {"PCG64I",   42,    0, 0, N64, {12315419023185728426ull, 1286189390010577102ull, 1492377051411909531ull}},
    {"PCG64I",   42,    0, 0, N32, {2867406938}},
    {"PCG64I",   42,    0, 7, N64, {11895170269516288891ull, 3552766405359890133ull}},
    {"XOR64",    42,    0, 0, N64, {6255019084209693600ull, 14430073426741505498ull, 14575455857230217846ull}},
    {"XOR128",   42,    0, 0, N64, {4646951282514248723ull, 9421830598030982559ull, 9707049969478348605ull}},
    {"XOR1024",  42,    0, 0, N64, {3714745186447450473ull, 3103439202896909653ull, 4957904722617819115ull}},
    {"XOR4096",  42,    0, 0, N64, {5409051422874525937ull, 5368195817827058569ull, 17514832566271178919ull}},
    {"XORGENS",  42,    0, 0, N64, {18321383446983184418ull, 4448241738779809765ull, 11029200584859872714ull}},
    {"SUBKEY32", 100,   0, 7, N32, {93, 86, 79}},
    {"SUBKEY32", 5,     0, 7, N32, {4294967294, 4294967287}},
    {"SUBKEY64", 100,   0, 7, N64, {93, 86, 79}},
    {"MH3",      42,    0, 0, N64, {9297814886316923340ull, 3534707431943866523ull, 10870387891257067482ull}},
    {"MH3",      42,    0, 0, N32, {2164816224}},
    {"RANUNI",   12345, 0, 0, N32, {779374329, 1600293460, 1784684910}},
    {"RANUNI",   12345, 0, 0, Draw::Native,
     {std::bit_cast<std::uint64_t>(0.36292445350574537), std::bit_cast<std::uint64_t>(0.7451947130007645),
      std::bit_cast<std::uint64_t>(0.8310586730162887)}},
};
// clang-format on

TEST(MethodKnownAnswers, FirstOutputs) {
    for (const Kat& kat : Kats) {
        // setUpOf gives nullptr for a name it does not know, and the ASSERT then returns from the
        // test, so later rows are not checked.
        const lix::rng::SetUpRoutine setUp = rngtest::setUpOf(kat.method);
        ASSERT_NE(setUp, nullptr) << kat.method;
        Generator g(setUp);
        // For example, the FRY2X32 row drawing N64 still seeds 12345 through seed32, because the
        // width comes from outputBits and not from the draw kind.
        const bool narrow = g.method.outputBits <= 32;
        // The trace labels every failure in this iteration with the row, since the loop runs all
        // rows in one test.
        SCOPED_TRACE(std::string(kat.method) + " seed " + std::to_string(kat.seed) + " stream " +
                     std::to_string(kat.stream) + " key " + std::to_string(kat.key));
        EXPECT_EQ(narrow ? g.ops().seed32(g.s(), static_cast<std::uint32_t>(kat.seed))
                         : g.ops().seed64(g.s(), kat.seed),
                  2);
        // A stream of zero is skipped rather than applied, so the table cannot express an explicit
        // stream 0.
        if (kat.stream != 0) {
            EXPECT_EQ(narrow ? g.ops().stream32(g.s(), static_cast<std::uint32_t>(kat.stream))
                             : g.ops().stream64(g.s(), kat.stream),
                      2);
        }
        if (kat.key != 0) {
            EXPECT_EQ(narrow ? g.ops().key32(g.s(), static_cast<std::uint32_t>(kat.key))
                             : g.ops().key64(g.s(), kat.key),
                      2);
        }
        // Successive expected values are compared with successive draws, so each list is the start
        // of the generator's sequence after set-up.
        for (std::uint64_t expected : kat.outputs) {
            switch (kat.draw) {
                case Draw::Next32: EXPECT_EQ(g.next32(), expected); break;
                case Draw::Next64: EXPECT_EQ(g.next64(), expected); break;
                case Draw::Native:
                    // The expected bits are cast back to double and compared exactly, with no
                    // tolerance.
                    EXPECT_EQ(g.ops().uniformNative(g.s()), std::bit_cast<double>(expected));
                    break;
            }
        }
    }
}

}  // namespace
