// lix rng: a fresh random stream with the method, seed, key and stream number
// given, initialised once, then draws through the generator entry or any
// method operation. The stream is made by the module's own code, run in this
// process against the substitute host, as a host's random functions make one.
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "host/host.h"
#include "rng/random_stream.h"

namespace lixtool {
namespace {

using lix::rng::GeneratorMethod;
using lix::rng::MethodOperations;
using lix::rng::RandomStream;

struct RngRequest {
    std::string method;
    std::uint64_t seed = 0;
    std::uint64_t key = 0;
    std::uint64_t stream = 0;
    double seedValue = 0;
    double keyValue = 0;
    std::string op;           // empty: the stream's generator entry
    std::uint64_t skip = 0;
    std::uint64_t count = 0;
    bool counted = false;     // --count given
    bool raw = false;
};

bool parseUnsigned(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    if (text[0] == '-') {
        const long long v = std::strtoll(text.c_str(), &end, 0);
        value = static_cast<std::uint64_t>(v);
    } else {
        value = std::strtoull(text.c_str(), &end, 0);
    }
    return errno == 0 && end == text.c_str() + text.size();
}

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Takes the rng options out of argv; what is left goes to the common parser.
bool parseRng(int argc, char** argv, RngRequest& r, std::vector<char*>& rest, std::string& error) {
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        auto integer = [&](std::uint64_t& out) {
            if (!next(v)) return false;
            if (!parseUnsigned(v, out)) {
                error = std::string(arg) + " takes an integer up to 2^64 - 1: " + v;
                return false;
            }
            return true;
        };
        auto number = [&](double& out) {
            if (!next(v)) return false;
            if (!parseNumber(v, out)) {
                error = std::string(arg) + " takes a number: " + v;
                return false;
            }
            return true;
        };
        bool ok = true;
        if (arg == "--seed") {
            ok = integer(r.seed);
        } else if (arg == "--key") {
            ok = integer(r.key);
        } else if (arg == "--stream") {
            ok = integer(r.stream);
        } else if (arg == "--seed-value") {
            ok = number(r.seedValue);
        } else if (arg == "--key-value") {
            ok = number(r.keyValue);
        } else if (arg == "--op") {
            ok = next(r.op);
        } else if (arg == "--skip") {
            ok = integer(r.skip);
        } else if (arg == "--count") {
            ok = integer(r.count);
            r.counted = true;
        } else if (arg == "--raw") {
            r.raw = true;
        } else if (r.method.empty() && !arg.empty() && arg[0] != '-') {
            r.method = arg;
        } else {
            rest.push_back(argv[i]);
            // Options of the common parser that take a value keep it.
            if (arg == "--set" || arg == "--set-int" || arg == "--set-double" || arg == "--set-text" ||
                arg == "--options" || arg == "--encoding" || arg == "--site-kind" ||
                arg == "--result-length" || arg == "--form" || arg == "-f") {
                if (i + 1 < argc) rest.push_back(argv[++i]);
            }
        }
        if (!ok) return false;
    }
    if (r.method.empty()) {
        error = "rng needs a METHOD";
        return false;
    }
    return true;
}

enum class Kind { Unsigned32, Unsigned64, Double };

struct Operation {
    const char* name;
    Kind kind;
    std::size_t offset;  // within MethodOperations
};

#define LIX_OP(field, kind) Operation{#field, Kind::kind, offsetof(MethodOperations, field)}
constexpr Operation Operations[] = {
    LIX_OP(next32, Unsigned32),          LIX_OP(next64, Unsigned64),
    LIX_OP(uniform, Double),             LIX_OP(uniformNative, Double),
    LIX_OP(uniformScaled, Double),       LIX_OP(uniform32Open, Double),
    LIX_OP(uniform32OpenMid, Double),    LIX_OP(uniform32OpenClosed, Double),
    LIX_OP(uniform32ClosedOpen, Double), LIX_OP(uniform32Closed, Double),
    LIX_OP(uniform53Open, Double),       LIX_OP(uniform53OpenOdd, Double),
    LIX_OP(uniform53OpenClosed, Double), LIX_OP(uniform53ClosedOpen, Double),
    LIX_OP(uniform53Closed, Double),     LIX_OP(uniform64Open, Double),
    LIX_OP(uniform64OpenOdd, Double),    LIX_OP(uniform64OpenClosed, Double),
    LIX_OP(uniform64ClosedOpen, Double), LIX_OP(uniform64Closed, Double),
    LIX_OP(uniformFull, Double),
};
#undef LIX_OP

// One draw, as the chosen operation gives it.
struct Drawer {
    Kind kind;
    void* fn;
    void* state;

