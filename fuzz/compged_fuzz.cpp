// COMPGED against the full-table reference, with cost tables set through
// COMPCOST (every entry named or left to its default, negative costs and the
// largest ones included), cutoffs and case folding, at every vector level the
// processor runs. Any difference aborts.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "session/session_record.h"
#include "strings/compare/cost_table.h"
#include "tests/reference/compged.h"

namespace {

std::int64_t cost(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: return 0;
        case 1: return in.ConsumeIntegralInRange<std::int64_t>(-60, -1);
        case 2: return in.ConsumeBool() ? 2147483647 : -2147483647;
        case 3: return in.ConsumeIntegralInRange<std::int64_t>(0, 1000);
        default: return in.ConsumeIntegralInRange<std::int64_t>(1, 250);
    }
}

std::string text(FuzzedDataProvider& in) {
    static const char* const alphabets[] = {"ab", "abc ", "aAbB .,-", "xyzXYZ''..  ", "abcdefghij"};
    const std::string alphabet = alphabets[in.ConsumeIntegralInRange<std::size_t>(0, std::size(alphabets) - 1)];
    return fuzz::over(alphabet, in.ConsumeRandomLengthString(120));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hostsim::Host& host = fuzz::hostFor(hostsim::Encoding::Latin1);

    if (in.ConsumeBool()) {
        static const char* const names[] = {"INSERT", "DELETE", "REPLACE", "FINSERT", "FDELETE", "FREPLACE", "APPEND",
                                            "TRUNCATE", "DOUBLE", "SINGLE", "SWAP", "BLANK", "PUNCTUATION", "MATCH"};
        std::vector<hostsim::Value> args;
        for (const char* name : names) {
            if (in.ConsumeIntegralInRange<int>(0, 3) == 0) continue;
            std::int64_t v = cost(in);
            if (std::string(name) == "MATCH") v = in.ConsumeIntegralInRange<int>(0, 2) != 0 ? 0 : v / 8;
            args.push_back(hostsim::Value::text(name));
            args.push_back(hostsim::Value::num(static_cast<double>(v)));
        }
        if (host.call("COMPCOST", args).status != lix::StatusOk) return 0;
        fuzz::expectClean(host, "COMPCOST");
    }

    const std::string s1 = text(in), s2 = text(in);
    const bool ignoreCase = in.ConsumeBool();
    std::int64_t cutoff = reference::CompgedNoCutoff;
    std::vector<hostsim::Value> args{hostsim::Value::text(s1), hostsim::Value::text(s2)};
    if (in.ConsumeBool()) {
        cutoff = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int64_t>(1, 60)
                                  : in.ConsumeIntegralInRange<std::int64_t>(1, 5000);
        args.push_back(hostsim::Value::num(static_cast<double>(cutoff)));
    }
    if (ignoreCase) args.push_back(hostsim::Value::text("i"));
    const auto* session = static_cast<lix::SessionContext*>(host.session().slot(lix::SessionContextSlot));
    const std::int64_t* table = session != nullptr && session->costTable != nullptr ? session->costTable
                                                                                      : lix::DefaultCostTable.word;
    reference::CostWords words{};
    std::copy(table, table + lix::cost::Words, words.begin());
    const auto* upper = static_cast<const std::uint8_t*>(host.vector()[lix::HostVectorWord::UppercaseMap]);
    const auto* classes = static_cast<const std::uint8_t*>(host.vector()[lix::HostVectorWord::CharClassTable]);
    bool readUnwritten = false;
    const std::int64_t expected = reference::compged(s1, s2, cutoff, ignoreCase, words, upper, classes, &readUnwritten);
    fuzz::atEachLevel(host, [&](const std::string& level) {
        const hostsim::CallResult r = host.call("COMPGED", args);
        fuzz::expectClean(host, "COMPGED");
        if (r.status != lix::StatusOk || !r.number || *r.number != static_cast<double>(expected))
            fuzz::fail("COMPGED('" + s1 + "', '" + s2 + "') gave " + (r.number ? std::to_string(*r.number) : "no result") +
                       " status " + std::to_string(r.status) + " at level " + level + ", the reference gives " +
                       std::to_string(expected) + " (cutoff " + std::to_string(cutoff) + (ignoreCase ? ", i" : "") + ")");
    });
    return 0;
}
