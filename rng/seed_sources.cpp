/*
 * Produces seeds when the caller gives none, and turns a seed given as a double into a whole
 * number. Both seed sources read the "qkbug.RNGSEED" setting first, then try the hardware source,
 * and fall back to the host clock, which WaitForClock samples until it changes. WrapToUint64 turns
 * any double into a 64-bit pattern, so clock readings and settings of any size or sign become
 * integers without overflow.
 */
#include "rng/seed_sources.h"

#include <bit>
#include <cmath>

#include "host/host_services.h"
#include "rng/hardware.h"
#include "rng/murmur.h"
#include "rng/settings.h"
#include "rng/stream_messages.h"

namespace lix::rng {

namespace {

constexpr double TwoTo64 = 18446744073709551616.0;
constexpr double TwoTo32 = 4294967296.0;

// The clock-derived 32-bit seed scales the reading by its resolution; the
// factor is the one the seed format has always used.
constexpr double ClockScale = 1.0000000000000009;

// Process information: word 6 holds the process number.
constexpr int ProcessNumberWord = 6;

// m of x = m * 2^e with m in [0.5, 1), for a positive x (what frexp gives,
// read from the bits); infinities and NaNs come back as they are.
double mantissaOf(double x) noexcept {
    if (!std::isfinite(x)) return x;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    // Scaling by a power of two leaves m unchanged but gives a subnormal a nonzero exponent field,
    // which the masking below needs.
    if ((bits >> 52) == 0) bits = std::bit_cast<std::uint64_t>(x * 0x1p64);  // subnormal: normalise
    // Keeps the sign and fraction bits and sets the biased exponent to 1022; for example 3.5 =
    // 0.875 * 2^2 gives 0.875.
    return std::bit_cast<double>((bits & 0x800FFFFFFFFFFFFFull) | (std::uint64_t{1022} << 52));
}

double debugSeed() noexcept {
    return qknrdget(SettingDebugSeed, static_cast<std::int64_t>(std::size(SettingDebugSeed) - 1), 0.0);
}

}  // namespace

bool IsMissingPattern(double x) noexcept { return (std::bit_cast<std::uint64_t>(x) >> 48) == 0xFFFF; }

std::uint64_t WrapToUint64(double x) noexcept {
    if (!std::isfinite(x)) return 0;
    // Example: -1.5 leaves r = -1.5, and its integer part 1 is negated modulo 2^64, giving 2^64 -
    // 1.
    const double r = std::fmod(x, TwoTo64);  // exact, in (-2^64, 2^64)
    if (r >= 0) return static_cast<std::uint64_t>(r);
    return std::uint64_t{0} - static_cast<std::uint64_t>(-r);
}

double ClockReading() noexcept {
    double reading[2] = {0.0, 0.0};
    host::query(HostQuery::ClockCode, reading, HostQuery::ClockSelector);
    return reading[0] - reading[1];
}

void WaitForClock(double* r0, double* r1) noexcept {
    const double first = ClockReading();
    double last = first;
    for (std::int64_t n = 0; n < ClockWaitReadings && last == first; ++n) last = ClockReading();
    *r0 = first;
    *r1 = last;
}

std::int32_t SeedSource32() noexcept {
    const auto forced = static_cast<std::uint32_t>(WrapToUint64(debugSeed()));
    if (forced != 0) return static_cast<std::int32_t>(forced);

    std::uint32_t a = 0;
    if (HardwareAvailable()) a = HardwareDraw32();
    if (a == 0) {
        double r0 = 0;
        double r1 = 0;
        WaitForClock(&r0, &r1);
        // When the clock did not move within the wait, the divisor would be 0, so the later
        // reading is used unscaled.
        const double t = (r1 - r0 != 0) ? ClockScale * r1 / (r1 - r0) : r1;
        a = static_cast<std::uint32_t>(WrapToUint64(std::fmod(t, TwoTo32)));
        if (a == 0) a = 1;
    }
    a &= 0x7FFFFFFFu;
    if (a == 0x7FFFFFFFu) a = 1;
    return static_cast<std::int32_t>(a);
}

std::uint64_t SeedSource64() noexcept {
    std::uint64_t v = WrapToUint64(debugSeed());
    if (v != 0) return v;

    if (HardwareAvailable()) v = HardwareDraw64();
    if (v == 0) {
        double r0 = 0;
        double r1 = 0;
        WaitForClock(&r0, &r1);
        std::uint64_t process[HostQuery::ProcessBufferBytes / 8] = {};
        host::query(HostQuery::ProcessCode, process, HostQuery::ProcessSelector);
        void** task = host::currentTask();
        const auto taskNumber =
            task != nullptr ? reinterpret_cast<std::uint64_t>(task[CurrentTaskWord]) : 0;
        v = fmix64(WrapToUint64(1e9 * r1) + process[ProcessNumberWord] + 2 * taskNumber + 1);
    }
    // Values 1 to 2048 are kept and larger ones shift to at least 1, so a nonzero value never
    // becomes 0, and a shifted value fits in 53 bits.
    return v <= 2048 ? v : v >> 11;
}

double SeedFromDouble(double x, std::uint64_t limit) noexcept {
    // The missing pattern is a NaN, which the x <= 0 test alone would let through.
    if (IsMissingPattern(x) || x <= 0) return 0;
    if (x < TwoTo64 && x == std::floor(x) && static_cast<std::uint64_t>(x) <= limit) return x;

    const double m = mantissaOf(x);  // x = m * 2^e, m in [0.5, 1)
    const std::uint64_t c = limit <= 9007199254740992ull ? limit : 9007199254740992ull;
    // (m - 0.5) * 2 lies in [0, 1). Example: x = 3.5 with limit 1000 gives m = 0.875 and r =
    // floor(0.75 * 998 + 1) = 749.
    const double r = std::floor((m - 0.5) * 2 * static_cast<double>(c - 2) + 1);
    if (r < 1 || r > static_cast<double>(c)) IssueStreamMessage(StreamMessage::SeedOutOfRange, x, c, r);
    return r;
}

}  // namespace lix::rng
