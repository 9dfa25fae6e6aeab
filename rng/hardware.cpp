/*
 * Asks the host whether the processor offers its hardware random-number instruction, and draws
 * 32-bit or 64-bit values from that instruction with a bounded retry. On builds other than x86-64,
 * both draw functions return 0 without touching the processor.
 */
#include "rng/hardware.h"

#include <cstring>

#include "host/host_services.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lix::rng {

bool HardwareAvailable() noexcept {
    std::uint8_t info[HostQuery::ProcessorBufferBytes] = {};
    host::query(HostQuery::ProcessorCode, info, HostQuery::ProcessorSelector);
    const std::uint8_t* block = nullptr;
    // The host query leaves a pointer to a feature block at ProcessorFeatureBlockPointerOffset in
    // info. It is read with memcpy because the byte buffer need not be aligned for a pointer.
    std::memcpy(&block, info + ProcessorFeatureBlockPointerOffset, sizeof block);
    if (block == nullptr) return false;
    std::uint32_t first = 0;
    std::uint32_t features = 0;
    std::memcpy(&first, block, sizeof first);
    // Any non-zero first word makes the answer false, and the feature word is then not read.
    if (first != 0) return false;
    std::memcpy(&features, block + ProcessorFeatureWordOffset, sizeof features);
    return (features & ProcessorFeatureHardwareRandom) != 0;
}

#if defined(__x86_64__)

// Intel's guidance: a draw that keeps failing after ten attempts points to
// a fault, not to a drained entropy buffer.
__attribute__((target("rdrnd"))) std::uint32_t HardwareDraw32() noexcept {
    for (int attempt = 0; attempt < HardwareAttempts; ++attempt) {
        unsigned int value = 0;
        // _rdrand32_step returns non-zero only when the processor reports a valid value; on 0 the
        // loop tries again.
        if (_rdrand32_step(&value) != 0) return value;
    }
    return 0;
}

__attribute__((target("rdrnd"))) std::uint64_t HardwareDraw64() noexcept {
    for (int attempt = 0; attempt < HardwareAttempts; ++attempt) {
        unsigned long long value = 0;
        if (_rdrand64_step(&value) != 0) return value;
    }
    return 0;
}

#else

std::uint32_t HardwareDraw32() noexcept { return 0; }
std::uint64_t HardwareDraw64() noexcept { return 0; }

#endif

}  // namespace lix::rng
