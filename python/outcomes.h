// What calls give, as Python values: results, statuses and messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "python/pybind.h"

namespace lixpy {

// A character result in the session's encoding as str (undecodable UTF-8
// bytes kept by surrogateescape), or bytes when raw.
py::object decodeText(const std::string& bytes, hostsim::Encoding encoding, bool raw);

// Messages as tuples (kind, catalog, number, severity, inserts, text).
py::list messageList(const std::vector<hostsim::IssuedMessage>& messages, hostsim::Encoding session);

// A cut result: StatusInvalidArgument with a character result and only the
// warnings about cutting. The result holds what fitted.
bool isCutResult(const hostsim::CallResult& r);

// Whether a row's outcome ends a vectorised run: anything but StatusOk, the
// missing result and a cut result.
bool endsRun(const hostsim::CallResult& r);

// One call's outcome for the Python layer: a dict with status, status_name,
// result, marks, messages, cut, and fatal / error when set.
py::dict outcomeDict(const hostsim::CallResult& r, hostsim::Encoding encoding, bool raw);

}  // namespace lixpy
