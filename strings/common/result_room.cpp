#include "strings/common/result_room.h"

#include "host/host.h"

namespace lix {

namespace {
constexpr std::int64_t GrowthStep = 1024;
}  // namespace

std::uint32_t ReserveResultRoom(CharacterValue* result, std::int64_t n, FixedResult fixed) noexcept {
    if (result->pool == nullptr) {
        if (fixed == FixedResult::RecordRoom) result->allocated = result->maxLength;
        return StatusOk;
    }
    if (n > result->maxLength) n = result->maxLength;
    if (result->allocated >= n) return StatusOk;
    std::int64_t size = (n + GrowthStep - 1) / GrowthStep * GrowthStep;
    if (size > result->maxLength) size = result->maxLength;
    result->allocated = size;
    result->data = static_cast<std::uint8_t*>(
        host::poolResize(result->pool, result->data, static_cast<std::uint64_t>(size), PoolFlags::ResultGrowth));
    return result->data == nullptr ? StatusNoMemory : StatusOk;
}

}  // namespace lix
