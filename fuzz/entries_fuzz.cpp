// Every entry of the FunctionTable with hostile arguments: the input decodes
// into a session (Latin-1 or UTF-8) and a run of calls, each to any of the
// forty slots, in either form, at a call site of any kind (persisting sites
// are reused by later calls of the same entry with other arguments), with a
// fixed or growable result of any length (or none), and sometimes with the
// host's allocations or its option-text service failing. After every call
// the host checks its guards and that the scratch pool went back to its
// mark; any fault aborts the run.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/entries_input.h"
#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hostsim::Host& host = fuzz::hostFor(in.ConsumeBool() ? hostsim::Encoding::Utf8 : hostsim::Encoding::Latin1);

    // Call sites of this run; a site serves the entry that first used it, as
    // a host's call site serves one function.
    std::array<hostsim::CallSite, fuzz::Sites> sites;
    std::array<int, fuzz::Sites> siteSlot{};
    for (hostsim::CallSite& s : sites) {
        s.kind = fuzz::SiteKinds[in.ConsumeIntegralInRange<std::size_t>(0, std::size(fuzz::SiteKinds) - 1)];
        s.form = in.ConsumeBool() ? lix::Form::Function : (in.ConsumeBool() ? lix::Form::Call : in.ConsumeIntegral<std::uint8_t>());
    }

    for (int calls = in.ConsumeIntegralInRange<int>(1, fuzz::MostCalls); calls > 0 && in.remaining_bytes() > 0; --calls) {
        const int slot = in.ConsumeIntegralInRange<int>(1, fuzz::Slots);
        hostsim::CallSite* site = nullptr;
        const int s = in.ConsumeIntegralInRange<int>(-1, fuzz::Sites - 1);
        if (s >= 0 && (siteSlot[s] == 0 || siteSlot[s] == slot)) {
            siteSlot[s] = slot;
            site = &sites[s];
        }

        hostsim::ResultSpec result;
        result.maxLength = fuzz::ResultLengths[in.ConsumeIntegralInRange<std::size_t>(0, std::size(fuzz::ResultLengths) - 1)];
        result.growable = in.ConsumeBool();
        result.initialAllocated = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<std::int64_t>(0, result.maxLength);
        result.prepareWholeRoom = in.ConsumeIntegralInRange<int>(0, 7) != 0;
        // Without a result pointer: the concatenations' call form, or refused.
        result.nullResult = fuzz::mayLackResult(slot) && in.ConsumeIntegralInRange<int>(0, 5) == 0;
        // Room without storage behind it: never sent by a host, refused cleanly.
        result.nullData = in.ConsumeIntegralInRange<int>(0, 15) == 0;

        std::vector<hostsim::Value> args;
        for (int n = in.ConsumeIntegralInRange<int>(0, fuzz::MostArguments); n > 0; --n) args.push_back(fuzz::argument(in));

        const int failure = in.ConsumeIntegralInRange<int>(0, fuzz::FailureChoices - 1);
        if (failure == fuzz::FailAllocation) {
            host.failAllocation(in.ConsumeIntegralInRange<long>(1, 12), in.ConsumeBool());
        }
        if (failure == fuzz::FailOptionText) host.failOptionText(true, in.ConsumeBool() ? 2 : -2);
        fuzz::trace(lix::SlotRowOf(slot)->name, args,
                    "slot " + std::to_string(slot) + (site ? " site kind " + std::to_string(site->kind) + " form " +
                                                                  std::to_string(site->form)
                                                            : std::string(" own site")) +
                        " result max " + std::to_string(result.maxLength) + (result.growable ? " growable" : " fixed") +
                        (result.nullResult ? " null" : "") + (result.nullData ? " no storage" : "") +
                        (failure == fuzz::FailAllocation ? " failing"
                         : failure == fuzz::FailOptionText ? " failing option text"
                                                           : ""));
        const hostsim::CallResult r = host.call(slot, args, site, result);
        host.clearAllocationFailures();
        host.failOptionText(false);
        (void)r;
        fuzz::expectClean(host, lix::SlotRowOf(slot)->name);
    }
    return 0;
}
