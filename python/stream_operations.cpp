/*
 * Resolves an operation name against a stream's method into its kind, an untyped function pointer
 * and the stream's state, then calls that pointer through the function type the kind picks.
 * "generator" maps to the stream's own generator entry as a double operation; other names go
 * through the method operation table.
 */
#include "python/stream_operations.h"

#include <cstddef>
#include <cstring>

#include "python/pybind.h"

namespace lixpy {
namespace {

// The operations are stored as data pointers of one size; each is called
// through its own function type.
template <typename To, typename From>
To operationAs(From fn) {
    To to;
    // A size mismatch fails to compile rather than copying part of a pointer.
    static_assert(sizeof to == sizeof fn);
    std::memcpy(&to, &fn, sizeof to);
    return to;
}

}  // namespace

std::uint64_t StreamOperation::integer() const {
    // Unsigned32 results are widened to 64 bits; any other non-double kind is called as a 64-bit
    // next.
    if (kind == hostsim::OperationKind::Unsigned32) return operationAs<lix::rng::Next32Op>(fn)(state);
    return operationAs<lix::rng::Next64Op>(fn)(state);
}

double StreamOperation::real() const { return operationAs<lix::rng::UniformOp>(fn)(state); }

StreamOperation findOperation(const lix::rng::RandomStream& s, const std::string& name) {
    if (name == "generator") return {hostsim::OperationKind::Double, s.generator, s.state};
    const hostsim::MethodOperation* op = hostsim::findMethodOperation(name);
    if (op == nullptr) throw pybind11::value_error("no operation " + name);
    // fn is null when the method leaves this slot empty; the caller checks.
    return {op->kind, hostsim::operationFunction(s.method->operations, *op), s.state};
}

std::vector<std::string> operationNames() {
    std::vector<std::string> names{"generator"};
    for (const hostsim::MethodOperation& op : hostsim::MethodOperations) names.emplace_back(op.name);
    return names;
}

}  // namespace lixpy
