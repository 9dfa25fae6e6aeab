// A host with the module attached, for the tests of COMPCOST and COMPGED:
// calls by name, the session's CostTable, the host's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/records.h"
#include "session/session_record.h"
#include "hostsim/host.h"
#include "strings/compare/cost_table.h"

namespace costtest {

using hostsim::Value;

inline const hostsim::LoadedModule& loaded() {
    static const hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    return module;
}

class CostHost : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(loaded().ok()) << loaded().error;
        ASSERT_TRUE(host.attach(loaded())) << host.error();
    }
    void TearDown() override {
        for (const std::string& v : host.guardViolations()) ADD_FAILURE() << v;
    }

    hostsim::CallResult compcost(const std::vector<Value>& args, hostsim::CallSite* site = nullptr) {
        return host.call("COMPCOST", args, site);
    }
    hostsim::CallResult compged(const std::vector<Value>& args) { return host.call("COMPGED", args); }

    lix::SessionContext* session() {
        return static_cast<lix::SessionContext*>(host.session().slot(lix::SessionContextSlot));
    }
    // The session's CostTable, or null.
    const std::int64_t* costTable() {
        lix::SessionContext* s = session();
        return s != nullptr ? s->costTable : nullptr;
    }

    const std::uint8_t* upperMap() {
        return static_cast<const std::uint8_t*>(host.vector()[lix::HostVectorWord::UppercaseMap]);
    }
    const std::uint8_t* classTable() {
        return static_cast<const std::uint8_t*>(host.vector()[lix::HostVectorWord::CharClassTable]);
    }

    hostsim::Host host;
};

}  // namespace costtest
