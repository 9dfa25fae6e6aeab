/*
 * Opens the module library with the platform loader, resolves its two entry points, and chooses
 * which module file to load. loadModule reports failure in the returned record's error text;
 * findModule takes LIXBOTRA_MODULE first, then the installed relative path beside ownFile, then
 * the build-time path when ownFile's folder is the build folder.
 */
#include "hostsim/module_loader.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostsim {

#if defined(_WIN32)
namespace {
// GetProcAddress answers with a generic function pointer; passing it through
// void (*)() is the cast compilers accept between unrelated function types.
template <typename Entry>
Entry procedure(HMODULE handle, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}
}  // namespace
#endif

LoadedModule loadModule(const std::string& path) {
    LoadedModule module;
#if defined(_WIN32)
    HMODULE handle = LoadLibraryA(path.c_str());
    if (handle == nullptr) {
        module.error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return module;
    }
    module.handle = handle;
    module.mcnMain = procedure<MainEntry>(handle, "mcn_main");
    module.qkvercn1 = procedure<VersionEntry>(handle, "qkvercn1");
#else
    // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here rather than at
    // first call; RTLD_LOCAL keeps its symbols out of later loads.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        module.error = why != nullptr ? why : ("cannot load " + path);
        return module;
    }
    module.handle = handle;
    module.mcnMain = reinterpret_cast<MainEntry>(dlsym(handle, "mcn_main"));
    module.qkvercn1 = reinterpret_cast<VersionEntry>(dlsym(handle, "qkvercn1"));
#endif
    // Either entry missing sets the error while the handle stays set, so callers go by error, not
    // handle.
    if (module.mcnMain == nullptr || module.qkvercn1 == nullptr)
        module.error = path + " does not export mcn_main and qkvercn1";
    return module;
}

std::string defaultModulePath() {
    if (const char* path = std::getenv("LIXBOTRA_MODULE"); path != nullptr && *path != '\0')
        return path;
    return LIXBOTRA_MODULE_PATH;
}

std::string findModule(const std::filesystem::path& ownFile, const std::filesystem::path& installed,
                       const std::filesystem::path& buildFolder, std::string& error) {
    namespace fs = std::filesystem;
    if (const char* path = std::getenv("LIXBOTRA_MODULE"); path != nullptr && *path != '\0') return path;
    if (ownFile.empty()) return defaultModulePath();
    const fs::path here = ownFile.parent_path();
    std::error_code ignored;
    const fs::path module = (here / installed).lexically_normal();
    if (fs::is_regular_file(module, ignored)) return module.string();
    // With an error_code, equivalent answers false when either folder is missing, so that case
    // also reaches the error below instead of the build-time path.
    if (fs::equivalent(here, buildFolder, ignored)) return defaultModulePath();
    error = "no module at " + module.string() + " (LIXBOTRA_MODULE names the module to load)";
    return {};
}

}  // namespace hostsim
