// lix rng: a fresh random stream with the method, seed, key and stream number
// given, initialised once, then draws through the generator entry or any
// method operation. The stream is made by the module's own code, run in this
// process against the substitute host, as a host's random functions make one.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "hostsim/method_operations.h"
#include "method_list.h"
#include "numbers.h"
#include "rng/random_stream.h"
#include "suggest.h"

namespace lixtool {
namespace {

using lix::rng::GeneratorMethod;
using lix::rng::RandomStream;
namespace StreamStatus = lix::rng::StreamStatus;
using Kind = hostsim::OperationKind;

std::vector<std::string> operationNames() {
    std::vector<std::string> names{"generator"};
    for (const hostsim::MethodOperation& op : hostsim::MethodOperations) names.emplace_back(op.name);
    return names;
}

// One draw, as the chosen operation gives it.
struct Drawer {
    Kind kind;
    void* fn;
    void* state;

    std::uint64_t integer() const {
        if (kind == Kind::Unsigned32) return reinterpret_cast<lix::rng::Next32Op>(fn)(state);
        return reinterpret_cast<lix::rng::Next64Op>(fn)(state);
    }
    double real() const { return reinterpret_cast<lix::rng::UniformOp>(fn)(state); }
    std::string next() const { return kind == Kind::Double ? formatDouble(real()) : formatUnsigned(integer()); }
};

bool chooseOperation(const RngRequest& r, const RandomStream* s, Drawer& d, std::string& error) {
    d.state = s->state;
    if (r.op == "generator") {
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
        const hostsim::MethodOperation* found = hostsim::findMethodOperation(r.op);
        if (found == nullptr) return false;  // refused by the option's check
        d.kind = found->kind;
        d.fn = hostsim::operationFunction(s->method->operations, *found);
    }
    if (d.fn == nullptr) {
        error = std::string(s->method->name) + " has no operation " + r.op;
        return false;
    }
    return true;
}

// Native outputs, little-endian, until the count is reached or the output
// fails. The method record has no operation that fills an array, so a block
// of words is drawn through the operation in a tight loop and written with
// one fwrite: per-word byte shuffling and small writes would cost more than
// the draws themselves.
template <typename Word, typename Op>
void writeRawWords(Op op, void* state, const RngRequest& r) {
    constexpr std::size_t BlockWords = (std::size_t{1} << 20) / sizeof(Word);  // 1 MiB
    std::vector<Word> block(BlockWords);
    std::uint64_t left = r.count.value_or(0);
    for (;;) {
        std::size_t n = BlockWords;
        if (r.count && left < n) n = static_cast<std::size_t>(left);
        if (n == 0) return;
        Word* words = block.data();
        for (std::size_t i = 0; i < n; ++i) words[i] = static_cast<Word>(op(state));
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = 0; i < n; ++i) {
                Word w = words[i], swapped = 0;
                for (std::size_t b = 0; b < sizeof(Word); ++b, w >>= 8) swapped = (swapped << 8) | (w & 0xFF);
                words[i] = swapped;
            }
        }
        if (!writeOut(std::string_view(reinterpret_cast<const char*>(words), n * sizeof(Word)))) return;
        if (r.count) left -= n;
    }
}

void writeRaw(const Drawer& d, const RngRequest& r) {
    if (d.kind == Kind::Unsigned32) {
        writeRawWords<std::uint32_t>(reinterpret_cast<lix::rng::Next32Op>(d.fn), d.state, r);
    } else {
        writeRawWords<std::uint64_t>(reinterpret_cast<lix::rng::Next64Op>(d.fn), d.state, r);
    }
}

// The stream's messages that passed its filter, on standard error.
void printMessages(hostsim::Host& host) {
    for (const hostsim::IssuedMessage& m : host.messages().all()) {
        const std::string line = "message " + formatHex32(static_cast<std::uint32_t>(m.number)) + " (severity " +
                                 formatSigned(m.severity) + "): " + m.text + "\n";
        std::fputs(line.c_str(), stderr);
    }
}

std::vector<std::string> namesOf(const std::vector<std::string_view>& names) {
    return std::vector<std::string>(names.begin(), names.end());
}

// Says on standard error what a stream status means for the draws.
void explainStatus(const RngRequest& r, const RandomStream* s) {
    const std::string status = "(stream status " + formatHex32(s->status) + ")";
    const std::string used = s->method->name;
    switch (s->status) {
        case 0: return;
        case StreamStatus::MethodUnknown:
            warn("no method " + r.method + "; drawing from " + used + " instead " + status +
                 didYouMean(r.method, namesOf(methodNames())));
            return;
        case StreamStatus::HardwareMissing:
            warn(r.method +
                 " needs the processor's random-number instruction, which this one lacks; drawing from " + used +
                 " instead " + status);
            return;
        case StreamStatus::SeedNotTaken:
            warn(used + " takes no seed; the seed given is ignored " + status);
            return;
        case StreamStatus::KeyNotTaken: warn(used + " takes no key; the key given is ignored " + status); return;
        case StreamStatus::KeyInvalid:
            warn("the key or stream number is out of " + used + "'s range (see the message above) " + status);
            return;
        default: warn("drawing from " + used + " " + status); return;
    }
}

