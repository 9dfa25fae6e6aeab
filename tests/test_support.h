// Pieces the entry and internals tests share: the module loaded once, the
// fixture that binds it to a substitute host, and the module's internals
// run in-process.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "hostsim/binding.h"
#include "hostsim/linked_module.h"
#include "hostsim/substitute_host.h"

namespace lixtest {

// The module this build produced, loaded once through the system loader.
inline const hostsim::LoadedModule& loaded() {
    static const hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    return module;
}

// The catalog-744 numbers a call issued, in order.
inline std::vector<std::int64_t> catalogNumbers(const hostsim::CallResult& r) {
    std::vector<std::int64_t> numbers;
    for (const hostsim::IssuedMessage& m : r.messages)
        if (m.kind == hostsim::IssuedMessage::Kind::Catalog) numbers.push_back(m.number);
    return numbers;
}

// The arguments of a call, for failure messages.
inline std::string show(const std::vector<hostsim::Value>& args) {
    std::string s;
    for (const hostsim::Value& v : args) {
        if (v.kind == hostsim::Value::Kind::Number)
            s += std::to_string(v.number) + " ";
        else if (v.kind == hostsim::Value::Kind::Text)
            s += "'" + v.bytes + "' ";
        else
            s += ". ";
    }
    return s;
}

// A host whose session encoding is UTF-8 (reporting `kind` when given).
inline hostsim::HostConfig utf8Session(std::optional<std::int32_t> kind = std::nullopt) {
    hostsim::HostConfig config;
    config.encoding = hostsim::Encoding::Utf8;
    config.encodingKind = kind;
    return config;
}

inline hostsim::Value T(std::string_view s) { return hostsim::Value::text(s); }
inline hostsim::Value N(double x) { return hostsim::Value::num(x); }

// A call of a numeric entry and the answer it must give.
struct Case {
    std::vector<hostsim::Value> args;
    double expected;
};
struct FunctionCase {
    const char* function;
    std::vector<hostsim::Value> args;
    double expected;
};

// The loaded module bound to a substitute host: the fixture of every test
// that calls the module's entries. The module is bound to one host at a
// time, so a test that calls through several hosts binds each in turn, the
// others inside the binding of the fixture's own host (call does that). At
// the end every host the test used ends its life: its blocks are released
// and every guard is checked.
class ModuleHost : public ::testing::Test {
protected:
    ModuleHost() = default;
    explicit ModuleHost(hostsim::HostConfig config)
        : utf8_(config.encoding == hostsim::Encoding::Utf8), host(std::move(config)) {}

    void SetUp() override {
        if (utf8_ && !LIX_WITH_ICU) GTEST_SKIP() << "a UTF-8 session needs a host built with ICU";
        ASSERT_TRUE(loaded().ok()) << loaded().error;
        bind(host);
    }
    void TearDown() override {
        other_.reset();
        own_.reset();
        for (hostsim::Host* h : used_) {
            for (const std::string& violation : h->finish()) ADD_FAILURE() << violation;
        }
    }

    // Binds the module to h, unless it already is: the fixture's own host
    // for the test, any other inside that binding.
    void bind(hostsim::Host& h) {
        if (bound_ == &h) return;
        other_.reset();
        std::optional<hostsim::Binding>& binding = &h == &host ? own_ : other_;
        if (!binding) {
            binding.emplace(h, loaded());
            EXPECT_TRUE(binding->ok()) << binding->error();
        }
        bound_ = &h;
        if (std::find(used_.begin(), used_.end(), &h) == used_.end()) used_.push_back(&h);
    }

    hostsim::CallResult call(hostsim::Host& h, std::string_view function, const std::vector<hostsim::Value>& args,
                             hostsim::CallSite* site = nullptr, const hostsim::ResultSpec& result = {}) {
        bind(h);
        return h.call(function, args, site, result);
    }
    hostsim::CallResult call(std::string_view function, const std::vector<hostsim::Value>& args,
                             hostsim::CallSite* site = nullptr, const hostsim::ResultSpec& result = {}) {
        return call(host, function, args, site, result);
    }

    // A numeric entry's answer, checking that it returned StatusOk and issued
    // no message; -999 when it wrote none.
    double number(hostsim::Host& h, std::string_view function, const std::vector<hostsim::Value>& args,
                  hostsim::CallSite* site = nullptr) {
        const hostsim::CallResult r = call(h, function, args, site);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.status, lix::StatusOk) << function << "(" << show(args) << ")";
        EXPECT_TRUE(r.messages.empty()) << function << "(" << show(args) << ") " << r.messages[0].text;
        return r.number.value_or(-999);
    }
    double number(std::string_view function, const std::vector<hostsim::Value>& args,
                  hostsim::CallSite* site = nullptr) {
        return number(host, function, args, site);
    }

    // Each case must succeed with its answer and issue no message.
    void expectResults(hostsim::Host& h, const std::vector<FunctionCase>& cases) {
        for (const FunctionCase& c : cases) {
            EXPECT_EQ(number(h, c.function, c.args), c.expected) << c.function << "(" << show(c.args) << ")";
        }
    }
    void expectResults(const std::vector<FunctionCase>& cases) { expectResults(host, cases); }
    void expectResults(const char* function, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(number(function, c.args), c.expected) << function << "(" << show(c.args) << ")";
        }
    }

    // A further host for the test, ended with the others.
    hostsim::Host& addHost(hostsim::HostConfig config = {}) {
        added_.push_back(std::make_unique<hostsim::Host>(std::move(config)));
        return *added_.back();
    }

    bool utf8_ = false;  // the host's sessions are UTF-8 (declared before host, which it is read with)
    hostsim::Host host;

private:
    std::vector<std::unique_ptr<hostsim::Host>> added_;
    hostsim::Host* bound_ = nullptr;
    std::vector<hostsim::Host*> used_;
    std::optional<hostsim::Binding> own_;    // of host
    std::optional<hostsim::Binding> other_;  // of another host, inside own_
};

// Runs the module's own code in-process against a substitute host: the
// module's copy linked into the tests is bound to `host` for the test's
// duration.
class InProcessHost : public ::testing::Test {
protected:
    void SetUp() override { use(host); }
    void TearDown() override {
        binding_.reset();
        EXPECT_TRUE(host.finish().empty());
    }
    // Binds the linked module to h's vector instead, h current.
    void use(hostsim::Host& h) {
        binding_.reset();
        binding_.emplace(h.vector(), hostsim::linkedModule());
        h.makeCurrent();
    }
    hostsim::Host host;

private:
    std::optional<hostsim::Binding> binding_;
};

}  // namespace lixtest
