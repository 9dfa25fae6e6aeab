// The substitute host's inner records, shared by host.cpp and host_calls.cpp.
#pragma once

#include <array>
#include <functional>
#include <csetjmp>
#include <memory>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "hostsim/pools.h"
#include "hostsim/services.h"

namespace hostsim {

// The fatal-error service jumps back to the call that is running. On Windows
// the compiler's own jump is used: the C library's longjmp there unwinds
// frame by frame, which gains nothing over frames that hold no destructors.
#if defined(_WIN32)
struct JumpPoint {
    void* words[5];
};
#define HOSTSIM_SET_JUMP(point) __builtin_setjmp((point).words)
#define HOSTSIM_JUMP(point) __builtin_longjmp((point).words, 1)
#else
struct JumpPoint {
    std::jmp_buf buffer;
};
#define HOSTSIM_SET_JUMP(point) setjmp((point).buffer)
#define HOSTSIM_JUMP(point) std::longjmp((point).buffer, 1)
#endif

inline constexpr int SessionSlots = 64;

struct Session::Impl {
    Impl(AllocationFailures& failures, ViolationLog& violations)
        : pool("session pool", failures, violations) {
        context.pool = pool.record();
        context.session = slots.data();
    }
    GuardedPool pool;                             // call-context word 5
    std::array<void*, SessionSlots> slots{};      // the session record
    lix::CallContext context{};
};

struct Host::Impl {
    Impl(Host* self, HostConfig c);

    Host* self;
    HostConfig config;
    MessageLog log;
    Services services{log};
    AllocationFailures failures;
    ViolationLog violations;

    // HostVector and the HostCall table.
    std::array<void*, lix::HostVectorWords> vector{};
    std::vector<std::array<void*, lix::HostCallEntries>> modules;
    std::array<void*, lix::HostCallModules> moduleTable{};
    std::array<std::uint8_t, lix::HostCallModules> flags{};

    GuardedPool tablePool{"table pool", failures, violations};
    std::vector<std::unique_ptr<GuardedPool>> extraPools;
    std::size_t violationsSeen = 0;  // how many guardViolations() has handed out
    ScratchArena scratch{failures, violations, config.scratchFastPath};
    lix::RootRecord root{};
    lix::SessionEncodingInfo encodingInfo{};
    lix::SessionEncodingRecord encodingRecord{};
    lix::EncodingObject encodingObject{};  // of UTF-8 sessions
    std::unique_ptr<Session> session;

    // The loaded module.
    const lix::ImageInformation* image = nullptr;
    void** table = nullptr;
    std::string error;

    // The jump point of the running call, for the fatal-error service.
    JumpPoint* jumpPoint = nullptr;
    std::int64_t fatalCode = 0;

    // HostCall bookkeeping.
    OptionFoundCounts optionFound;
    std::vector<std::int64_t> reportedStatuses;
    int reencodeCalls = 0;
    std::int64_t optionTextFailure = 0;  // the option-text service's status, when nonzero
    bool failNamedOption = false;

    void openSession();
    void releaseEverything();
    // Runs fn with a jump point for the fatal-error service; true when it was raised.
    bool runGuarded(const std::function<void()>& fn);
    void installHostCalls();
    void setService(lix::HostCallId id, void* fn) { modules[id.module][id.entry] = fn; }
};

// The host whose services run now.
Host::Impl* currentHost();
void setCurrentHost(Host::Impl* impl);

}  // namespace hostsim
