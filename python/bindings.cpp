// _lixbotra: the lixbotra Python package's native part. String functions go
// to the real shared library through the substitute host, as lix eval sends
// them; random streams are made by the module's stream code in this process,
// as lix rng makes them.
#include "python/fork_safety.h"
#include "python/gil.h"
#include "python/matching.h"
#include "python/module_host.h"
#include "python/pybind.h"
#include "python/session.h"
#include "python/slot_table.h"
#include "python/stream.h"
#include "python/stream_operations.h"

namespace py = pybind11;

PYBIND11_MODULE(_lixbotra, m) {
    using lixpy::GilReleased;
    using lixpy::Session;
    using lixpy::Stream;
    m.doc() = "Native part of the lixbotra package: the substitute host driving the lixbotra module.";

    py::class_<Session>(m, "Session")
        .def(py::init<const std::string&, const py::dict&, std::optional<std::string>>(), py::arg("encoding"),
             py::arg("settings"), py::arg("options"))
        .def_property_readonly("encoding", &Session::encoding)
        .def("call", &Session::call, py::arg("name"), py::arg("args"), py::arg("names"), py::arg("raw"))
        .def("call_many", &Session::callMany, py::arg("name"), py::arg("args"), py::arg("names"), py::arg("n"),
             py::arg("raw"), py::arg("workers") = 1)
        .def("close", [](Session& s) {
            GilReleased unlocked;
            return s.close();
        });

    py::class_<Stream>(m, "Stream")
        .def(py::init<const std::string&, std::uint64_t, std::uint64_t, std::uint64_t, double, double,
                      const py::dict&, std::optional<std::string>>(),
             py::arg("method"), py::arg("seed"), py::arg("key"), py::arg("stream"), py::arg("seed_value"),
             py::arg("key_value"), py::arg("settings"), py::arg("options"))
        .def_property_readonly("method", &Stream::method)
        .def_property_readonly("status", &Stream::status)
        .def_property_readonly("seed", &Stream::seed)
        .def_property_readonly("key", &Stream::key)
        .def_property_readonly("stream", &Stream::stream)
        .def_property_readonly("output_bits", &Stream::outputBits)
        .def_property_readonly("messages", &Stream::messages)
        .def_property_readonly("lock", &Stream::lock)
        .def("draw", &Stream::draw, py::arg("op"), py::arg("n"))
        .def("skip", &Stream::skip, py::arg("op"), py::arg("n"))
        .def("state_bytes", &Stream::stateBytes)
        .def("set_state_bytes", &Stream::setStateBytes, py::arg("bytes"))
        .def("capsule", &Stream::capsule, py::arg("owner"))
        .def("finish", &Stream::finish);

    m.def("module_path", [] {
        lixpy::loadedModule();
        return lixpy::moduleState().path;
    });
    lixpy::addMatching(m);
    m.def("operation_names", &lixpy::operationNames);
    m.def("slots", &lixpy::slotTable, "The FunctionTable's forty slots, described as the module describes them.");
    lixpy::installForkHandlers();
}
