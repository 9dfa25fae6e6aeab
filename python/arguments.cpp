#include "python/arguments.h"

#include <bit>
#include <cstring>

#include "module/entries.h"

namespace lixpy {

namespace {

// The codec's UnicodeEncodeError, raised again with the argument's name
// (attribute lix_argument) for the package's EncodingError.
[[noreturn]] void throwUnencodable(const std::string& argument) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* trace = nullptr;
    PyErr_Fetch(&type, &value, &trace);
    PyErr_NormalizeException(&type, &value, &trace);
    if (value != nullptr && PyErr_GivenExceptionMatches(value, PyExc_UnicodeEncodeError)) {
        py::str name(argument);
        if (PyObject_SetAttrString(value, "lix_argument", name.ptr()) != 0) PyErr_Clear();
    }
    PyErr_Restore(type, value, trace);
    throw py::error_already_set();
}

}  // namespace

Cell toCell(py::handle obj, hostsim::Encoding encoding, py::object& keep, const std::string& function,
            const std::string& argument) {
    Cell cell;
    PyObject* o = obj.ptr();
    if (o == Py_None) {
        cell.kind = Cell::Number;
        cell.number = std::bit_cast<double>(lix::MissingValueBits);
        return cell;
    }
    cell.kind = Cell::Text;
    if (PyUnicode_Check(o)) {
        // A str of one-byte characters holds its Latin-1 bytes; UTF-8 is
        // kept with the str once made.
        if (encoding == hostsim::Encoding::Latin1 && PyUnicode_KIND(o) == PyUnicode_1BYTE_KIND) {
            cell.data = static_cast<const char*>(PyUnicode_DATA(o));
            cell.length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(o));
        } else if (encoding == hostsim::Encoding::Utf8) {
            Py_ssize_t size = 0;
            cell.data = PyUnicode_AsUTF8AndSize(o, &size);
            if (cell.data == nullptr) throwUnencodable(argument);
            cell.length = static_cast<std::size_t>(size);
        } else {
            // Not Latin-1: the codec raises UnicodeEncodeError, naming the character.
            PyObject* encoded = PyUnicode_AsEncodedString(o, "latin-1", "strict");
            if (encoded == nullptr) throwUnencodable(argument);
            keep = py::reinterpret_steal<py::object>(encoded);
            cell.data = PyBytes_AS_STRING(encoded);
            cell.length = static_cast<std::size_t>(PyBytes_GET_SIZE(encoded));
        }
        return cell;
    }
    if (PyBytes_Check(o)) {
        cell.data = PyBytes_AS_STRING(o);
        cell.length = static_cast<std::size_t>(PyBytes_GET_SIZE(o));
        return cell;
    }
    if (PyByteArray_Check(o)) {
        cell.data = PyByteArray_AS_STRING(o);
        cell.length = static_cast<std::size_t>(PyByteArray_GET_SIZE(o));
        return cell;
    }
    cell.kind = Cell::Number;
    if (PyFloat_Check(o)) {
        cell.number = PyFloat_AS_DOUBLE(o);
        return cell;
    }
    PyNumberMethods* number = Py_TYPE(o)->tp_as_number;
    if (number != nullptr && (number->nb_float != nullptr || number->nb_index != nullptr)) {
        cell.number = PyFloat_AsDouble(o);
        if (cell.number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        return cell;
    }
    throw py::type_error(function + "() argument '" + argument + "' must be str, bytes, a number or None, not " +
                         std::string(py::str(py::type::of(obj).attr("__name__"))));
}

hostsim::Value toValue(py::handle obj, hostsim::Encoding encoding, const std::string& function,
                       const std::string& argument) {
    py::object keep;
    const Cell cell = toCell(obj, encoding, keep, function, argument);
    if (cell.kind == Cell::Number) return hostsim::Value::num(cell.number);
    return hostsim::Value::text(std::string_view(cell.data, cell.length));
}

void copyTexts(std::vector<Cell>& cells, std::string& bytes) {
    std::size_t total = 0;
    for (const Cell& cell : cells) total += cell.length;
    bytes.resize(total);
    std::size_t offset = 0;
    for (Cell& cell : cells) {
        if (cell.kind != Cell::Text) continue;
        if (cell.length > 0) std::memcpy(bytes.data() + offset, cell.data, cell.length);
        cell.data = bytes.data() + offset;
        offset += cell.length;
    }
}

std::string argumentName(const std::vector<std::string>& names, std::size_t index) {
    return index < names.size() ? names[index] : "argument " + std::to_string(index + 1);
}

}  // namespace lixpy
