// The slot table (module/slot_table.h) as Python data, for the package's
// functions, their signatures and their stub.
#pragma once

#include "python/pybind.h"

namespace lixpy {

// One dict for each slot, in slot order: slot, name, form ("function" or
// "call"), entry ("character", "numeric" or "direct"), result ("numeric",
// "character" or None), call_target (or None), the flags by name, python
// (or None) and parameters, each a dict of name, python, kind ("text",
// "number" or "either") and its flags by name.
py::list slotTable();

}  // namespace lixpy
