#include "python/host_registry.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>

#include "hostsim/linked_module.h"

namespace lixpy {
namespace {

// Never destroyed: a daemon thread may still be inside a call while the
// process exits.
struct Registry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<SharedHost>> hosts;
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// The binding each use's turns rebind, bound to no host at first. Never
// ended, for the same reason.
hostsim::Binding& bindingOf(HostUse use) {
    if (use == HostUse::Calls) {
        static auto* calls = new hostsim::Binding(nullptr, loadedModule());
        return *calls;
    }
    static const hostsim::LoadedModule linked = hostsim::linkedModule();
    static auto* streams = new hostsim::Binding(nullptr, linked);
    return *streams;
}

void appendField(std::string& key, const std::string& field) {
    key += std::to_string(field.size());
    key += ':';
    key += field;
}

// Everything that tells one host's answers from another's.
std::string keyOf(HostUse use, hostsim::Encoding encoding, const std::vector<Setting>& settings,
                  const std::optional<std::string>& options) {
    std::string key = use == HostUse::Calls ? "C" : "S";
    key += encoding == hostsim::Encoding::Utf8 ? 'U' : 'L';
    key += options ? "O" : "-";
    if (options) appendField(key, *options);
    // A dict names each setting once; the order it was written in does not matter.
    std::vector<std::string> fields;
    for (const Setting& s : settings) {
        std::string f;
        appendField(f, s.name);
        switch (s.type) {
            case Setting::Type::Integer: f += "i" + std::to_string(s.integer); break;
            case Setting::Type::Double: {
                char bits[32];
                std::snprintf(bits, sizeof bits, "d%a", s.number);
                f += bits;
                break;
            }
            case Setting::Type::Text: f += "t"; appendField(f, s.text); break;
        }
        fields.push_back(std::move(f));
    }
    std::sort(fields.begin(), fields.end());
    for (const std::string& f : fields) appendField(key, f);
    return key;
}

}  // namespace

std::vector<std::string> SharedHost::newFaults() {
    const std::vector<std::string> all = host_->guardViolations();
    std::lock_guard<std::mutex> hold(faultsLock_);
    std::vector<std::string> fresh;
    if (all.size() > faultsReported_)
        fresh.assign(all.begin() + static_cast<std::ptrdiff_t>(faultsReported_), all.end());
    faultsReported_ = std::max(faultsReported_, all.size());
    return fresh;
}

std::shared_ptr<SharedHost> shareHost(HostUse use, hostsim::Encoding encoding, const std::vector<Setting>& settings,
                                      const std::optional<std::string>& options) {
    hostsim::Binding& binding = bindingOf(use);
    if (!binding.ok()) throw std::runtime_error("cannot bind the module: " + binding.error());
    const std::string key = keyOf(use, encoding, settings, options);
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (std::shared_ptr<SharedHost> live = r.hosts[key].lock()) return live;
    auto shared = std::make_shared<SharedHost>(key, makeHost(encoding, settings, options), binding);
    r.hosts[key] = shared;
    return shared;
}

std::vector<std::string> releaseHost(std::shared_ptr<SharedHost>& held) {
    std::shared_ptr<SharedHost> h = std::move(held);
    if (!h) return {};
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        // Only the registry hands out holds, under its lock: a host held by
        // no one else now stays so.
        if (h.use_count() > 1) return {};
        r.hosts.erase(h->key());
    }
    h->binding().releaseHost(h->host());
    h->host().finish();
    return h->newFaults();
}

void holdHostRegistry() { registry().lock.lock(); }
void releaseHostRegistry() { registry().lock.unlock(); }
void remakeHostRegistryInChild() { new (&registry().lock) std::mutex; }

}  // namespace lixpy
