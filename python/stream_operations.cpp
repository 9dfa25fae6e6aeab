#include "python/stream_operations.h"

#include <cstddef>
#include <cstring>

#include "python/pybind.h"

namespace lixpy {
namespace {

using lix::rng::MethodOperations;

struct Operation {
    const char* name;
    OpKind kind;
    std::size_t offset;  // within MethodOperations
};

#define LIX_OP(field, kind) \
    Operation { #field, OpKind::kind, offsetof(MethodOperations, field) }
constexpr Operation Operations[] = {
    LIX_OP(next32, Unsigned32),          LIX_OP(next64, Unsigned64),          LIX_OP(uniform, Double),
    LIX_OP(uniformNative, Double),       LIX_OP(uniformScaled, Double),       LIX_OP(uniform32Open, Double),
    LIX_OP(uniform32OpenMid, Double),    LIX_OP(uniform32OpenClosed, Double), LIX_OP(uniform32ClosedOpen, Double),
    LIX_OP(uniform32Closed, Double),     LIX_OP(uniform53Open, Double),       LIX_OP(uniform53OpenOdd, Double),
    LIX_OP(uniform53OpenClosed, Double), LIX_OP(uniform53ClosedOpen, Double), LIX_OP(uniform53Closed, Double),
    LIX_OP(uniform64Open, Double),       LIX_OP(uniform64OpenOdd, Double),    LIX_OP(uniform64OpenClosed, Double),
    LIX_OP(uniform64ClosedOpen, Double), LIX_OP(uniform64Closed, Double),     LIX_OP(uniformFull, Double),
};
#undef LIX_OP

// The operations are stored as data pointers of one size; each is called
// through its own function type.
template <typename To, typename From>
To operationAs(From fn) {
    To to;
    static_assert(sizeof to == sizeof fn);
    std::memcpy(&to, &fn, sizeof to);
    return to;
}

}  // namespace

std::uint64_t StreamOperation::integer() const {
    if (kind == OpKind::Unsigned32) return operationAs<lix::rng::Next32Op>(fn)(state);
    return operationAs<lix::rng::Next64Op>(fn)(state);
}

double StreamOperation::real() const { return operationAs<lix::rng::UniformOp>(fn)(state); }

StreamOperation findOperation(const lix::rng::RandomStream& s, const std::string& name) {
    StreamOperation found{OpKind::Double, nullptr, s.state};
    if (name == "generator") {
        found.fn = s.generator;
        return found;
    }
    for (const Operation& o : Operations) {
        if (name != o.name) continue;
        found.kind = o.kind;
        std::memcpy(&found.fn, reinterpret_cast<const std::uint8_t*>(&s.method->operations) + o.offset,
                    sizeof found.fn);
        return found;
    }
    throw pybind11::value_error("no operation " + name);
}

std::vector<std::string> operationNames() {
    std::vector<std::string> names{"generator"};
    for (const Operation& op : Operations) names.emplace_back(op.name);
    return names;
}

}  // namespace lixpy
