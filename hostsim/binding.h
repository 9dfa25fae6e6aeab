// The module's binding to a host.
//
// The module keeps, for the whole process, the two host pointers its load
// entry (mcn_main) was last given: the HostVector and its HostServices word.
// A Binding is the one piece of code that calls the load entry. Made, it
// hands the module a host's vector (and builds that host's FunctionTable the
// first time); ended, it hands back the vector of the binding in force before
// it, so bindings nest: a test that needs another host binds that one inside.
//
// Calls through the bound host, from any number of threads, hold the binding
// shared and never wait for each other; making or ending a binding waits
// until no call holds it. Switching the bound host is thus the only point
// where calls wait for each other, and a call through a host the module is
// not bound to is refused.
//
// Front ends that serve hosts of several configurations from many threads
// keep one Binding and take a HostTurn for each run of calls: the turn
// rebinds that Binding to its host when another is bound, so the binding
// changes hands only between runs.
#pragma once

#include <string>

#include "hostsim/module_loader.h"
#include "hostsim/substitute_host.h"

namespace hostsim {

struct ModuleBindings;

class Binding {
public:
    // Binds `module` to `host`. Check ok().
    Binding(Host& host, const LoadedModule& module);
    // Binds `module` to a bare vector: for in-process tests of the module's
    // own code that need only some of its words. A null vector leaves the
    // module with no host at all (every word of its vector null).
    Binding(void** vector, const LoadedModule& module);
    // Hands the module back the vector of the binding in force before this
    // one (no host at all if there was none).
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    Host* host() const { return host_; }

    // The host `module` is bound to now, or null.
    static Host* boundHost(const LoadedModule& module);

    // When this binding holds host's vector, hands the module the vector of
    // no host instead (waiting for the calls in flight): before host ends.
    void releaseHost(Host& host);

private:
    friend class HostTurn;
    void bind(const LoadedModule& module);
    // With the module's calls held alone: this binding, the innermost in
    // force, now holds host's vector.
    bool rebind(Host& host, std::string& error);
    static Host::Impl* implOf(const Binding* binding);

    ModuleBindings* module_ = nullptr;
    Host* host_ = nullptr;
    void** vector_ = nullptr;
    Binding* previous_ = nullptr;
    bool ok_ = false;
    std::string error_;
};

// A run of calls through `host` under `binding`: holds the module's binding
// shared with the module bound to host, as the calls' CallScopes would (they
// then take nothing more). When `binding` holds another host, the turn waits
// for that host's calls in flight and rebinds it to host first, and no other
// rebinding gets in before the turn holds it. Only the innermost binding in
// force is rebound: under another one a turn for another host fails. A
// thread holding a turn may take more turns of the same host (they take
// nothing), but not of another. Hold no lock a call may wait for while
// waiting for a turn.
class HostTurn {
public:
    HostTurn(Binding& binding, Host& host);
    // The same turn on a helper thread of the thread that holds `held`,
    // for calls that thread waits for: takes nothing, and must end first.
    struct Helping {};
    HostTurn(Helping, const HostTurn& held);
    ~HostTurn();
    HostTurn(const HostTurn&) = delete;
    HostTurn& operator=(const HostTurn&) = delete;
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    ModuleBindings* module_ = nullptr;
    bool helping_ = false;
    std::string error_;
};

// Fork. Calls and host operations made under turns or bindings hold the
// binding shared, and the locks of hosts and of their pools and logs are
// taken only inside them: holding every module's binding alone across fork
// (which waits for the calls in flight) leaves no such lock taken in the
// child. Call holdBindingsForFork just before fork (a pthread_atfork prepare
// handler), then bindingsAfterForkInParent in the parent, or
// bindingsAfterForkInChild in the child, which makes the locks anew: the
// threads that waited for them do not exist there.
void holdBindingsForFork();
void bindingsAfterForkInParent();
void bindingsAfterForkInChild();

}  // namespace hostsim
