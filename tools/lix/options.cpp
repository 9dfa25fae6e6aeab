#include "options.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <system_error>

#include "hostsim/linked_module.h"
#include "numbers.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace lixtool {
namespace {

namespace fs = std::filesystem;

Setting splitSetting(const std::string& option, const std::string& text, Setting::Type type) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) badValue(option, "a setting is NAME=VALUE, not " + text);
    Setting s{type, text.substr(0, eq), text.substr(eq + 1)};
    if (type == Setting::Type::Integer && !parseSigned(s.value))
        badValue(option, "not an integer for " + s.name + ": " + s.value);
    if (type == Setting::Type::Double && !parseDouble(s.value))
        badValue(option, "not a number for " + s.name + ": " + s.value);
    return s;
}

void addSetting(CLI::App& command, Options& options, const std::string& name, Setting::Type type,
                const std::string& help) {
    command
        .add_option_function<std::string>(
            name,
            [&options, name, type](const std::string& v) {
                options.settings.push_back(splitSetting(name, v, type));
            },
            help)
        ->type_name("NAME=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->trigger_on_parse();
}

// The running program's own path; empty when the system does not say.
fs::path ownPath() {
    std::error_code error;
#if defined(_WIN32)
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return {};
    buffer.resize(n);
    return fs::path(buffer);
#else
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self;
#endif
}

}  // namespace

void badValue(const std::string& option, const std::string& what) { throw CLI::ValidationError(option, what); }

void addInputEncoding(CLI::App& command, Options& options, const std::string& what) {
    command
        .add_option_function<std::string>(
            "--input-encoding",
            [&options](const std::string& v) {
                if (v == "latin1" || v == "latin-1") {
                    options.inputCharset = Charset::Latin1;
                } else if (v == "utf-8" || v == "utf8") {
                    options.inputCharset = Charset::Utf8;
                } else if (v == "locale") {
                    options.inputCharset.reset();
                } else {
                    badValue("--input-encoding", "unknown encoding " + v + " (latin1, utf-8 or locale)");
                }
            },
            what + ": latin1, utf-8 or locale (the terminal's, the default)")
        ->type_name("ENC");
}

void addHostOptions(CLI::App& command, Options& options) {
    addSetting(command, options, "--set", Setting::Type::Guess,
               "a host setting: an integer or number when VALUE reads as one, else text");
    addSetting(command, options, "--set-int", Setting::Type::Integer, "an integer host setting");
    addSetting(command, options, "--set-double", Setting::Type::Double, "a number host setting");
    addSetting(command, options, "--set-text", Setting::Type::Text, "a text host setting");
    command
        .add_option_function<std::string>(
            "--options", [&options](const std::string& v) { options.startupOptions = v; },
            "the host's start-up option text (e.g. \"-rngseed 42\")")
        ->type_name("TEXT");
    command
        .add_option_function<std::string>(
            "--encoding",
            [&options](const std::string& v) {
                if (v == "latin1" || v == "latin-1") {
                    options.encoding = hostsim::Encoding::Latin1;
                } else if (v == "utf-8" || v == "utf8") {
                    options.encoding = hostsim::Encoding::Utf8;
                } else {
                    badValue("--encoding", "unknown encoding " + v + " (latin1 or utf-8)");
                }
            },
            "the session encoding: latin1 (the default) or utf-8")
        ->type_name("ENC");
}

void addCallOptions(CLI::App& command, Options& options) {
    command
        .add_option_function<std::string>(
            "--site-kind",
            [&options](const std::string& v) {
                if (v.size() == 1 && !(v[0] >= '0' && v[0] <= '9')) {
                    options.siteKind = static_cast<std::uint8_t>(v[0]);
                } else if (const auto n = parseUnsigned(v, 255)) {
                    options.siteKind = static_cast<std::uint8_t>(*n);
                } else {
                    badValue("--site-kind", "takes one character or a byte value, not " + v);
                }
            },
            "call site kind, a character or byte (H, X, h, 136 keep their state)")
        ->type_name("K");
    command
        .add_option_function<std::string>(
            "--result-length",
            [&options](const std::string& v) {
                const auto n = parseSigned(v, 0, std::int64_t{1} << 31);
                if (!n) badValue("--result-length", "takes a length from 0 to 2147483648, not " + v);
                options.resultLength = *n;
            },
            "the room of a character result, in bytes (default 32767)")
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--form",
            [&options](const std::string& v) {
                const auto n = parseUnsigned(v, 255);
                if (!n) badValue("--form", "takes a byte value (1 function form, 2 call form), not " + v);
                options.form = static_cast<std::uint8_t>(*n);
            },
            "1 function form (the default), 2 call form (result in an argument)")
        ->type_name("N");
}

std::string modulePath(std::string& error) {
    return hostsim::findModule(ownPath(), LIX_MODULE_FROM_TOOL, LIX_BUILD_TOOL_DIR, error);
}

namespace {

hostsim::HostConfig hostConfig(const Options& options) {
    hostsim::HostConfig config;
    config.encoding = options.encoding;
    if (options.startupOptions) config.startupOptions = *options.startupOptions;
    return config;
}

// --set takes an integer when the value reads as one, else a number, else a text.
void applySettings(hostsim::Host& host, const Options& options) {
    for (const Setting& s : options.settings) {
        const std::optional<std::int64_t> i = parseSigned(s.value);
        const std::optional<double> d = parseDouble(s.value);
        switch (s.type) {
            case Setting::Type::Guess:
                if (i)
                    host.setInteger(s.name, *i);
                else if (d)
                    host.setDouble(s.name, *d);
                else
                    host.setText(s.name, s.value);
                break;
            case Setting::Type::Integer: host.setInteger(s.name, i.value_or(0)); break;
            case Setting::Type::Double: host.setDouble(s.name, d.value_or(0)); break;
            case Setting::Type::Text: host.setText(s.name, s.value); break;
        }
    }
}

}  // namespace

BoundHost::BoundHost(const Options& options, const hostsim::LoadedModule& module)
    : host_(hostConfig(options)), binding_(host_, module) {
    applySettings(host_, options);
}

std::unique_ptr<BoundHost> makeHost(const Options& options, std::string& error) {
    const std::string path = modulePath(error);
    if (path.empty()) return nullptr;
    const hostsim::LoadedModule module = hostsim::loadModule(path);
    if (!module.ok()) {
        error = "cannot load the module: " + module.error;
        return nullptr;
    }
    auto bound = std::make_unique<BoundHost>(options, module);
    if (!bound->binding().ok()) {
        error = "cannot bind the module: " + bound->binding().error();
        return nullptr;
    }
    return bound;
}

InProcessHost::InProcessHost(const Options& options)
    : host_(hostConfig(options)), binding_(host_.vector(), hostsim::linkedModule()) {
    applySettings(host_, options);
    host_.makeCurrent();
}

}  // namespace lixtool
