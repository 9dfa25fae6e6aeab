/*
 * Keeps one ModuleBindings per module load entry in a process-wide registry, and calls that entry
 * to hand the module the vector of the innermost binding. A Binding links itself on top of its
 * module's chain (top, previous_) with the module's calls lock held alone. On ending it unlinks
 * itself, handing back the previous binding's vector if it was on top. A HostTurn holds that lock
 * shared for a run of calls, rebinding the top binding to its host first when needed. It records
 * itself per thread, so nested turns and CallScopes take nothing more. The fork hooks hold every
 * lock across fork, then release or remake them.
 */
#include "hostsim/binding.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "hostsim/host_impl.h"
#include "hostsim/thread_object.h"
#include "module/image_records.h"

namespace hostsim {
namespace {

// The vector of no host at all: every word null.
void* noHost[lix::HostVectorWords] = {};

// One ModuleBindings per distinct load entry, made on first request and never erased here, so
// references from bindingsOf stay valid. The mutex guards the map only.
struct Registry {
    std::mutex lock;
    std::map<MainEntry, std::unique_ptr<ModuleBindings>> modules;
};

// Never destroyed: hosts kept in statics may end after it would have been.
Registry& registry() {
    static auto* modules = new Registry;
    return *modules;
}

// A null host (a bare-vector binding) skips the encoding check. A failed module with an empty
// message still gets one, so every refusal sets error.
bool canTake(const LoadedModule& module, const Host::Impl* host, std::string& error) {
    if (!module.ok()) {
        error = module.error.empty() ? "the module is not loaded" : module.error;
        return false;
    }
    if (host != nullptr && host->config.encoding == Encoding::Utf8 && !LIX_WITH_ICU) {
        error = "UTF-8 not supported: this host was built without ICU";
        return false;
    }
    return true;
}

// With the module's load entry just given h's vector: walks the image to the
// descriptor and, unless h has a table from this module already, builds one.
bool takeModule(Host::Impl& h, ModuleBindings& m, const lix::ImageInformation* image, std::string& error) {
    if (image == nullptr || image->moduleList == nullptr || image->moduleList[0] == nullptr) {
        error = "the image information names no module";
        return false;
    }
    h.image = image;
    // A table is built when h has none, when it came from another load entry, or when h.module is
    // null. Otherwise h keeps its table, and handing the same host back only refreshes h.image and
    // h.module.
    if (h.table == nullptr || h.tableModule != m.mainEntry || h.module == nullptr) {
        const lix::ModuleDescriptor* descriptor = image->moduleList[0];
        if (descriptor->instanceEntry == nullptr) {
            error = "the module descriptor has no instance entry";
            return false;
        }
        void** table = descriptor->instanceEntry();
        if (table == nullptr) {
            error = "the instance entry returned no function table";
            return false;
        }
        h.table = table;
        h.tableModule = m.mainEntry;
    }
    h.module = &m;
    return true;
}

// The turns the calling thread holds, one entry per module.
struct HeldTurn {
    const ModuleBindings* module;
    // Nested turns of the same host on this thread raise it. The entry leaves the list, and the
    // shared hold is released, when it falls back to zero.
    int depth;
};
std::vector<HeldTurn>& heldTurnsOfThread() { return threadObject<std::vector<HeldTurn>>(); }

HeldTurn* heldTurn(const ModuleBindings* m) {
    for (HeldTurn& t : heldTurnsOfThread())
        if (t.module == m) return &t;
    return nullptr;
}

}  // namespace

bool holdsTurn(const ModuleBindings* m) { return heldTurn(m) != nullptr; }

Host::Impl* Binding::implOf(const Binding* b) {
    return b != nullptr && b->host_ != nullptr ? b->host_->impl_.get() : nullptr;
}

// operator[] inserts an empty pointer for a new entry, which the next line fills. The lock covers
// only the lookup: the returned reference is used without it.
ModuleBindings& bindingsOf(MainEntry entry) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::unique_ptr<ModuleBindings>& m = r.modules[entry];
    if (!m) m = std::make_unique<ModuleBindings>(entry);
    return *m;
}

