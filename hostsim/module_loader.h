// Loads the module through the operating system's loader, as a host does.
#pragma once

#include <cstdint>
#include <string>

namespace lix {
struct ImageInformation;
}

namespace hostsim {

using MainEntry = const lix::ImageInformation* (*)(void** hostVector, std::uint64_t unused);
using VersionEntry = std::uint64_t (*)(void* buffer);

struct LoadedModule {
    void* handle = nullptr;       // dlopen / LoadLibrary handle
    MainEntry mcnMain = nullptr;
    VersionEntry qkvercn1 = nullptr;
    std::string error;            // why loading failed, empty on success
    bool ok() const { return handle != nullptr && mcnMain != nullptr && qkvercn1 != nullptr; }
};

// Loads the shared library at path and looks up its two exports.
LoadedModule loadModule(const std::string& path);

// The library this build produced (LIXBOTRA_MODULE in the environment overrides it).
std::string defaultModulePath();

}  // namespace hostsim
