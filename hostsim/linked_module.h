// The module's code linked into this program (lixbotra_core), in the shape
// the loader gives, for binding in-process tests and tools to a host. Only
// programs that link lixbotra_core may include this.
#pragma once

#include <cstdint>

#include "hostsim/module_loader.h"

namespace lix {
struct ImageInformation;
}

extern "C" const lix::ImageInformation* mcn_main(void** hostVector, std::uint64_t) noexcept;
extern "C" std::uint64_t qkvercn1(void* buffer) noexcept;

namespace hostsim {

inline LoadedModule linkedModule() {
    LoadedModule m;
    m.handle = reinterpret_cast<void*>(&mcn_main);
    m.mcnMain = &mcn_main;
    m.qkvercn1 = &qkvercn1;
    return m;
}

}  // namespace hostsim
