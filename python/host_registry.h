// The substitute hosts of the package, one per configuration, and the
// bindings their calls take turns on.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/binding.h"
#include "hostsim/substitute_host.h"
#include "python/module_host.h"

namespace lixpy {

// What a host serves: calls of the loaded module, or the module's stream
// code linked into this extension. Each has its own binding.
enum class HostUse { Calls, Streams };

// A host shared by the sessions (or streams) of one configuration: each
// holds a session of its own on it. Everything done with the host, calls
// and its sessions' opening and closing, runs under a turn of its binding
// (see hostsim::HostTurn), which is what makes fork safe.
class SharedHost {
public:
    SharedHost(std::string key, std::unique_ptr<hostsim::Host> host, hostsim::Binding& binding)
        : key_(std::move(key)), host_(std::move(host)), binding_(binding) {}

    hostsim::Host& host() { return *host_; }
    hostsim::Binding& binding() { return binding_; }
    const std::string& key() const { return key_; }

    // The problems the host found in its memory since anyone last looked:
    // each is handed to one caller. Under a turn, or once the host is no
    // longer shared.
    std::vector<std::string> newFaults();

private:
    friend std::vector<std::string> releaseHost(std::shared_ptr<SharedHost>& held);
    std::string key_;
    std::unique_ptr<hostsim::Host> host_;
    hostsim::Binding& binding_;
    std::mutex faultsLock_;
    std::size_t faultsReported_ = 0;
};

// The host of a configuration, made when none lives.
std::shared_ptr<SharedHost> shareHost(HostUse use, hostsim::Encoding encoding, const std::vector<Setting>& settings,
                                      const std::optional<std::string>& options);

// Gives up a hold on a host (the caller's session on it already closed);
// the last hold ends the host and returns the problems it found at the end.
// Not under a turn.
std::vector<std::string> releaseHost(std::shared_ptr<SharedHost>& held);

// Fork: the registry's lock held across it, and made anew in the child.
void holdHostRegistry();
void releaseHostRegistry();
void remakeHostRegistryInChild();

}  // namespace lixpy
