// Character sets kept in a call site's siteState by modifier O, at the site
// kinds whose ArgumentBlock persists. The blocks come from the call
// context's pool and belong to the call site.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "host/records.h"
#include "strings/common/character_set.h"

namespace lix {

// FINDC's cache: the B and T flags, then the set.
struct CachedFindSet {
    std::uint8_t backward;
    std::uint8_t trim;
    CharacterSet set;
};
static_assert(sizeof(CachedFindSet) == 258);

// COUNTC's cache: the T flag, then the set (already inverted by V).
struct CachedCountSet {
    std::uint8_t trim;
    CharacterSet set;
};
static_assert(sizeof(CachedCountSet) == 257);

// The cache of this call site, or null.
template <typename Cache>
inline const Cache* SiteCache(const ArgumentBlock* block) noexcept {
    if (!siteStatePersists(block->siteKind)) return nullptr;
    return reinterpret_cast<const Cache*>(static_cast<std::uintptr_t>(block->siteState));
}

// Copies `cache` into a new block from the call context's pool and keeps it
// in siteState. False when the pool refuses.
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
