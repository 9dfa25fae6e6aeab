// lixbotra.process's native calls: the matching library over a session.
#pragma once

#include "python/pybind.h"

namespace lixpy {

void addMatching(py::module_& m);

}  // namespace lixpy
