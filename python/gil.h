// The GIL given up around native work and taken back in a way that survives
// the interpreter's exit.
#pragma once

#include "python/pybind.h"

namespace lixpy {

// Gives up the GIL for its lifetime. Taking it back while the interpreter
// is finalizing would end the thread by unwinding it through this
// destructor (and so abort the process); a daemon thread in that position
// is parked for good instead, holding none of the package's locks, until
// the process exits.
class GilReleased {
public:
    GilReleased() noexcept : state_(PyEval_SaveThread()) {}
    ~GilReleased();
    GilReleased(const GilReleased&) = delete;
    GilReleased& operator=(const GilReleased&) = delete;

private:
    PyThreadState* state_;
};

}  // namespace lixpy