Binding::Binding(Host& host, const LoadedModule& module) : host_(&host), vector_(host.vector()) { bind(module); }

// A null vector becomes the all-null noHost, so the load entry is given that instead of null.
Binding::Binding(void** vector, const LoadedModule& module) : vector_(vector != nullptr ? vector : noHost) {
    bind(module);
}

void Binding::bind(const LoadedModule& module) {
    Host::Impl* h = implOf(this);
    if (!canTake(module, h, error_)) {
        if (h != nullptr) h->error = error_;
        return;
    }
    ModuleBindings& m = bindingsOf(module.mcnMain);
    // Held alone from before the load entry runs until this binding is linked, so no call runs
    // while the vector changes.
    std::unique_lock<TurnstileLock> alone(m.calls);
    const lix::ImageInformation* image = module.mcnMain(vector_, 0);
    if (h != nullptr && !takeModule(*h, m, image, error_)) {
        h->error = error_;
        // Undoes the load entry call above: the module gets back the vector of the binding in
        // force, or of no host.
        m.mainEntry(m.top != nullptr ? m.top->vector_ : noHost, 0);
        return;
    }
    module_ = &m;
    // With A in force, binding B makes B the top with previous_ A. Ending B later hands the module
    // A's vector again.
    previous_ = m.top;
    m.top = this;
    m.bound = h;
    if (h != nullptr) {
        ++h->bindings;
        setDefaultHost(h);
    }
    ok_ = true;
}

Binding::~Binding() {
    if (!ok_) return;
    ModuleBindings& m = *module_;
    std::unique_lock<TurnstileLock> alone(m.calls);
    // Only the top binding's end changes what the module holds. With no previous host, this host
    // stops being the default.
    if (m.top == this) {
        m.top = previous_;
        m.mainEntry(previous_ != nullptr ? previous_->vector_ : noHost, 0);
        m.bound = implOf(previous_);
        if (m.bound != nullptr)
            setDefaultHost(m.bound);
        else if (Host::Impl* h = implOf(this))
            forgetDefaultHost(h);
    } else {
        // Bindings that end out of order leave the chain where they stand.
        for (Binding* b = m.top; b != nullptr; b = b->previous_) {
            // Splices this binding out; the module keeps the top binding's vector.
            if (b->previous_ == this) {
                b->previous_ = previous_;
                break;
            }
        }
    }
    if (Host::Impl* h = implOf(this)) --h->bindings;
}

// The binding keeps its place in the chain and only swaps its host. On failure the module gets
// this binding's old vector back, so it still holds the host that m.bound names.
bool Binding::rebind(Host& host, std::string& error) {
    ModuleBindings& m = *module_;
    Host::Impl* h = host.impl_.get();
    if (h->config.encoding == Encoding::Utf8 && !LIX_WITH_ICU) {
        error = "UTF-8 not supported: this host was built without ICU";
        return false;
    }
    if (!takeModule(*h, m, m.mainEntry(host.vector(), 0), error)) {
        m.mainEntry(vector_, 0);
        return false;
    }
    if (Host::Impl* old = implOf(this)) --old->bindings;
    host_ = &host;
    vector_ = host.vector();
    m.bound = h;
    ++h->bindings;
    setDefaultHost(h);
    return true;
}

void Binding::releaseHost(Host& host) {
    if (!ok_) return;
    ModuleBindings& m = *module_;
    std::unique_lock<TurnstileLock> alone(m.calls);
    // Checked under the lock, so no rebinding changes host_ meanwhile. Below the top, the module's
    // vector is left alone, and the noHost stored here is what it gets once the bindings above
    // end.
    if (host_ != &host) return;
    Host::Impl* h = host.impl_.get();
    if (m.top == this) {
        m.mainEntry(noHost, 0);
        m.bound = nullptr;
    }
    --h->bindings;
    forgetDefaultHost(h);
    host_ = nullptr;
    vector_ = noHost;
}

