// Tables kept in a call site's siteState, at the site kinds whose
// ArgumentBlock persists from call to call. The blocks come from the call
// context's pool and belong to the call site; the module never frees them.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/records.h"

namespace lix {

// The cache this call site holds, or null.
template <typename Cache>
inline const Cache* SiteCache(const ArgumentBlock* block) noexcept {
    if (!siteStatePersists(block->siteKind)) return nullptr;
    return reinterpret_cast<const Cache*>(static_cast<std::uintptr_t>(block->siteState));
}

// Copies `cache` into a new block from the call context's pool (flags
// 0x2004) and keeps it in siteState. False when the pool refuses.
template <typename Cache>
inline bool KeepSiteCache(ArgumentBlock* block, const Cache& cache) noexcept {
    auto* kept = static_cast<Cache*>(
        host::poolAllocate(block->context->pool, sizeof(Cache), PoolFlags::SiteCache));
    if (kept == nullptr) return false;
    *kept = cache;
    block->siteState = reinterpret_cast<std::uintptr_t>(kept);
    return true;
}

}  // namespace lix
