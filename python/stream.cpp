#include "python/stream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "host/host.h"
#include "python/gil.h"
#include "python/module_host.h"
#include "python/outcomes.h"

namespace lixpy {
namespace {

// Holds a threading.Lock, taken and given back with the GIL held. A taken
// lock is waited for with the GIL given up here, between attempts that do
// not wait: a blocking acquire would take the GIL back inside CPython, which
// ends a daemon thread at exit by unwinding it through this extension's
// frames without the GIL.
class HeldLock {
public:
    explicit HeldLock(const py::object& lock) : lock_(lock) {
        const py::object attempt = lock_.attr("acquire");
        for (int pause = 1; !attempt(false).cast<bool>(); pause = std::min(2 * pause, 1000)) {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            GilReleased unlocked;
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
        }
    }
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

// Draws of a run go in chunks, each a turn of the binding, so that other
// streams' draws (and a fork) need not wait for a long run.
constexpr std::size_t Chunk = 1 << 16;

}  // namespace

// A turn of the stream code's binding with this stream's host, and the host
// current on this thread.
class Stream::Entered {
public:
    explicit Entered(Stream& s) : turn_(s.shared_->binding(), s.shared_->host()) {
        if (!turn_.ok()) throw std::runtime_error("cannot bind the stream code: " + turn_.error());
        s.shared_->host().makeCurrent();
    }
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

private:
    hostsim::HostTurn turn_;
};

Stream::Stream(const std::string& method, std::uint64_t seed, std::uint64_t key, std::uint64_t stream,
               double seedValue, double keyValue, const py::dict& settings, std::optional<std::string> options)
    : methodName_(method), lock_(py::module_::import("threading").attr("Lock")()) {
    const std::vector<Setting> parsed = readSettings(settings);
    shared_ = shareHost(HostUse::Streams, hostsim::Encoding::Latin1, parsed, options);
    hostsim::CallResult made;
    {
        GilReleased unlocked;
        Entered in(*this);
        hostsim::Host& host = shared_->host();
        session_ = &host.openSession();
        // Under the fatal-error jump point: a fatal error fails the
        // constructor instead of ending the process.
        made = host.guarded([&] {
            s_ = lix::rng::AllocateRandomStream(session_->context(), seed, key);
            if (s_ == nullptr) return;
            s_->methodName = methodName_.c_str();
            s_->stream = stream;
            s_->seedValue = seedValue;
            s_->keyValue = keyValue;
            lix::rng::InitialiseStream(s_);
        });
        host.messages().clear();
    }
    messages_ = made.messages;
    if (made.fatal || s_ == nullptr) {
        GilReleased unlocked;
        endHost();
        throw std::runtime_error(made.fatal
                                     ? "fatal error " + std::to_string(made.fatalCode) + " making the stream"
                                     : "the host gave no memory for the stream");
    }
    const lix::rng::GeneratorMethod& m = *s_->method;
    const lix::rng::MethodOperations& ops = m.operations;
    // The method without state, the processor's own generator, asks the
    // host's processor query on every draw; its outputs are 32 or 64 bits
    // as asked (outputBits 0).
    bridge_ = {this,
               s_->state,
               ops.next32,
               ops.next64,
               ops.uniform53ClosedOpen,
               m.outputBits == 0 ? 64u : m.outputBits,
               (m.flags & lix::rng::MethodFlag::HasState) == 0};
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
    if (!shared_) return {};
    s_ = nullptr;
    std::vector<std::string> faults;
    if (session_ != nullptr) {
        Entered in(*this);
        shared_->host().closeSession(*session_);
        session_ = nullptr;
        faults = shared_->newFaults();
    }
    for (std::string& f : releaseHost(shared_)) faults.push_back(std::move(f));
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
    made();  // not finished while this waited for the lock
    GilReleased unlocked;
    for (std::uint64_t first = 0; first < n; first += Chunk) {
        Entered in(*this);
        const std::uint64_t last = std::min<std::uint64_t>(n, first + Chunk);
        for (std::uint64_t i = first; i < last; ++i) {
            if (d.kind == hostsim::OperationKind::Double)
                d.real();
            else
                d.integer();
        }
    }
}

py::bytes Stream::stateBytes() {
    HeldLock held(lock_);
    const lix::rng::RandomStream& s = made();
    return py::bytes(static_cast<const char*>(s.state), static_cast<py::ssize_t>(s.stateBytes));
}

void Stream::setStateBytes(const std::string& bytes) {
    HeldLock held(lock_);
    const lix::rng::RandomStream& s = made();
    if (bytes.size() != s.stateBytes)
        throw py::value_error(std::string(s.method->name) + " keeps " + std::to_string(s.stateBytes) +
                              " state bytes, not " + std::to_string(bytes.size()));
    std::memcpy(s.state, bytes.data(), bytes.size());
}

py::capsule Stream::capsule(py::object owner) {
    made();
    if (bridge_.next32 == nullptr || bridge_.next64 == nullptr)
        throw py::value_error(std::string(s_->method->name) + " gives no 32-bit and 64-bit outputs");
    PyObject* capsule = PyCapsule_New(static_cast<void*>(&bitgen_), "BitGenerator", [](PyObject* c) {
        Py_XDECREF(static_cast<PyObject*>(PyCapsule_GetContext(c)));
    });
    if (capsule == nullptr) throw py::error_already_set();
    auto out = py::reinterpret_steal<py::capsule>(capsule);
    if (PyCapsule_SetContext(capsule, owner.ptr()) != 0) throw py::error_already_set();
    owner.release();  // the capsule's reference now
    return out;
}

template <typename T, typename Next>
py::array Stream::fill(std::size_t n, const Next& next) {
    const auto most = static_cast<std::size_t>(std::numeric_limits<py::ssize_t>::max()) / sizeof(T);
    if (n > most)
        throw py::value_error("cannot draw " + std::to_string(n) + " values into one array (at most " +
                              std::to_string(most) + ")");
    py::array_t<T> out(static_cast<py::ssize_t>(n));
    T* p = out.mutable_data();
    HeldLock held(lock_);
    made();  // not finished while this waited for the lock
    GilReleased unlocked;
    for (std::size_t first = 0; first < n; first += Chunk) {
        Entered in(*this);
        const std::size_t last = std::min(n, first + Chunk);
        for (std::size_t i = first; i < last; ++i) p[i] = next();
    }
    return out;
}

StreamOperation Stream::operation(const std::string& op) const {
    const StreamOperation found = findOperation(made(), op);
    if (found.fn == nullptr) throw py::value_error(std::string(s_->method->name) + " has no operation " + op);
    return found;
}

// ------------------------------------------------------------ NumPy's draws
//
// next_uint64 and next_uint32 are the method's own next64 and next32 where
// its native outputs are that wide (a 64-bit method's next32 is the top half
// of one output); otherwise the top bits of as many native outputs as it
// takes, joined with the first highest (RANUNI's 31-bit outputs: two for 32
// bits, three for 64). next_double is the method's own 53-bit [0, 1)
// operation where it has one, else the top 53 bits of joined outputs times
// 2^-53; so every method gives uniform doubles of [0, 1) and uniform
// integers. A finished stream draws nothing (0).

namespace {

// The top `bits` (at most 64) bits of native outputs of `width` bits (at
// most 32) joined, the first highest.
template <typename Bridge>
std::uint64_t joinedOutputs(const Bridge& b, unsigned bits) {
    std::uint64_t v = 0;
    for (unsigned have = 0; have < bits;) {
        const unsigned take = std::min(b.width, bits - have);
        v = (v << take) | (std::uint64_t{b.next32(b.state)} >> (b.width - take));
        have += take;
    }
    return v;
}

}  // namespace

template <typename Draw>
auto Stream::Bridge::drawn(void* p, const Draw& draw) -> decltype(draw(std::declval<const Bridge&>())) {
    const Bridge& b = *static_cast<const Bridge*>(p);
    if (b.stream->s_ == nullptr) return 0;
    if (!b.usesHost) return draw(b);
    Entered in(*b.stream);
    return draw(b);
}

std::uint64_t Stream::Bridge::nextUint64(void* p) {
    return drawn(p, [](const Bridge& b) { return b.width == 64 ? b.next64(b.state) : joinedOutputs(b, 64); });
}

std::uint32_t Stream::Bridge::nextUint32(void* p) {
    return drawn(p, [](const Bridge& b) {
        return b.width >= 32 ? b.next32(b.state) : static_cast<std::uint32_t>(joinedOutputs(b, 32));
    });
}

double Stream::Bridge::nextDouble(void* p) {
    return drawn(p, [](const Bridge& b) {
        return b.uniform53 != nullptr ? b.uniform53(b.state)
                                      : static_cast<double>(joinedOutputs(b, 53)) * 0x1.0p-53;
    });
}

// Raw outputs are of the method's native width.
std::uint64_t Stream::Bridge::nextRaw(void* p) {
    return drawn(p, [](const Bridge& b) {
        return b.width == 64 ? b.next64(b.state) : std::uint64_t{b.next32(b.state)};
    });
}

}  // namespace lixpy