HostTurn::HostTurn(Binding& binding, Host& host) {
    if (!binding.ok_) {
        error_ = "the module is not bound";
        return;
    }
    ModuleBindings& m = *binding.module_;
    Host::Impl* h = host.impl_.get();
    // A nested turn only deepens the thread's entry and takes no lock; a nested turn for another
    // host fails.
    if (HeldTurn* t = heldTurn(&m)) {
        if (m.bound != h) {
            error_ = "this thread holds the turn of another host";
            return;
        }
        ++t->depth;
        module_ = &m;
        return;
    }
    // Shared first, which suffices when the host is already bound. Otherwise the lock is taken
    // alone and m.bound is checked again, since another turn may have rebound the module while no
    // lock was held.
    m.calls.lock_shared();
    if (m.bound != h) {
        m.calls.unlock_shared();
        m.calls.lock();
        if (m.bound != h) {
            if (m.top != &binding)
                error_ = "another binding of the module is in force";
            else
                binding.rebind(host, error_);
            // Set either by the refusal above or by a failed rebind.
            if (!error_.empty()) {
                m.calls.unlock();
                return;
            }
        }
        m.calls.unlock_and_lock_shared();
    }
    heldTurnsOfThread().push_back({&m, 1});
    module_ = &m;
}

HostTurn::HostTurn(Helping, const HostTurn& held) : helping_(true), error_(held.error_) {
    // Fails when held owns nothing or when this thread already holds a turn of the module. The
    // entry pushed here lets the helper's CallScopes skip the lock, while the held turn keeps the
    // real shared hold.
    if (held.module_ == nullptr || heldTurn(held.module_) != nullptr) {
        if (error_.empty()) error_ = "no turn to help with";
        return;
    }
    module_ = held.module_;
    heldTurnsOfThread().push_back({module_, 1});
}

HostTurn::~HostTurn() {
    if (module_ == nullptr) return;
    if (helping_) {
        std::erase_if(heldTurnsOfThread(), [&](const HeldTurn& t) { return t.module == module_; });
        return;
    }
    HeldTurn* t = heldTurn(module_);
    if (--t->depth > 0) return;
    // The last turn out removes its entry, located by index from its pointer, and releases the
    // constructor's shared hold.
    heldTurnsOfThread().erase(heldTurnsOfThread().begin() + (t - heldTurnsOfThread().data()));
    module_->calls.unlock_shared();
}

void holdBindingsForFork() {
    Registry& r = registry();
    // Registry lock first, then each module alone, which waits for its calls in flight. The parent
    // releases them in reverse order.
    r.lock.lock();
    for (auto& [entry, m] : r.modules) m->calls.lock();
    holdScratchServicesForFork();
}

void bindingsAfterForkInParent() {
    scratchServicesAfterFork(false);
    Registry& r = registry();
    for (auto& [entry, m] : r.modules) m->calls.unlock();
    r.lock.unlock();
}

void bindingsAfterForkInChild() {
    scratchServicesAfterFork(true);
    Registry& r = registry();
    // The held locks are made anew in place rather than unlocked.
    for (auto& [entry, m] : r.modules) new (&m->calls) TurnstileLock;
    new (&r.lock) std::mutex;
}

Host* Binding::boundHost(const LoadedModule& module) {
    ModuleBindings& m = bindingsOf(module.mcnMain);
    // Shared, so m.bound is not read mid-rebind. A module never bound gets an empty ModuleBindings
    // made here and reports null.
    std::shared_lock<TurnstileLock> reading(m.calls);
    return m.bound != nullptr ? m.bound->self : nullptr;
}

}  // namespace hostsim
