// The module host of the tests of COMPCOST and COMPGED, with their calls,
// the session's CostTable and the host's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/records.h"
#include "session/session_record.h"
#include "hostsim/substitute_host.h"
#include "strings/compare/cost_table.h"
#include "test_support.h"

namespace costtest {

using hostsim::Value;

class CostHost : public lixtest::ModuleHost {
public:
    hostsim::CallResult compcost(const std::vector<Value>& args, hostsim::CallSite* site = nullptr) {
        return call("COMPCOST", args, site);
    }
    hostsim::CallResult compged(const std::vector<Value>& args) { return call("COMPGED", args); }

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
};

}  // namespace costtest
