// The operations of a random method by name, as lix rng and the Python
// package draw through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "rng/random_stream.h"

namespace hostsim {

enum class OperationKind { Unsigned32, Unsigned64, Double };

struct MethodOperation {
    const char* name;
    OperationKind kind;
    std::size_t offset;  // within MethodOperations
};

#define HOSTSIM_OPERATION(field, kind) \
    MethodOperation { #field, OperationKind::kind, offsetof(lix::rng::MethodOperations, field) }
inline constexpr MethodOperation MethodOperations[] = {
    HOSTSIM_OPERATION(next32, Unsigned32),
    HOSTSIM_OPERATION(next64, Unsigned64),
    HOSTSIM_OPERATION(uniform, Double),
    HOSTSIM_OPERATION(uniformNative, Double),
    HOSTSIM_OPERATION(uniformScaled, Double),
    HOSTSIM_OPERATION(uniform32Open, Double),
    HOSTSIM_OPERATION(uniform32OpenMid, Double),
    HOSTSIM_OPERATION(uniform32OpenClosed, Double),
    HOSTSIM_OPERATION(uniform32ClosedOpen, Double),
    HOSTSIM_OPERATION(uniform32Closed, Double),
    HOSTSIM_OPERATION(uniform53Open, Double),
    HOSTSIM_OPERATION(uniform53OpenOdd, Double),
    HOSTSIM_OPERATION(uniform53OpenClosed, Double),
    HOSTSIM_OPERATION(uniform53ClosedOpen, Double),
    HOSTSIM_OPERATION(uniform53Closed, Double),
    HOSTSIM_OPERATION(uniform64Open, Double),
    HOSTSIM_OPERATION(uniform64OpenOdd, Double),
    HOSTSIM_OPERATION(uniform64OpenClosed, Double),
    HOSTSIM_OPERATION(uniform64ClosedOpen, Double),
    HOSTSIM_OPERATION(uniform64Closed, Double),
    HOSTSIM_OPERATION(uniformFull, Double),
};
#undef HOSTSIM_OPERATION

// The operation called name, or null.
inline const MethodOperation* findMethodOperation(std::string_view name) {
    for (const MethodOperation& op : MethodOperations)
        if (name == op.name) return &op;
    return nullptr;
}

// The operation's function among a method's operations (null when the
// method has none), to be called through the type its kind names.
inline void* operationFunction(const lix::rng::MethodOperations& ops, const MethodOperation& op) {
    void* fn = nullptr;
    std::memcpy(&fn, reinterpret_cast<const std::uint8_t*>(&ops) + op.offset, sizeof fn);
    return fn;
}

}  // namespace hostsim
