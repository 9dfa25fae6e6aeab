// The substitute host's inner records, shared by host.cpp and host_calls.cpp.
#pragma once

#include <array>
#include <atomic>
#include <csetjmp>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "host/records.h"
#include "hostsim/binding.h"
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
    Impl(std::string name, AllocationFailures& failures, ViolationLog& violations)
        : pool(std::move(name), failures, violations) {
        context.pool = pool.record();
        context.session = slots.data();
    }
    GuardedPool pool;                             // call-context word 5
    std::array<void*, SessionSlots> slots{};      // the session record
    lix::CallContext context{};

    // The module creates the session context in slot 37 without a lock, so
    // the calls that may create it run one at a time (firstCalls) until a
    // call has left it there (contextReady); later calls only read it.
    std::mutex firstCalls;
    std::atomic<bool> contextReady{false};
    // COMPCOST rewrites the cost table COMPGED reads: it waits for the
    // session's COMPGED calls and they for it.
    TurnstileLock costTable;
};

// One module's bindings in this process (see Binding).
struct ModuleBindings {
    explicit ModuleBindings(MainEntry entry) : mainEntry(entry) {}
    const MainEntry mainEntry;
    // Calls through the bound host hold it shared; binding and unbinding
    // hold it alone.
    TurnstileLock calls;
    Binding* top = nullptr;         // the innermost binding in force
    Host::Impl* bound = nullptr;    // the host whose vector the module holds, if a host's
};

// The bindings of the module whose load entry is `entry`.
ModuleBindings& bindingsOf(MainEntry entry);
// Whether the calling thread holds a HostTurn of the module.
bool holdsTurn(const ModuleBindings* m);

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
    std::mutex extraPoolsLock;
    std::vector<std::unique_ptr<GuardedPool>> extraPools;
    std::mutex violationsSeenLock;
    std::size_t violationsSeen = 0;  // how many guardViolations() has handed out
    ScratchService scratch;
    // A scratch pool shown to the module serves one call at a time.
    std::mutex oneCallAtATime;
    lix::RootRecord root{};
    lix::SessionEncodingInfo encodingInfo{};
    lix::SessionEncodingRecord encodingRecord{};
    lix::EncodingObject encodingObject{};  // of UTF-8 sessions
    // The module caches the encoding object in the case services without a
    // lock, so in a multibyte session the calls that may fetch it first run
    // one at a time, like the first calls of a session, until it is there.
    // The cache is the host's, shared by its sessions.
    std::mutex firstEncodingCalls;
    std::atomic<bool> encodingReady{true};
    std::unique_ptr<Session> session;
    std::mutex sessionsLock;
    std::vector<std::unique_ptr<Session>> sessions;  // those of openSession()

    // The module: the bindings this host's table came from, null when the
    // calls go to a table a test installed.
    ModuleBindings* module = nullptr;
    MainEntry tableModule = nullptr;  // the load entry of the module that built the table
    std::atomic<int> bindings{0};     // bindings to this host in force
    const lix::ImageInformation* image = nullptr;
    void** table = nullptr;
    std::string error;

    // Options and HostCall bookkeeping; calls of many threads use them.
    std::mutex optionsLock;  // over config.startupOptions and config.defaultNaming
    std::atomic<int> outerBefore{0};
    std::atomic<int> inner{0};
    std::atomic<int> outerAfter{0};
    std::mutex statusesLock;
    std::vector<std::int64_t> reportedStatuses;
    std::atomic<int> reencodeCalls{0};
    std::atomic<std::int64_t> optionTextFailure{0};  // the option-text service's status, when nonzero
    std::atomic<bool> failNamedOption{false};

    void openSession();
    std::unique_ptr<Session> makeSession(const std::string& name);
    void releaseEverything();
    // Runs fn with a jump point for the fatal-error service; true when it was raised.
    bool runGuarded(const std::function<void()>& fn, std::int64_t& fatalCode);
    void installHostCalls();
    void setService(lix::HostCallId id, void* fn) { modules[id.module][id.entry] = fn; }
};

// The jump point of the call running on this thread, for the fatal-error service.
struct CallFrame {
    JumpPoint* jumpPoint = nullptr;
    std::int64_t fatalCode = 0;
};
CallFrame& callFrame();

// The host whose services run now on this thread: the one made current on
// it (by makeCurrent, or for the length of a call), else the host the module
// was last bound to.
Host::Impl* currentHost();
// The host made current on this thread, if any (without the fallback).
Host::Impl* threadCurrentHost();
void setCurrentHost(Host::Impl* impl);
// The host threads fall back on.
void setDefaultHost(Host::Impl* impl);
// Clears the fallback if it is `impl`.
void forgetDefaultHost(Host::Impl* impl);

}  // namespace hostsim
