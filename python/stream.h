// A random stream of the module for Python, and the same stream as NumPy's
// bit generator.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostsim/substitute_host.h"
#include "python/host_registry.h"
#include "python/pybind.h"
#include "python/stream_operations.h"
#include "rng/random_stream.h"

namespace lixpy {

// NumPy's bit generator interface (numpy/random/bitgen.h).
struct BitGen {
    void* state;
    std::uint64_t (*next_uint64)(void*);
    std::uint32_t (*next_uint32)(void*);
    double (*next_double)(void*);
    std::uint64_t (*next_raw)(void*);
};
static_assert(sizeof(BitGen) == 40 && offsetof(BitGen, next_raw) == 32);

// The stream is made once, as lix rng makes it, by the module's stream code
// in this process against a session of its own on the substitute host of
// its settings and options (streams of one configuration share a host).
// Draws reach that host where the method asks it (the hardware method asks
// the processor query on every draw): such draws take a turn of the stream
// code's binding, which hands the module's stream code that host. Every
// draw holds `lock`, a threading.Lock: the bit generator hands NumPy the
// same lock, so draws through NumPy and through the stream never overlap.
class Stream {
public:
    Stream(const std::string& method, std::uint64_t seed, std::uint64_t key, std::uint64_t stream,
           double seedValue, double keyValue, const py::dict& settings, std::optional<std::string> options);
    ~Stream();

    std::string method() const { return made().method->name; }
    std::uint32_t status() const { return made().status; }
    std::uint64_t seed() const { return made().seed; }
    std::uint64_t key() const { return made().key; }
    std::uint64_t stream() const { return made().stream; }
    // Bits of one native output: 31, 32 or 64.
    unsigned outputBits() const { return made().method->outputBits == 0 ? 64u : made().method->outputBits; }
    py::list messages() const;
    const py::object& lock() const { return lock_; }

    // n draws of an operation ("generator" for the stream's generator entry).
    py::array draw(const std::string& op, std::size_t n);
    void skip(const std::string& op, std::uint64_t n);

    // The method state area as it stands (its words, position included),
    // and the same bytes written back: a stream made with the same method,
    // seed, key, stream number and settings then draws on as this one.
    py::bytes stateBytes();
    void setStateBytes(const std::string& bytes);

    // NumPy's "BitGenerator" capsule. It holds a reference to `owner` (the
    // object whose life ends the stream), so that the stream lives as long
    // as NumPy may draw through the capsule's copy.
    py::capsule capsule(py::object owner);

    // Ends the host, releasing the stream, once a draw in progress is done;
    // returns the problems the host found in its memory. Later draws raise
    // ValueError; the capsule must no longer be in NumPy's hands.
    std::vector<std::string> finish();

private:
    class Entered;

    // What NumPy calls: each of its draws made from the method's native
    // outputs (see stream.cpp).
    struct Bridge {
        Stream* stream;
        void* state;
        lix::rng::Next32Op next32;
        lix::rng::Next64Op next64;
        lix::rng::UniformOp uniform53;  // [0, 1) from the top 53 bits of next64, where the method has it
        unsigned width;                 // of a native output: 31, 32 or 64
        bool usesHost;
        static std::uint64_t nextUint64(void* b);
        static std::uint32_t nextUint32(void* b);
        static double nextDouble(void* b);
        static std::uint64_t nextRaw(void* b);
        // draw(bridge), with the stream's host entered where the method uses it.
        template <typename Draw>
        static auto drawn(void* b, const Draw& draw) -> decltype(draw(std::declval<const Bridge&>()));
    };

    template <typename T, typename Next>
    py::array fill(std::size_t n, const Next& next);

    // finish() without the lock.
    std::vector<std::string> endHost();

    // The stream; ValueError once finished.
    const lix::rng::RandomStream& made() const;
    StreamOperation operation(const std::string& op) const;

    std::string methodName_;  // the stream reads the requested name through this
    std::shared_ptr<SharedHost> shared_;
    hostsim::Session* session_ = nullptr;
    lix::rng::RandomStream* s_ = nullptr;
    std::vector<hostsim::IssuedMessage> messages_;
    Bridge bridge_{};
    BitGen bitgen_{};
    py::object lock_;
};

}  // namespace lixpy
