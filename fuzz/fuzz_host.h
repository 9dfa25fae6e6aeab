// What the fuzz targets share: the module linked into the target and bound
// to substitute hosts (one a session encoding), the decoding of fuzz input
// into host values, and the check that ends a run at the first fault.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/entries_input.h"
#include "host/records.h"
#include "hostsim/binding.h"
#include "hostsim/linked_module.h"
#include "hostsim/substitute_host.h"
#include "module/image_records.h"
#include "strings/simd/level.h"

namespace fuzz {

using hostsim::linkedModule;

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A host for the encoding, made once and reused, with the module bound to it
// (the one binding is switched when the other host's turn comes); each run
// starts a fresh session and clears any failure injection of the run before.
inline hostsim::Host& hostFor(hostsim::Encoding encoding) {
    static struct {
        std::unique_ptr<hostsim::Host> hosts[2];
        std::unique_ptr<hostsim::Binding> binding;  // ends before the hosts
    } made;
    std::unique_ptr<hostsim::Host>& h = made.hosts[encoding == hostsim::Encoding::Utf8 ? 1 : 0];
    std::unique_ptr<hostsim::Binding>& binding = made.binding;
    if (!h) {
        hostsim::HostConfig config;
        config.encoding = encoding;
        h = std::make_unique<hostsim::Host>(config);
    }
    if (binding == nullptr || binding->host() != h.get()) {
        binding.reset();
        binding = std::make_unique<hostsim::Binding>(*h, linkedModule());
        if (!binding->ok()) fail("cannot bind: " + binding->error());
    }
    h->makeCurrent();
    h->clearAllocationFailures();
    h->messages().clear();
    h->resetSession();
    h->removeSetting("OSENV.KRO_SIMD_LEVEL");
    return *h;
}

// Calls run(level) with the setting "OSENV.KRO_SIMD_LEVEL" at each level
// this processor runs (strings/simd/level.h), the portable one first, so
// that every vector kernel meets the input; the setting is removed again.
template <class Run>
void atEachLevel(hostsim::Host& host, Run run) {
    for (const lix::simd::Level level : lix::simd::Levels) {
        if (!lix::simd::LevelRuns(level)) break;
        const std::string name(lix::simd::LevelName(level));
        host.setText("OSENV.KRO_SIMD_LEVEL", name);
        run(name);
    }
    host.removeSetting("OSENV.KRO_SIMD_LEVEL");
}

// Ends the run when the host saw any overrun, misuse of its pools, or
// scratch storage left marked.
inline void expectClean(hostsim::Host& host, const char* where) {
    host.checkGuards();
    for (const std::string& v : host.guardViolations()) fail(std::string(where) + ": " + v);
}

// With LIX_FUZZ_TRACE set, each call is written to standard error before it
// is made, so a crashing input can be read as calls.
inline void trace(const char* name, const std::vector<hostsim::Value>& args, const std::string& how) {
    static const bool on = std::getenv("LIX_FUZZ_TRACE") != nullptr;
    if (!on) return;
    std::string line = std::string(name) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const hostsim::Value& v = args[i];
        if (i > 0) line += ", ";
        if (v.kind == hostsim::Value::Kind::Number) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", v.number);
            line += number;
        } else if (v.kind == hostsim::Value::Kind::Absent) {
            line += "<absent>";
        } else if (v.nullData) {
            line += "<null data, maxLength " + std::to_string(v.maxLength) + ">";
        } else {
            line += "'";
            for (unsigned char c : v.bytes) {
                char hex[8];
                std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02X", c);
                line += hex;
            }
            line += "'";
            if (v.maxLength >= 0) line += "<max " + std::to_string(v.maxLength) + ">";
        }
    }
    std::fprintf(stderr, "%s) %s\n", line.c_str(), how.c_str());
}

// The bytes of s mapped onto a small alphabet, so that texts share much.
inline std::string over(const std::string& alphabet, std::string s) {
    for (char& c : s) c = alphabet[static_cast<unsigned char>(c) % alphabet.size()];
    return s;
}

// Numbers that reach the edges of every numeric argument's rule.
inline const double EdgeNumbers[] = {
    0.0, -0.0, 1.0, 2.0, 3.0, -1.0, 0.5, 1.5, 2.5, 31.0, 32.0, 33.0, 63.0, 64.0, 65.0, 255.0, 256.0,
    999999.0, 1000000.0, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967295.0,
    4294967296.0, 3000000000.0, 9223372036854775808.0, -9223372036854775808.0, 1e300, -1e300,
    1e-300, 5e-324, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), std::bit_cast<double>(lix::MissingValueBits),
    0.00006103515625, 1e10, 1e-4, 123456789012345678.0, -0.1,
};

// An edge number, a small integer, any bit pattern, or any double.
inline double edgeNumber(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return EdgeNumbers[in.ConsumeIntegralInRange<std::size_t>(0, std::size(EdgeNumbers) - 1)];
        case 1: return static_cast<double>(in.ConsumeIntegralInRange<int>(-40, 300));
        case 2: return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
        default: return in.ConsumeFloatingPoint<double>();
    }
}

// A text: any bytes, sometimes padded with blanks or declared longer than it is.
inline hostsim::Value text(FuzzedDataProvider& in, std::size_t most) {
    hostsim::Value v = hostsim::Value::text(in.ConsumeRandomLengthString(most));
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: v.bytes.append(in.ConsumeIntegralInRange<std::size_t>(1, 40), ' '); break;
        case 1: v.maxLength = static_cast<std::int64_t>(v.bytes.size()) + in.ConsumeIntegralInRange<int>(0, 70); break;
        case 2: v.encoded = in.ConsumeBool(); break;
        default: break;
    }
    return v;
}

// Any argument: a text, a number or an absent value.
inline hostsim::Value argument(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: return hostsim::Value::absent();
        case 1: case 2: case 3: return hostsim::Value::num(edgeNumber(in));
        case 4: {
            hostsim::Value v = hostsim::Value::text("");
            v.nullData = true;
            v.maxLength = in.ConsumeIntegralInRange<int>(0, 3);
            return v;
        }
        default: return text(in, MostTextBytes);
    }
}

}  // namespace fuzz
