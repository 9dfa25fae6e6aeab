#include "hostsim/substitute_host.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "hostsim/host_impl.h"
#include "hostsim/tables.h"
#if LIX_WITH_ICU
#include "hostsim/utf8_encoding.h"
#endif
#include "module/entries.h"
#include "module/image_records.h"

namespace hostsim {

// ----------------------------------------------------------------- values

Value Value::text(std::string_view s) {
    Value v;
    v.kind = Kind::Text;
    v.bytes = std::string(s);
    return v;
}
Value Value::num(double x) {
    Value v;
    v.kind = Kind::Number;
    v.number = x;
    return v;
}
Value Value::missing() { return num(std::bit_cast<double>(lix::MissingValueBits)); }
Value Value::absent() { return Value{}; }

const char* statusName(std::uint32_t status) {
    switch (status) {
        case lix::StatusOk: return "ok";
        case lix::StatusInvalidArgument: return "invalid_argument";
        case lix::StatusMissingResult: return "missing_result";
        case lix::StatusNoMemory: return "no_memory";
        case lix::StatusNoSessionContext: return "no_session_context";
        default: return "unknown";
    }
}

bool isMissing(double x) {
    return (std::bit_cast<std::uint64_t>(x) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

std::uint64_t CallSite::siteState() const { return state_; }
void CallSite::setSiteState(std::uint64_t state) {
    state_ = state;
    if (block_.size() >= sizeof(lix::ArgumentBlock))
        reinterpret_cast<lix::ArgumentBlock*>(block_.data())->siteState = state;
}

// --------------------------------------------------------------- sessions

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Session::~Session() = default;
void* Session::slot(int k) const { return impl_->slots.at(static_cast<std::size_t>(k)); }
void Session::setSlot(int k, void* pointer) { impl_->slots.at(static_cast<std::size_t>(k)) = pointer; }
lix::CallContext* Session::context() { return &impl_->context; }
lix::HostPool* Session::pool() { return impl_->pool.record(); }

// ------------------------------------------------------------------- host

namespace {

bool modulesCarve(const HostConfig& config) {
    return config.scratchFastPath || config.scratch == ScratchServing::ModuleCarves;
}

}  // namespace

Host::Impl::Impl(Host* owner, HostConfig c)
    : self(owner),
      config(std::move(c)),
      modules(lix::HostCallModules),
      scratch(failures, violations, config.scratch != ScratchServing::Guarded || config.scratchFastPath,
              !modulesCarve(config)) {
    using namespace lix::HostVectorWord;
    for (int m = 0; m < lix::HostCallModules; ++m) moduleTable[m] = modules[m].data();
    installHostCalls();
    vector[HostCallTable] = moduleTable.data();
    vector[HostCallFlags] = flags.data();
    vector[UppercaseMap] = const_cast<std::uint8_t*>(latin1::uppercaseMap().data());
    vector[LowercaseMap] = const_cast<std::uint8_t*>(latin1::lowercaseMap().data());
    vector[CharClassTable] = const_cast<std::uint8_t*>(latin1::charClassTable().data());
    vector[TablePool] = tablePool.record();
    if (config.encoding == Encoding::Utf8) {
        const std::int32_t kind = config.encodingKind.value_or(lix::SessionKindHostPositions);
        encodingInfo.multibyte = 1;
        encodingInfo.kind = kind;
        encodingReady = false;
#if LIX_WITH_ICU
        makeUtf8EncodingObject(encodingObject, kind);
        services.setEncodingObject(&encodingObject);
#endif
    }
    encodingRecord.info = &encodingInfo;
    vector[SessionEncoding] = &encodingRecord;
    vector[HostServices] = services.record();
    root.scratchPool = scratch.record();
    vector[RootRecord] = &root;
    vector[NoRootRecord] = config.rootRecord ? nullptr : reinterpret_cast<void*>(1);
    openSession();
}

std::unique_ptr<Session> Host::Impl::makeSession(const std::string& name) {
    return std::make_unique<Session>(std::make_unique<Session::Impl>(name, failures, violations));
}

void Host::Impl::openSession() {
    session.reset();
    session = makeSession("session pool");
    root.ownerContext = session->context();
}

Host::Host(HostConfig config) : impl_(std::make_unique<Impl>(this, std::move(config))) { makeCurrent(); }

Host::~Host() {
    Impl& h = *impl_;
    if (h.bindings.load() != 0) std::fprintf(stderr, "hostsim: a host ended while the module was bound to it\n");
    if (ModuleBindings* m = h.module) {
        std::unique_lock<TurnstileLock> alone(m->calls);
        if (m->bound == &h) m->bound = nullptr;
    }
    forgetDefaultHost(&h);
    h.releaseEverything();
    const std::vector<std::string> all = h.violations.all();
    for (std::size_t i = h.violationsSeen; i < all.size(); ++i) std::fprintf(stderr, "hostsim: %s\n", all[i].c_str());
    if (currentHost() == &h) setCurrentHost(nullptr);
}

void Host::Impl::releaseEverything() {
    session.reset();
    {
        std::lock_guard<std::mutex> hold(sessionsLock);
        sessions.clear();
    }
    root.ownerContext = nullptr;
    table = nullptr;
    tablePool.releaseAll();
    scratch.releaseAll();
    std::lock_guard<std::mutex> hold(extraPoolsLock);
    for (const auto& pool : extraPools) pool->releaseAll();
}

std::vector<std::string> Host::finish() {
    impl_->releaseEverything();
    return guardViolations();
}

void Host::makeCurrent() { setCurrentHost(impl_.get()); }
Host* Host::current() {
    Impl* impl = currentHost();
    return impl != nullptr ? impl->self : nullptr;
}

const std::string& Host::error() const { return impl_->error; }
void** Host::vector() { return impl_->vector.data(); }
const lix::ImageInformation* Host::image() const { return impl_->image; }
void** Host::functionTable() const { return impl_->table; }
Session& Host::session() { return *impl_->session; }
Session& Host::openSession() {
    Impl& h = *impl_;
    std::lock_guard<std::mutex> hold(h.sessionsLock);
    h.sessions.push_back(h.makeSession("session pool " + std::to_string(h.sessions.size() + 2)));
    return *h.sessions.back();
}
void Host::closeSession(Session& session) {
    Impl& h = *impl_;
    std::unique_ptr<Session> ended;
    {
        std::lock_guard<std::mutex> hold(h.sessionsLock);
        for (auto it = h.sessions.begin(); it != h.sessions.end(); ++it) {
            if (it->get() == &session) {
                ended = std::move(*it);
                h.sessions.erase(it);
                break;
            }
        }
    }
    if (ended) ended->impl_->pool.releaseAll();
}
MessageLog& Host::messages() { return impl_->log; }
Services& Host::services() { return impl_->services; }
const HostConfig& Host::config() const { return impl_->config; }

void Host::setDouble(std::string_view name, double value) { impl_->services.setDouble(name, value); }
void Host::setInteger(std::string_view name, std::int64_t value) {
    impl_->services.setInteger(name, value);
}
void Host::setText(std::string_view name, std::string_view utf8) { impl_->services.setText(name, utf8); }
void Host::removeSetting(std::string_view name) { impl_->services.remove(name); }
void Host::setHardwareRandom(std::optional<bool> available) {
    impl_->services.setHardwareRandom(available);
}
void Host::setClock(std::function<double()> clock) { impl_->services.setClock(std::move(clock)); }
void Host::setStartupOptions(std::string text) {
    std::lock_guard<std::mutex> hold(impl_->optionsLock);
    impl_->config.startupOptions = std::move(text);
}
void Host::setDefaultNaming(std::string rule) {
    std::lock_guard<std::mutex> hold(impl_->optionsLock);
    impl_->config.defaultNaming = std::move(rule);
}
void Host::failOptionText(bool fail, std::int64_t status) { impl_->optionTextFailure = fail ? status : 0; }
void Host::failNamedNumericOption(bool fail) { impl_->failNamedOption = fail; }

void Host::failAllocation(long nth, bool fromThenOn) { impl_->failures.failAt(nth, fromThenOn); }
void Host::clearAllocationFailures() { impl_->failures.clear(); }
std::vector<std::string> Host::guardViolations() const {
    std::vector<std::string> all = impl_->violations.all();
    std::lock_guard<std::mutex> hold(impl_->violationsSeenLock);
    impl_->violationsSeen = all.size();
    return all;
}

void Host::resetSession() { impl_->openSession(); }

lix::HostPool* Host::tablePool() { return impl_->tablePool.record(); }
lix::ScratchPool* Host::scratchPool() { return impl_->scratch.record(); }
std::size_t Host::scratchDepth() const { return impl_->scratch.arena().depth(); }
lix::HostPool* Host::newPool() {
    Impl& h = *impl_;
    std::lock_guard<std::mutex> hold(h.extraPoolsLock);
    h.extraPools.push_back(
        std::make_unique<GuardedPool>("pool " + std::to_string(h.extraPools.size() + 1), h.failures, h.violations));
    return h.extraPools.back()->record();
}

std::int64_t Host::blockSize(const void* block) const {
    Impl& h = *impl_;
    std::int64_t size = h.tablePool.blockSize(block);
    if (size < 0 && h.session) size = h.session->impl_->pool.blockSize(block);
    {
        std::lock_guard<std::mutex> hold(h.sessionsLock);
        for (const auto& s : h.sessions)
            if (size < 0) size = s->impl_->pool.blockSize(block);
    }
    std::lock_guard<std::mutex> hold(h.extraPoolsLock);
    for (const auto& pool : h.extraPools)
        if (size < 0) size = pool->blockSize(block);
    return size;
}

void Host::checkGuards() {
    Impl& h = *impl_;
    h.tablePool.checkGuards();
    if (h.session) h.session->impl_->pool.checkGuards();
    {
        std::lock_guard<std::mutex> hold(h.sessionsLock);
        for (const auto& s : h.sessions) s->impl_->pool.checkGuards();
    }
    std::lock_guard<std::mutex> hold(h.extraPoolsLock);
    for (const auto& pool : h.extraPools) pool->checkGuards();
}

void Host::useFunctionTable(void** table) {
    impl_->table = table;
    impl_->module = nullptr;
}

const std::uint8_t* Host::hostCallFlags() const { return impl_->flags.data(); }
Host::OptionFoundCounts Host::optionFoundCounts() const {
    return {impl_->outerBefore.load(), impl_->inner.load(), impl_->outerAfter.load()};
}
std::vector<std::int64_t> Host::reportedOptionStatuses() const {
    std::lock_guard<std::mutex> hold(impl_->statusesLock);
    return impl_->reportedStatuses;
}
int Host::reencodeCalls() const { return impl_->reencodeCalls; }

// ------------------------------------------------------------------ names

int Host::slotOf(std::string_view name) { return lix::SlotNumber(name); }

const char* Host::slotName(int slot) {
    const lix::SlotRow* row = lix::SlotRowOf(slot);
    return row != nullptr ? row->name : nullptr;
}

}  // namespace hostsim