    std::uint64_t integer() const {
        if (kind == Kind::Unsigned32)
            return reinterpret_cast<lix::rng::Next32Op>(fn)(state);
        return reinterpret_cast<lix::rng::Next64Op>(fn)(state);
    }
    double real() const { return reinterpret_cast<lix::rng::UniformOp>(fn)(state); }
};

bool chooseOperation(const RngRequest& r, const RandomStream* s, Drawer& d, std::string& error) {
    d.state = s->state;
    if (r.op.empty() || r.op == "generator") {
        if (r.raw) {
            // Raw output is the method's native words.
            const bool wide = s->method->outputBits > 32 || s->method->outputBits == 0;
            d.kind = wide ? Kind::Unsigned64 : Kind::Unsigned32;
            d.fn = wide ? reinterpret_cast<void*>(s->method->operations.next64)
                        : reinterpret_cast<void*>(s->method->operations.next32);
        } else {
            d.kind = Kind::Double;
            d.fn = s->generator;
        }
    } else {
        const Operation* found = nullptr;
        for (const Operation& op : Operations)
            if (r.op == op.name) found = &op;
        if (found == nullptr) {
            error = "unknown operation " + r.op;
            return false;
        }
        d.kind = found->kind;
        std::memcpy(&d.fn, reinterpret_cast<const std::uint8_t*>(&s->method->operations) + found->offset,
                    sizeof d.fn);
    }
    if (d.fn == nullptr) {
        error = std::string(s->method->name) + " has no operation " + (r.op.empty() ? "generator" : r.op);
        return false;
    }
    if (r.raw && d.kind == Kind::Double) {
        error = "--raw writes integer outputs: use --op next32 or --op next64";
        return false;
    }
    return true;
}

void writeRaw(const Drawer& d, const RngRequest& r) {
    const std::size_t width = d.kind == Kind::Unsigned32 ? 4 : 8;
    unsigned char buffer[8192];
    std::uint64_t left = r.count;
    for (;;) {
        std::size_t used = 0;
        while (used + width <= sizeof buffer && (!r.counted || left > 0)) {
            const std::uint64_t v = d.integer();
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(buffer + used, &v, width);
            } else {
                for (std::size_t b = 0; b < width; ++b)
                    buffer[used + b] = static_cast<unsigned char>(v >> (8 * b));
            }
            used += width;
            if (r.counted) --left;
        }
        if (used == 0 || std::fwrite(buffer, 1, used, stdout) != used) return;
        if (r.counted && left == 0) return;
    }
}

void printMessages(hostsim::Host& host) {
    for (const hostsim::IssuedMessage& m : host.messages().all())
        std::fprintf(stderr, "message 0x%08llx (severity %lld): %s\n",
                     static_cast<unsigned long long>(m.number) & 0xFFFFFFFFull,
                     static_cast<long long>(m.severity), m.text.c_str());
}

}  // namespace

int runRng(int argc, char** argv) {
    RngRequest request;
    std::vector<char*> rest{argv[0], argv[1]};
    std::string error;
    if (!parseRng(argc, argv, request, rest, error)) {
        std::fprintf(stderr, "lix: %s\n", error.c_str());
        return ExitBadInput;
    }
    Options options;
    if (!parseOptions(static_cast<int>(rest.size()), rest.data(), 2, options, error)) {
        std::fprintf(stderr, "lix: %s\n", error.c_str());
        return ExitBadInput;
    }
    if (!options.positional.empty()) {
        std::fprintf(stderr, "lix: unexpected argument %s\n", options.positional.front().c_str());
        return ExitBadInput;
    }
    std::unique_ptr<hostsim::Host> host = makeHost(options, error);
    if (!host) {
        std::fprintf(stderr, "lix: %s\n", error.c_str());
        return ExitFailure;
    }
    lix::host::hostPointers() = {host->vector(), host->services().record()};
    host->makeCurrent();

    RandomStream* s =
        lix::rng::AllocateRandomStream(host->session().context(), request.seed, request.key);
    if (s == nullptr) {
        std::fprintf(stderr, "lix: the host gave no memory for the stream\n");
        return ExitFailure;
    }
    s->methodName = request.method.c_str();
    s->stream = request.stream;
    s->seedValue = request.seedValue;
    s->keyValue = request.keyValue;
    const std::uint32_t status = lix::rng::InitialiseStream(s);
    printMessages(*host);
    if (status != 0) std::fprintf(stderr, "stream status 0x%08x\n", status);

    Drawer drawer{};
    if (!chooseOperation(request, s, drawer, error)) {
        std::fprintf(stderr, "lix: %s\n", error.c_str());
        return ExitBadInput;
    }
    for (std::uint64_t i = 0; i < request.skip; ++i) {
        if (drawer.kind == Kind::Double)
            drawer.real();
        else
            drawer.integer();
    }
    if (request.raw) {
        writeRaw(drawer, request);
    } else {
        const std::uint64_t count = request.counted ? request.count : 1;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (drawer.kind == Kind::Double)
                std::printf("%.17g\n", drawer.real());
            else
                std::printf("%llu\n", static_cast<unsigned long long>(drawer.integer()));
        }
    }
    std::fflush(stdout);
    lix::host::hostPointers() = {nullptr, nullptr};
    return 0;
}

}  // namespace lixtool
