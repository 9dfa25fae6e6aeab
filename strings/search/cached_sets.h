// Character sets kept in a call site's siteState by modifier O, at the site
// kinds whose ArgumentBlock persists. The blocks come from the call
// context's pool and belong to the call site.
#pragma once

#include <cstdint>

#include "strings/common/character_set.h"
#include "strings/common/site_cache.h"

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

}  // namespace lix