bool takesSeed(const GeneratorMethod* m) {
    return (m->flags & (lix::rng::MethodFlag::Seed32 | lix::rng::MethodFlag::Seed64)) != 0;
}

}  // namespace

void addRngOptions(CLI::App& rng, RngRequest& r) {
    // Integers up to 2^64 - 1, decimal or 0x hexadecimal; no negative ones.
    auto integer = [&rng](const std::string& name, auto& target, const std::string& help) {
        auto take = [name, &target](const std::string& v) {
            const std::optional<std::uint64_t> n = parseUnsigned(v);
            if (!n) badValue(name, "takes an integer from 0 to 18446744073709551615 (or 0x...), not " + v);
            target = *n;
        };
        rng.add_option_function<std::string>(name, take, help)->type_name("N");
    };
    auto number = [&rng](const std::string& name, double& target, const std::string& help) {
        auto take = [name, &target](const std::string& v) {
            const std::optional<double> x = parseDouble(v);
            if (!x) badValue(name, "takes a number, not " + v);
            target = *x;
        };
        rng.add_option_function<std::string>(name, take, help)->type_name("X");
    };
    auto operation = [&r](const std::string& v) {
        const std::vector<std::string> names = operationNames();
        if (std::find(names.begin(), names.end(), v) == names.end())
            badValue("--op", "no operation " + v + didYouMean(v, names));
        r.op = v;
    };
    rng.add_option("METHOD", r.method, "a method name or alias (lix rng --list shows them)");
    rng.add_flag("--list", r.list, "list the methods with their aliases, widths and descriptions");
    integer("--seed", r.seed, "the seed; 0 or none draws one (shown on standard error)");
    integer("--key", r.key, "the key, for methods that take one");
    integer("--stream", r.stream, "the stream number");
    number("--seed-value", r.seedValue, "the seed as a host number, in place of --seed");
    number("--key-value", r.keyValue, "the key as a host number, checked against the method's range");
    rng.add_option_function<std::string>(
           "--op", operation, "generator (the default), next32, next64, uniform53Open, uniformFull, ...")
        ->type_name("OP");
    integer("--skip", r.skip, "draws thrown away first");
    integer("--count", r.count, "draws printed (default 1; with --raw, endless)");
    rng.add_flag("--raw", r.raw, "native outputs as little-endian binary, for test batteries");
}

int runRng(const Options& options, const RngRequest& request) {
    if (request.list) {
        InProcessHost in(options);
        writeOut(methodTable(describeMethods()));
        return finishOut(ExitOk);
    }
    if (request.method.empty()) {
        complain("rng needs a METHOD (lix rng --list shows them)");
        return ExitUsage;
    }
    if (request.raw && request.op != "generator" && request.op != "next32" && request.op != "next64") {
        complain("--raw writes integer outputs: use --op next32 or --op next64");
        return ExitUsage;
    }

    InProcessHost in(options);
    hostsim::Host& host = in.host();
    RandomStream* s = lix::rng::AllocateRandomStream(host.session().context(), request.seed, request.key);
    if (s == nullptr) {
        complain("the host gave no memory for the stream");
        return ExitFailure;
    }
    s->methodName = request.method.c_str();
    s->stream = request.stream;
    s->seedValue = request.seedValue;
    s->keyValue = request.keyValue;
    lix::rng::InitialiseStream(s);
    printMessages(host);
    explainStatus(request, s);
    // A drawn seed is shown so that the run can be repeated.
    if (takesSeed(s->method) && request.seed == 0 && request.seedValue == 0)
        complain("drew the seed " + formatUnsigned(s->seed) + " (repeat with --seed " + formatUnsigned(s->seed) +
                 ")");

    Drawer drawer{};
    std::string error;
    if (!chooseOperation(request, s, drawer, error)) {
        complain(error);
        return ExitUsage;
    }
    for (std::uint64_t i = 0; i < request.skip; ++i) {
        if (drawer.kind == Kind::Double)
            drawer.real();
        else
            drawer.integer();
    }
    if (request.raw) {
        binaryOut();
        writeRaw(drawer, request);
    } else {
        const std::uint64_t count = request.count.value_or(1);
        for (std::uint64_t i = 0; i < count && writeOut(drawer.next() + "\n"); ++i) {}
    }
    return finishOut(s->status == 0 ? ExitOk : ExitFailure);
}

}  // namespace lixtool
