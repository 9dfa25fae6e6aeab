#include "python/stream.h"

#include <mutex>
#include <stdexcept>

#include "host/host.h"
#include "python/module_host.h"
#include "python/outcomes.h"

namespace lixpy {
namespace {

// Holds a threading.Lock (taken and given back with the GIL held; taking it
// lets other threads run while it waits).
class HeldLock {
public:
    explicit HeldLock(const py::object& lock) : lock_(lock) { lock_.attr("acquire")(); }
    ~HeldLock() {
        PyObject* r = PyObject_CallMethod(lock_.ptr(), "release", nullptr);
        if (r != nullptr)
            Py_DECREF(r);
        else
            PyErr_Clear();  // a lock this object took always gives back
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    const py::object& lock_;
};

}  // namespace

Stream::Stream(const std::string& method, std::uint64_t seed, std::uint64_t key, std::uint64_t stream,
               double seedValue, double keyValue, const py::dict& settings, std::optional<std::string> options)
    : methodName_(method), lock_(py::module_::import("threading").attr("Lock")()) {
    const std::vector<Setting> parsed = readSettings(settings);
    std::lock_guard<std::mutex> hold(moduleState().lock);
    host_ = makeHost(hostsim::Encoding::Latin1, parsed, options);
    lix::host::hostPointers() = {host_->vector(), host_->services().record()};
    // Under the fatal-error jump point: a fatal error fails the constructor
    // instead of ending the process.
    const hostsim::CallResult made = host_->guarded([&] {
        s_ = lix::rng::AllocateRandomStream(host_->session().context(), seed, key);
        if (s_ == nullptr) return;
        s_->methodName = methodName_.c_str();
        s_->stream = stream;
        s_->seedValue = seedValue;
        s_->keyValue = keyValue;
        lix::rng::InitialiseStream(s_);
    });
    messages_ = host_->messages().all();
    host_->messages().clear();
    lix::host::hostPointers() = {nullptr, nullptr};
    if (made.fatal || s_ == nullptr) {
        host_->finish();
        throw std::runtime_error(made.fatal
                                     ? "fatal error " + std::to_string(made.fatalCode) + " making the stream"
                                     : "the host gave no memory for the stream");
    }
    const lix::rng::MethodOperations& ops = s_->method->operations;
    bridge_ = {s_->state, ops.next32, ops.next64, ops.uniform53ClosedOpen,
               s_->method->outputBits > 32 || s_->method->outputBits == 0};
    bitgen_ = {&bridge_, &Bridge::nextUint64, &Bridge::nextUint32, &Bridge::nextDouble, &Bridge::nextRaw};
}

// A stream its owner did not finish: what the host finds now has nowhere to
// go. Nothing else refers to the stream, so nothing draws.
Stream::~Stream() { endHost(); }

std::vector<std::string> Stream::finish() {
    HeldLock held(lock_);  // a draw in progress ends first
    return endHost();
}

std::vector<std::string> Stream::endHost() {
    if (!host_) return {};
    s_ = nullptr;
    std::vector<std::string> faults = host_->finish();
    host_.reset();
    return faults;
}

const lix::rng::RandomStream& Stream::made() const {
    if (s_ == nullptr) throw py::value_error("the stream is finished");
    return *s_;
}

py::list Stream::messages() const { return messageList(messages_, hostsim::Encoding::Latin1); }

py::array Stream::draw(const std::string& op, std::size_t n) {
    const StreamOperation d = operation(op);
    if (d.kind == hostsim::OperationKind::Double) return fill<double>(n, [&d] { return d.real(); });
    if (d.kind == hostsim::OperationKind::Unsigned32)
        return fill<std::uint32_t>(n, [&d] { return static_cast<std::uint32_t>(d.integer()); });
    return fill<std::uint64_t>(n, [&d] { return d.integer(); });
}

void Stream::skip(const std::string& op, std::uint64_t n) {
    const StreamOperation d = operation(op);
    HeldLock held(lock_);
    py::gil_scoped_release unlocked;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (d.kind == hostsim::OperationKind::Double)
            d.real();
        else
            d.integer();
    }
}

py::capsule Stream::capsule() {
    made();
    if (bridge_.next32 == nullptr || bridge_.next64 == nullptr)
        throw py::value_error(std::string(s_->method->name) + " gives no 32-bit and 64-bit outputs");
    return py::capsule(static_cast<void*>(&bitgen_), "BitGenerator");
}

template <typename T, typename Next>
py::array Stream::fill(std::size_t n, const Next& next) {
    py::array_t<T> out(static_cast<py::ssize_t>(n));
    T* p = out.mutable_data();
    {
        HeldLock held(lock_);
        py::gil_scoped_release unlocked;
        for (std::size_t i = 0; i < n; ++i) p[i] = next();
    }
    return out;
}

StreamOperation Stream::operation(const std::string& op) const {
    const StreamOperation found = findOperation(made(), op);
    if (found.fn == nullptr) throw py::value_error(std::string(s_->method->name) + " has no operation " + op);
    return found;
}

std::uint64_t Stream::Bridge::nextUint64(void* b) {
    auto* self = static_cast<Bridge*>(b);
    return self->next64(self->state);
}

std::uint32_t Stream::Bridge::nextUint32(void* b) {
    auto* self = static_cast<Bridge*>(b);
    return self->next32(self->state);
}

// The 53-bit operation of [0, 1) where the method has one; otherwise the top
// 53 bits of next64, as NumPy's own generators make their doubles.
double Stream::Bridge::nextDouble(void* b) {
    auto* self = static_cast<Bridge*>(b);
    if (self->uniform != nullptr) return self->uniform(self->state);
    return static_cast<double>(self->next64(self->state) >> 11) * 0x1.0p-53;
}

// Raw outputs are of the method's native width.
std::uint64_t Stream::Bridge::nextRaw(void* b) {
    auto* self = static_cast<Bridge*>(b);
    return self->wide ? self->next64(self->state) : self->next32(self->state);
}

}  // namespace lixpy
