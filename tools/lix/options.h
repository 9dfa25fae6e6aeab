// Options shared by the lix subcommands, the host they describe, and where
// the module is found.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/binding.h"
#include "hostsim/substitute_host.h"
#include "output.h"
#include "text_codec.h"

namespace CLI {
class App;
}

namespace lixtool {

struct Setting {
    enum class Type { Guess, Integer, Double, Text };
    Type type = Type::Guess;
    std::string name;
    std::string value;
};

struct Options {
    // The host: settings in command-line order, the start-up option text,
    // the session encoding.
    std::vector<Setting> settings;
    std::optional<std::string> startupOptions;
    hostsim::Encoding encoding = hostsim::Encoding::Latin1;
    // Calls (lix eval).
    std::uint8_t siteKind = 'F';
    std::int64_t resultLength = 32767;
    std::uint8_t form = 1;
    bool json = false;
    std::vector<std::string> files;  // -f FILE (or -)
    // The character set the -f files are written in; unset, the terminal's.
    std::optional<Charset> inputCharset;
    bool bail = false;  // stop at the first line that is not a call
    std::vector<std::string> expressions;
};

// --set, --set-int, --set-double, --set-text, --options, --encoding.
void addHostOptions(CLI::App& command, Options& options);
// --site-kind, --result-length, --form.
void addCallOptions(CLI::App& command, Options& options);
// --input-encoding latin1|utf-8|locale: the character set of the files read,
// described as `what`.
void addInputEncoding(CLI::App& command, Options& options, const std::string& what);

// Thrown by option callbacks for a value they cannot take (a usage error).
[[noreturn]] void badValue(const std::string& option, const std::string& what);

// The module lix loads: $LIXBOTRA_MODULE when set; else the module installed
// beside this lix (bin/../lib/lixbotra/ on Linux, bin/ on Windows); else, for
// the lix of a build folder, the module of that build. Empty with `error`
// set when none of them is there.
std::string modulePath(std::string& error);

// A host with the options' configuration and settings, with `module` bound
// to it for as long as it lives.
class BoundHost {
public:
    BoundHost(const Options& options, const hostsim::LoadedModule& module);
    BoundHost(const BoundHost&) = delete;
    BoundHost& operator=(const BoundHost&) = delete;
    hostsim::Host& host() { return host_; }
    const hostsim::Binding& binding() const { return binding_; }

private:
    hostsim::Host host_;
    hostsim::Binding binding_;
};

// A host for the loaded module (modulePath()), bound to it; null with
// `error` set when that fails.
std::unique_ptr<BoundHost> makeHost(const Options& options, std::string& error);

// A host for the module's own code linked into lix (lix rng and the method
// list run the stream code in this process): that code is bound to the
// host's vector, and the host is current, for as long as it lives.
class InProcessHost {
public:
    explicit InProcessHost(const Options& options);
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;
    hostsim::Host& host() { return host_; }

private:
    hostsim::Host host_;
    hostsim::Binding binding_;
};

}  // namespace lixtool
