// Pieces the entry and internals tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostsim/host.h"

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

// Runs the module's own code in-process against a substitute host: the
// module's host pointers point at `host` for the test's duration.
class InProcessHost : public ::testing::Test {
protected:
    void SetUp() override { use(host); }
    void TearDown() override {
        lix::host::hostPointers() = {nullptr, nullptr};
        EXPECT_TRUE(host.finish().empty());
    }
    static void use(hostsim::Host& h) {
        lix::host::hostPointers() = {h.vector(), h.services().record()};
        h.makeCurrent();
    }
    hostsim::Host host;
};

}  // namespace lixtest
