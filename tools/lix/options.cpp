#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace lixtool {
namespace {

bool parseInteger(const std::string& text, std::int64_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    value = v;
    return true;
}

bool parseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool splitSetting(const std::string& text, Setting::Type type, Options& options, std::string& error) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "a setting must be given as NAME=VALUE: " + text;
        return false;
    }
    Setting s{type, text.substr(0, eq), text.substr(eq + 1)};
    std::int64_t i = 0;
    double d = 0;
    if (type == Setting::Type::Integer && !parseInteger(s.value, i)) {
        error = "not an integer for " + s.name + ": " + s.value;
        return false;
    }
    if (type == Setting::Type::Double && !parseDouble(s.value, d)) {
        error = "not a number for " + s.name + ": " + s.value;
        return false;
    }
    options.settings.push_back(std::move(s));
    return true;
}

}  // namespace

bool parseOptions(int argc, char** argv, int first, Options& options, std::string& error) {
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--set" || arg == "--set-int" || arg == "--set-double" || arg == "--set-text") {
            if (!value(v)) return false;
            const Setting::Type type = arg == "--set"          ? Setting::Type::Guess
                                       : arg == "--set-int"    ? Setting::Type::Integer
                                       : arg == "--set-double" ? Setting::Type::Double
                                                               : Setting::Type::Text;
            if (!splitSetting(v, type, options, error)) return false;
        } else if (arg == "--options") {
            if (!value(v)) return false;
            options.startupOptions = v;
        } else if (arg == "--encoding") {
            if (!value(v)) return false;
            if (v == "latin1") {
                options.encoding = hostsim::Encoding::Latin1;
            } else if (v == "utf-8") {
                options.encoding = hostsim::Encoding::Utf8;
            } else {
                error = "unknown encoding " + v + " (latin1 or utf-8)";
                return false;
            }
        } else if (arg == "--site-kind") {
            if (!value(v)) return false;
            std::int64_t n = 0;
            if (v.size() == 1 && !(v[0] >= '0' && v[0] <= '9')) {
                options.siteKind = static_cast<std::uint8_t>(v[0]);
            } else if (parseInteger(v, n) && n >= 0 && n <= 255) {
                options.siteKind = static_cast<std::uint8_t>(n);
            } else {
                error = "--site-kind takes one character or a byte value: " + v;
                return false;
            }
        } else if (arg == "--result-length") {
            if (!value(v)) return false;
            std::int64_t n = 0;
            if (!parseInteger(v, n) || n < 0 || n > (std::int64_t{1} << 31)) {
                error = "--result-length takes a length from 0 to 2147483648: " + v;
                return false;
            }
            options.resultLength = n;
        } else if (arg == "--form") {
            if (!value(v)) return false;
            std::int64_t n = 0;
            if (!parseInteger(v, n) || n < 0 || n > 255) {
                error = "--form takes a byte value (1 function form, 2 call form): " + v;
                return false;
            }
            options.form = static_cast<std::uint8_t>(n);
        } else if (arg == "-f") {
            if (!value(v)) return false;
            options.files.push_back(v);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(arg);
            return false;
        } else {
            options.positional.emplace_back(arg);
        }
    }
    return true;
}

std::unique_ptr<hostsim::Host> makeHost(const Options& options, std::string& error) {
    hostsim::HostConfig config;
    config.encoding = options.encoding;
    if (options.startupOptions) config.startupOptions = *options.startupOptions;
    auto host = std::make_unique<hostsim::Host>(config);
    for (const Setting& s : options.settings) {
        std::int64_t i = 0;
        double d = 0;
        switch (s.type) {
        case Setting::Type::Guess:
            if (parseInteger(s.value, i))
                host->setInteger(s.name, i);
            else if (parseDouble(s.value, d))
                host->setDouble(s.name, d);
            else
                host->setText(s.name, s.value);
            break;
        case Setting::Type::Integer:
            parseInteger(s.value, i);
            host->setInteger(s.name, i);
            break;
        case Setting::Type::Double:
            parseDouble(s.value, d);
            host->setDouble(s.name, d);
            break;
        case Setting::Type::Text:
            host->setText(s.name, s.value);
            break;
        }
    }
    const hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    if (!module.ok()) {
        error = "cannot load the module: " + module.error;
        return nullptr;
    }
    if (!host->attach(module)) {
        error = "cannot attach the module: " + host->error();
        return nullptr;
    }
    return host;
}

}  // namespace lixtool
