#include "hostsim/binding.h"

#include <map>
#include <memory>
#include <mutex>

#include "hostsim/host_impl.h"
#include "module/image_records.h"

namespace hostsim {
namespace {

// The vector of no host at all: every word null.
void* noHost[lix::HostVectorWords] = {};

struct Registry {
    std::mutex lock;
    std::map<MainEntry, std::unique_ptr<ModuleBindings>> modules;
};

// Never destroyed: hosts kept in statics may end after it would have been.
Registry& registry() {
    static auto* modules = new Registry;
    return *modules;
}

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

}  // namespace

Host::Impl* Binding::implOf(const Binding* b) {
    return b != nullptr && b->host_ != nullptr ? b->host_->impl_.get() : nullptr;
}

ModuleBindings& bindingsOf(MainEntry entry) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::unique_ptr<ModuleBindings>& m = r.modules[entry];
    if (!m) m = std::make_unique<ModuleBindings>(entry);
    return *m;
}

Binding::Binding(Host& host, const LoadedModule& module) : host_(&host), vector_(host.vector()) { bind(module); }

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
    std::unique_lock<TurnstileLock> alone(m.calls);
    const lix::ImageInformation* image = module.mcnMain(vector_, 0);
    if (h != nullptr && !takeModule(*h, m, image, error_)) {
        h->error = error_;
        m.mainEntry(m.top != nullptr ? m.top->vector_ : noHost, 0);
        return;
    }
    module_ = &m;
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
            if (b->previous_ == this) {
                b->previous_ = previous_;
                break;
            }
        }
    }
    if (Host::Impl* h = implOf(this)) --h->bindings;
}

Host* Binding::boundHost(const LoadedModule& module) {
    ModuleBindings& m = bindingsOf(module.mcnMain);
    std::shared_lock<TurnstileLock> reading(m.calls);
    return m.bound != nullptr ? m.bound->self : nullptr;
}

bool Host::attach(const LoadedModule& module) {
    Impl& h = *impl_;
    if (!canTake(module, &h, h.error)) return false;
    ModuleBindings& m = bindingsOf(module.mcnMain);
    std::unique_lock<TurnstileLock> alone(m.calls);
    if (!takeModule(h, m, module.mcnMain(h.vector.data(), 0), h.error)) return false;
    m.bound = &h;
    h.attachedWithoutBinding = true;
    setDefaultHost(&h);
    return true;
}

}  // namespace hostsim
