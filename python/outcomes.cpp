#include "python/outcomes.h"

#include "module/entries.h"

namespace lixpy {
namespace {

// Catalog messages and diagnostics are in the session's encoding, coded
// messages and lines in UTF-8.
py::tuple messageTuple(const hostsim::IssuedMessage& m, hostsim::Encoding session) {
    using Kind = hostsim::IssuedMessage::Kind;
    const char* kind = "catalog";
    hostsim::Encoding encoding = session;
    switch (m.kind) {
        case Kind::Catalog: break;
        case Kind::Diagnostic: kind = "diagnostic"; break;
        case Kind::Coded:
            kind = "coded";
            encoding = hostsim::Encoding::Utf8;
            break;
        case Kind::Line:
            kind = "line";
            encoding = hostsim::Encoding::Utf8;
            break;
    }
    py::list inserts;
    for (const hostsim::Insert& insert : m.inserts) {
        if (const auto* i = std::get_if<std::int64_t>(&insert))
            inserts.append(py::int_(*i));
        else if (const auto* d = std::get_if<double>(&insert))
            inserts.append(py::float_(*d));
        else
            inserts.append(decodeText(std::get<std::string>(insert), encoding, false));
    }
    return py::make_tuple(kind, m.catalog, m.number, m.severity, inserts, decodeText(m.text, encoding, false));
}

}  // namespace

py::object decodeText(const std::string& bytes, hostsim::Encoding encoding, bool raw) {
    if (raw) return py::bytes(bytes);
    PyObject* text =
        encoding == hostsim::Encoding::Latin1
            ? PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr)
            : PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(text);
}

py::list messageList(const std::vector<hostsim::IssuedMessage>& messages, hostsim::Encoding session) {
    py::list out;
    for (const hostsim::IssuedMessage& m : messages) out.append(messageTuple(m, session));
    return out;
}

// The cutting warnings are 27, 28 and 29. (The package's call sites are of a
// kind that issues them every time a result is cut.)
bool isCutResult(const hostsim::CallResult& r) {
    if (r.fatal || !r.error.empty() || r.status != lix::StatusInvalidArgument || !r.text || r.messages.empty())
        return false;
    for (const hostsim::IssuedMessage& m : r.messages) {
        if (m.kind != hostsim::IssuedMessage::Kind::Catalog) return false;
        if (m.number != 27 && m.number != 28 && m.number != 29) return false;
    }
    return true;
}

bool endsRun(const hostsim::CallResult& r) {
    if (r.fatal || !r.error.empty()) return true;
    if (r.status == lix::StatusOk || r.status == lix::StatusMissingResult) return false;
    return !isCutResult(r);
}

py::dict outcomeDict(const hostsim::CallResult& r, hostsim::Encoding encoding, bool raw) {
    py::dict d;
    d["status"] = r.fatal ? py::object(py::none()) : py::object(py::int_(r.status));
    d["status_name"] = r.fatal ? "fatal" : hostsim::statusName(r.status);
    py::object result = py::none();
    if (r.number) {
        if (!hostsim::isMissing(*r.number)) result = py::float_(*r.number);
    } else if (r.text) {
        result = decodeText(*r.text, encoding, raw);
    }
    d["result"] = result;
    d["marks"] = py::cast(r.marks);
    d["messages"] = messageList(r.messages, encoding);
    d["cut"] = isCutResult(r);
    if (r.fatal) d["fatal"] = r.fatalCode;
    if (!r.error.empty()) d["error"] = r.error;
    return d;
}

}  // namespace lixpy
