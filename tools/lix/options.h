// Options shared by every lix subcommand, and the host they describe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace lixtool {

// Bad input: a one-line message and exit status 2.
inline constexpr int ExitBadInput = 2;
inline constexpr int ExitFailure = 1;

struct Setting {
    enum class Type { Guess, Integer, Double, Text };
    Type type = Type::Guess;
    std::string name;
    std::string value;
};

struct Options {
    std::vector<Setting> settings;
    std::optional<std::string> startupOptions;
    hostsim::Encoding encoding = hostsim::Encoding::Latin1;
    std::uint8_t siteKind = 'F';
    std::int64_t resultLength = 32767;
    std::uint8_t form = 1;
    bool json = false;
    std::vector<std::string> files;        // -f FILE (or -)
    std::vector<std::string> positional;   // everything else
};

// Parses argv[first..]; returns false with `error` set on bad input.
bool parseOptions(int argc, char** argv, int first, Options& options, std::string& error);

// A host with the options' configuration and settings, attached to the
// module this build produced; null with `error` set when that fails.
std::unique_ptr<hostsim::Host> makeHost(const Options& options, std::string& error);

}  // namespace lixtool
