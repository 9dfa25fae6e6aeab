// pybind11 as every file of the extension includes it: with the STL casters
// everywhere, so that a type converts the same way in every file.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

namespace lixpy {
namespace py = pybind11;
}
