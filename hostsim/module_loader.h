// Loads the module through the operating system's loader, as a host does.
#pragma once

#include <cstdint>
#include <filesystem>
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

// The module a program installed with it loads: $LIXBOTRA_MODULE; else the
// module at `installed` relative to the folder of the program's file
// `ownFile`; else, for a program still in its build folder `buildFolder`,
// the module of that build. Empty, with `error` set, when there is none.
std::string findModule(const std::filesystem::path& ownFile, const std::filesystem::path& installed,
                       const std::filesystem::path& buildFolder, std::string& error);

}  // namespace hostsim
