/*
 * Describes the random-number generator methods for lix rng --list and lix help methods.
 * describeMethods first sets up each entry of lix::rng::Methods in a scratch record to read its
 * width, seed and key limits. It then passes every name in Names through lix::rng::SelectMethod
 * and attaches that name as an alias to the method the selection actually picked. A name reporting
 * HardwareMissing marks the hardware method unavailable. methodTable turns the result into
 * fixed-width text, and methodNames exposes Names.
 */
#include "method_list.h"

#include <algorithm>
#include <array>
#include <bit>

#include "numbers.h"
#include "rng/method_selection.h"
#include "rng/methods/methods.h"
#include "rng/stream_messages.h"

namespace lixtool {
namespace {

// Every name the method selection accepts. The method each one selects is
// asked of the selection itself, so the list cannot say otherwise than the
// module does.
constexpr std::array<std::string_view, 32> Names = {
    "FRY2X32",      "FRY2X64",      "FRY4X64",  "HARD",     "HARDWARE", "MH3",     "MT",       "MT1998",
    "MT2002",       "MT32",         "MT64",     "MTHYBRID", "PCG",      "PCG32I",  "PCG64I",   "RANUNI",
    "RDRAND",       "SUBKEY32",     "SUBKEY64", "TF",       "TF2",      "TF4",     "THREEFRY", "THREEFRY2X32",
    "THREEFRY2X64", "THREEFRY4X64", "TRNG",     "XOR64",    "XOR128",   "XOR1024", "XOR4096",  "XORGENS",
};

// The method that a HardwareMissing answer stands for, since the selection then sets up another
// method.
constexpr std::string_view HardwareMethod = "RDRAND";

}  // namespace

const std::vector<std::string_view>& methodNames() {
    // Built on first call and returned by reference afterwards.
    static const std::vector<std::string_view> names(Names.begin(), Names.end());
    return names;
}

std::vector<MethodInfo> describeMethods() {
    std::vector<MethodInfo> methods;
    for (const lix::rng::MethodEntry& entry : lix::rng::Methods) {
        lix::rng::GeneratorMethod m{};
        entry.setUp(&m);
        MethodInfo info;
        info.name = entry.name;
        info.description = m.description;
        info.outputBits = m.outputBits;
        info.maxSeed = m.maxSeed;
        info.maxKey = m.maxKey;
        // A method takes a seed when either the 32-bit or the 64-bit seed flag is set.
        info.takesSeed = (m.flags & (lix::rng::MethodFlag::Seed32 | lix::rng::MethodFlag::Seed64)) != 0;
        methods.push_back(std::move(info));
    }
    for (std::string_view name : Names) {
        const std::string text(name);
        lix::rng::GeneratorMethod m{};
        const std::uint32_t status = lix::rng::SelectMethod(text.c_str(), -1, &m, 0);
        // The method actually chosen, which may differ from the name asked for.
        std::string selected = m.name;
        bool available = true;
        // Without the hardware instruction the selection sets up the default
        // method and says so.
        if (status == lix::rng::StreamStatus::HardwareMissing) {
            selected = HardwareMethod;
            available = false;
        } else if (status != 0) {
            continue;  // a name the selection does not take (then not listed)
        }
        // Entries are matched by the chosen method's name. A chosen name with no entry in methods
        // changes nothing.
        for (MethodInfo& info : methods) {
            if (info.name != selected) continue;
            if (!available) info.available = false;
            // A name equal to the method's own name adds no alias, so each method is not listed as
            // its own alias.
            if (name != info.name) info.aliases.push_back(text);
        }
    }
    return methods;
}

std::string methodTable(const std::vector<MethodInfo>& methods) {
    std::string out = "METHOD    OUTPUT   SEED    KEY     ALIASES, DESCRIPTION\n";
    auto pad = [](std::string s, std::size_t width) {
        // Pads to at least width and always leaves one trailing space. For example, "THREEFRY2X64"
        // (12 characters) in width 10 becomes 13 characters and pushes the later columns right.
        s.resize(std::max(width, s.size() + 1), ' ');
        return s;
    };
    auto bits = [](std::uint64_t max) {
        // 64 minus the leading zero count is the bit length of the largest value. For example, max
        // 0xFFFFFFFF gives "32 bits". A max of 0 prints "-".
        return max == 0 ? std::string("-") : formatSigned(64 - std::countl_zero(max)) + " bits";
    };
    for (const MethodInfo& m : methods) {
        std::string line = pad(m.name, 10);
        // outputBits 0 prints as "native".
        line += pad(m.outputBits == 0 ? "native" : formatUnsigned(m.outputBits) + " bits", 9);
        line += pad(m.takesSeed ? bits(m.maxSeed) : "-", 8);
        line += pad(bits(m.maxKey), 8);
        std::string about;
        for (const std::string& alias : m.aliases) about += (about.empty() ? "" : " ") + alias;
        if (!about.empty()) about += "; ";
        about += m.description.empty() ? "legacy multiplicative generator" : m.description;
        // Set by describeMethods when the selection reported HardwareMissing.
        if (!m.available) about += " (not on this processor)";
        out += line + about + "\n";
    }
    return out;
}

}  // namespace lixtool
