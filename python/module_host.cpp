#include "python/module_host.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace lixpy {
namespace {

namespace fs = std::filesystem;

// This extension's own file.
fs::path ownPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleState), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ignored;
    return fs::canonical(info.dli_fname, ignored);
}

// As lix finds it, from the extension's own file.
std::string modulePath(std::string& error) {
    return hostsim::findModule(ownPath(), LIX_MODULE_FROM_PACKAGE, LIX_BUILD_PACKAGE_DIR, error);
}

}  // namespace

// Never destroyed: a daemon thread may still be inside a call while the
// process exits.
ModuleState& moduleState() {
    static auto* state = new ModuleState;
    return *state;
}

const hostsim::LoadedModule& loadedModule() {
    ModuleState& m = moduleState();
    std::lock_guard<std::mutex> hold(m.lock);
    if (!m.tried) {
        m.tried = true;
        m.path = modulePath(m.error);
        if (!m.path.empty()) {
            m.module = hostsim::loadModule(m.path);
            if (!m.module.ok()) m.error = "cannot load the module: " + m.module.error;
        }
    }
    if (!m.module.ok()) throw std::runtime_error(m.error);
    return m.module;
}

hostsim::Encoding encodingOf(const std::string& name) {
    if (name == "latin1" || name == "latin-1") return hostsim::Encoding::Latin1;
    if (name == "utf-8" || name == "utf8") return hostsim::Encoding::Utf8;
    throw py::value_error("unknown encoding " + name + " (latin1 or utf-8)");
}

const char* codecOf(hostsim::Encoding encoding) {
    return encoding == hostsim::Encoding::Utf8 ? "utf-8" : "latin-1";
}

namespace {

// A str as UTF-8; ValueError naming `what` for a lone surrogate, which no
// encoding holds.
std::string utf8Of(py::handle text, const std::string& what) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr) {
        PyErr_Clear();
        throw py::value_error(what + " holds a lone surrogate, which is not a character");
    }
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

std::vector<Setting> readSettings(const py::dict& settings) {
    std::vector<Setting> out;
    for (auto [key, value] : settings) {
        if (!py::isinstance<py::str>(key))
            throw py::type_error("setting names must be str, not " +
                                 std::string(py::str(py::type::of(key).attr("__name__"))));
        Setting s{Setting::Type::Text, utf8Of(key, "a setting name"), 0, 0, {}};
        const std::string what = "setting " + s.name;
        if (py::isinstance<py::int_>(value)) {
            s.type = Setting::Type::Integer;
            int overflow = 0;
            const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
            if (overflow != 0)
                throw py::value_error(what + ": " + std::string(py::str(value)) +
                                      " does not fit a 64-bit integer (-2**63 to 2**63 - 1;"
                                      " a float for a larger number)");
            if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
            s.integer = v;
        } else if (py::isinstance<py::float_>(value)) {
            s.type = Setting::Type::Double;
            s.number = value.cast<double>();
        } else if (py::isinstance<py::str>(value)) {
            s.text = utf8Of(value, what);
        } else {
            throw py::type_error(what + " must be int, float or str, not " +
                                 std::string(py::str(py::type::of(value).attr("__name__"))));
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::unique_ptr<hostsim::Host> makeHost(hostsim::Encoding encoding, const std::vector<Setting>& settings,
                                        const std::optional<std::string>& options) {
    hostsim::HostConfig config;
    config.encoding = encoding;
    // Calls of many threads at once: each takes its scratch storage from
    // chunks of its own (the answers are the same; only the per-block
    // guards of the checking mode are left out).
    config.scratch = hostsim::ScratchServing::ThreadChunks;
    if (options) config.startupOptions = *options;
    auto host = std::make_unique<hostsim::Host>(config);
    for (const Setting& s : settings) {
        switch (s.type) {
            case Setting::Type::Integer: host->setInteger(s.name, s.integer); break;
            case Setting::Type::Double: host->setDouble(s.name, s.number); break;
            case Setting::Type::Text: host->setText(s.name, s.text); break;
        }
    }
    return host;
}

}  // namespace lixpy
