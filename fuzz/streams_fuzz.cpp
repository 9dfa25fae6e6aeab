// Random streams with any method name (the nineteen, their aliases, and any
// bytes), seed, key, stream number, seed and key values and host settings,
// then any sequence of the method's operations: draws, reseeding, keys,
// stream numbers, positions, loads of state bytes and dumps. No operation may
// hang (the fuzzer's timeout) or write outside the stream's record and the
// host blocks; the substitute host checks its guards after each step.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "host/host.h"
#include "rng/random_stream.h"

namespace {

using lix::rng::MethodOperations;

template <typename Op>
Op operationAt(const MethodOperations& ops, int slot) {
    Op op;
    std::memcpy(&op, reinterpret_cast<const std::uint8_t*>(&ops) + lix::rng::operationSlotOffset(slot), sizeof op);
    return op;
}

const char* const Names[] = {
    "MT32", "MT64", "MTHYBRID", "MT1998", "MT2002", "MT", "FRY2X32", "FRY2X64", "FRY4X64", "TF", "TF2", "TF4",
    "THREEFRY", "PCG", "PCG32I", "PCG64I", "XOR64", "XOR128", "XOR1024", "XOR4096", "XORGENS", "SUBKEY32",
    "SUBKEY64", "MH3", "RANUNI", "RDRAND", "HARD", "HARDWARE", "TRNG", " pcg32i ", "mt64", "",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hostsim::Host& host = fuzz::hostFor(hostsim::Encoding::Latin1);
    host.setClock([tick = 0.0]() mutable { return tick += 0.001; });
    host.setHardwareRandom(in.ConsumeBool());
    host.removeSetting("OSENV.KRO_RNG_METHOD");
    host.removeSetting("OSENV.KRO_RNG_SEVERITY");
    host.removeSetting("OSENV.KRO_RNG_MESSAGES");
    if (in.ConsumeBool())
        host.setText("OSENV.KRO_RNG_METHOD", in.ConsumeBool() ? std::string(Names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Names) - 1)])
                                                              : in.ConsumeRandomLengthString(24));
    if (in.ConsumeBool()) host.setInteger("OSENV.KRO_RNG_SEVERITY", in.ConsumeIntegralInRange<int>(-2, 6));
    if (in.ConsumeBool()) host.setText("OSENV.KRO_RNG_MESSAGES", in.ConsumeRandomLengthString(12));

    const std::string name = in.ConsumeBool() ? std::string(Names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Names) - 1)])
                                              : in.ConsumeRandomLengthString(20);
    lix::rng::RandomStream* s = lix::rng::AllocateRandomStream(host.session().context(), in.ConsumeIntegral<std::uint64_t>(),
                                                               in.ConsumeIntegral<std::uint64_t>());
    if (s == nullptr) fuzz::fail("no stream");
    if (in.ConsumeIntegralInRange<int>(0, 7) != 0) s->methodName = name.c_str();
    s->stream = in.ConsumeBool() ? in.ConsumeIntegral<std::uint64_t>() : in.ConsumeIntegralInRange<std::uint64_t>(0, 3);
    s->seedValue = fuzz::edgeNumber(in);
    s->keyValue = fuzz::edgeNumber(in);
    lix::rng::InitialiseStream(s);
    fuzz::expectClean(host, "stream initialisation");

    const MethodOperations& ops = s->method->operations;
    void* state = s->state;
    for (int steps = in.ConsumeIntegralInRange<int>(0, 40); steps > 0 && in.remaining_bytes() > 0; --steps) {
        const int slot = in.ConsumeIntegralInRange<int>(1, lix::rng::MethodOperationSlots);
        const std::uint64_t value = in.ConsumeIntegral<std::uint64_t>();
        switch (slot) {
            case 1: if (auto op = operationAt<lix::rng::StateSizeOp>(ops, slot)) op(); break;
            case 2: case 3: {
                // Dumps read words the caller hands over: a copy of the state.
                if (auto op = operationAt<lix::rng::DumpOp>(ops, slot)) {
                    const std::int64_t bytes = static_cast<std::int64_t>(s->stateBytes < 512 ? s->stateBytes : 512);
                    std::vector<std::uint64_t> words(static_cast<std::size_t>(bytes / 8 + 1));
                    std::memcpy(words.data(), state, static_cast<std::size_t>(bytes));
                    op(words.data(), slot == 2 ? bytes / 4 : bytes / 8);
                }
                break;
            }
            case 4: if (auto op = operationAt<lix::rng::LoadStateOp>(ops, slot)) {
                const std::string bytes = in.ConsumeRandomLengthString(6000);
                op(state, bytes.data(), static_cast<std::int64_t>(bytes.size()), in.ConsumeIntegralInRange<int>(-1, 3));
            } break;
            case 5: case 8: case 11: if (auto op = operationAt<lix::rng::Seed32Op>(ops, slot)) op(state, static_cast<std::uint32_t>(value)); break;
            case 6: case 9: case 12: if (auto op = operationAt<lix::rng::Seed64Op>(ops, slot)) op(state, value); break;
            case 7: case 10: if (auto op = operationAt<lix::rng::SeedDoubleOp>(ops, slot)) op(state, fuzz::edgeNumber(in)); break;
            case 13: if (auto op = operationAt<lix::rng::Position32Op>(ops, slot)) op(state, static_cast<std::uint32_t>(value)); break;
            case 14: if (auto op = operationAt<lix::rng::Position64Op>(ops, slot)) op(state, value); break;
            case 15: if (auto op = operationAt<lix::rng::Next32Op>(ops, slot)) for (int k = 0; k < 700; ++k) op(state); break;
            case 16: if (auto op = operationAt<lix::rng::Next64Op>(ops, slot)) for (int k = 0; k < 700; ++k) op(state); break;
            case 20: break;  // reserved
            default: if (auto op = operationAt<lix::rng::UniformOp>(ops, slot)) for (int k = 0; k < 50; ++k) op(state); break;
        }
        fuzz::expectClean(host, "stream operation");
    }
    return 0;
}
