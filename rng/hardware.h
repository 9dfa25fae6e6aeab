// The processor's hardware random-number instruction.
#pragma once

#include <cstdint>

namespace lix::rng {

// Whether the host reports the hardware random-number instruction (asked
// afresh at every call).
bool HardwareAvailable() noexcept;

// One hardware random value. The instruction is retried while the processor
// reports a transient failure, at most HardwareAttempts times in all; 0 comes
// back if no attempt succeeds (or the build has no such instruction). A
// successful draw may also be 0.
inline constexpr int HardwareAttempts = 10;
std::uint32_t HardwareDraw32() noexcept;
std::uint64_t HardwareDraw64() noexcept;

}  // namespace lix::rng
