// The operations of a random method, found by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/method_operations.h"
#include "rng/random_stream.h"

namespace lixpy {

// One operation of a stream's method, bound to the stream's state.
struct StreamOperation {
    hostsim::OperationKind kind;
    void* fn;
    void* state;
    std::uint64_t integer() const;
    double real() const;
};

// The operation called `name` ("generator": the stream's generator entry);
// fn is null when the method has no such operation. Throws ValueError for
// an unknown name.
StreamOperation findOperation(const lix::rng::RandomStream& s, const std::string& name);

// "generator" and the names of every method operation.
std::vector<std::string> operationNames();

}  // namespace lixpy
