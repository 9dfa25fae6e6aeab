// Calls an entry through the FunctionTable with an ArgumentBlock built once,
// as a host does at a call site: no per-call bookkeeping of the substitute
// host's call API is measured.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/binding.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"

namespace bench {

// Points an argument entry at s as a character value (s is not written).
inline void SetText(lix::ArgumentEntry& e, lix::CharacterValue& v, const std::string& s) {
    v = {};
    v.maxLength = v.length = static_cast<std::int64_t>(s.size());
    v.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(s.data()));
    e.kind = lix::ArgKind::Character;
    e.marks = 0;
    e.value = &v;
}

inline const hostsim::LoadedModule& loadedModule() {
    static const hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    return module;
}

// One call site with its arguments: texts and numbers, in order.
class DirectCall {
public:
    struct Arg {
        bool numeric;
        std::string text;
        double number;
    };
    static Arg text(std::string s) { return {false, std::move(s), 0}; }
    static Arg number(double x) { return {true, {}, x}; }

    DirectCall(hostsim::Host& host, int slot, std::vector<Arg> args)
        : args_(std::move(args)),
          block_(lix::argumentBlockSize(static_cast<int>(args_.size())) / 8 + 1),
          values_(args_.size()),
          numbers_(args_.size()) {
        entry_ = reinterpret_cast<lix::NumericEntry>(host.functionTable()[slot]);
        auto* block = reinterpret_cast<lix::ArgumentBlock*>(block_.data());
        block->context = host.session().context();
        block->form = lix::Form::Function;
        block->siteKind = 'F';
        block->argCount = static_cast<std::int32_t>(args_.size());
        // In a UTF-8 session the texts are in the session encoding, as a host marks them.
        const bool utf8 = host.config().encoding == hostsim::Encoding::Utf8;
        const auto textKind = static_cast<std::uint8_t>(lix::ArgKind::Character | (utf8 ? lix::ArgKind::Encoded : 0));
        lix::ArgumentEntry* entries = lix::argumentEntries(block);
        for (std::size_t i = 0; i < args_.size(); ++i) {
            if (args_[i].numeric) {
                numbers_[i] = args_[i].number;
                entries[i].kind = lix::ArgKind::Numeric;
                entries[i].value = &numbers_[i];
            } else {
                lix::CharacterValue& v = values_[i];
                v.length = v.maxLength = static_cast<std::int64_t>(args_[i].text.size());
                v.data = reinterpret_cast<std::uint8_t*>(args_[i].text.data());
                entries[i].kind = textKind;
                entries[i].value = &v;
            }
        }
    }

    double operator()() {
        double result = -1;
        entry_(reinterpret_cast<lix::ArgumentBlock*>(block_.data()), &result);
        return result;
    }

private:
    std::vector<Arg> args_;
    std::vector<std::uint64_t> block_;
    std::vector<lix::CharacterValue> values_;
    std::vector<double> numbers_;
    lix::NumericEntry entry_;
};

// A host that serves the ScratchPool as a production host serving one
// thread does: the module carves its scratch blocks itself.
inline hostsim::HostConfig benchConfig() {
    hostsim::HostConfig config;
    config.scratch = hostsim::ScratchServing::ModuleCarves;
    return config;
}

// A host with the module bound to it, shared by a benchmark binary (neither
// ever ends).
inline hostsim::Host& boundHost() {
    static hostsim::Host* host = [] {
        auto* h = new hostsim::Host(benchConfig());
        const auto* binding = new hostsim::Binding(*h, loadedModule());
        if (!binding->ok()) std::abort();
        return h;
    }();
    return *host;
}

// The same with a UTF-8 session, or null when the substitute host was built
// without ICU (it has no UTF-8 sessions then). Its binding, once made, stays
// in force: the benchmarks after it call through this host.
inline hostsim::Host* boundUtf8Host() {
    static hostsim::Host* host = []() -> hostsim::Host* {
        hostsim::HostConfig config = benchConfig();
        config.encoding = hostsim::Encoding::Utf8;
        auto* h = new hostsim::Host(config);
        if (!loadedModule().ok()) std::abort();
        const auto* binding = new hostsim::Binding(*h, loadedModule());
        return binding->ok() ? h : nullptr;
    }();
    return host;
}

}  // namespace bench
