// Finding and loading the lixbotra module, and making the substitute hosts
// that drive it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "python/pybind.h"

namespace lixpy {

// The loaded module, found and loaded once (under `lock`). Calls reach it
// through the hosts of host_registry.h, which take turns on its binding.
struct ModuleState {
    std::mutex lock;
    bool tried = false;
    std::string path;
    hostsim::LoadedModule module;
    std::string error;
};

ModuleState& moduleState();

// Loads the module once; a failure is kept and thrown to every caller.
const hostsim::LoadedModule& loadedModule();

hostsim::Encoding encodingOf(const std::string& name);
const char* codecOf(hostsim::Encoding encoding);

// A setting as lix --set takes it: an integer, a number or a text.
struct Setting {
    enum class Type { Integer, Double, Text } type;
    std::string name;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;
};

std::vector<Setting> readSettings(const py::dict& settings);

std::unique_ptr<hostsim::Host> makeHost(hostsim::Encoding encoding, const std::vector<Setting>& settings,
                                        const std::optional<std::string>& options);

}  // namespace lixpy
