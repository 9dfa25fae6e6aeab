// The GIL given up around native work and taken back in a way that survives
// the interpreter's exit.
#pragma once

#include "python/pybind.h"

namespace lixpy {

// Gives up the GIL for its lifetime. Taking it back while the interpreter
// is finalizing would end the thread by unwinding it through this
// destructor (and so abort the process); a daemon thread in that position
// is parked for good instead, until the process exits. Users of this guard
// give back the module and session locks before it ends; a stream's Python
// lock may stay taken, its stream kept alive by the parked thread's frames.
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
