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

private:
    void bind(const LoadedModule& module);
    static Host::Impl* implOf(const Binding* binding);

    ModuleBindings* module_ = nullptr;
    Host* host_ = nullptr;
    void** vector_ = nullptr;
    Binding* previous_ = nullptr;
    bool ok_ = false;
    std::string error_;
};

}  // namespace hostsim
