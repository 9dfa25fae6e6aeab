// Pieces the entry and internals tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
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
