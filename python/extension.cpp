// _lixbotra: the lixbotra Python package's native part. String functions go to
// the real shared library through the substitute host, as lix eval sends
// them; random streams are made by the module's stream code in this process
// against a substitute host of their own, as lix rng makes them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"
#include "rng/random_stream.h"

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ the module

// The module keeps the HostVector that mcn_main last received, for the whole
// process: every host here shares the one loaded library. A call therefore
// points the module at its own host first, and calls of different hosts
// never overlap. The module's stream code linked into this extension keeps
// its own pair of host pointers, guarded by the same lock.
struct ModuleState {
    std::mutex lock;
    bool tried = false;
    std::string path;
    hostsim::LoadedModule module;
    std::string error;
    const hostsim::Host* pointedAt = nullptr;
};

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

// This extension's own file.
fs::path ownPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleState), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ignored;
    return fs::canonical(info.dli_fname, ignored);
}

// As lix finds it: $LIXBOTRA_MODULE; else the module installed relative to
// the package; else, for the package of a build folder, that build's module.
std::string modulePath(std::string& error) {
    if (const char* path = std::getenv("LIXBOTRA_MODULE"); path != nullptr && *path != '\0') return path;
    const fs::path self = ownPath();
    if (self.empty()) return hostsim::defaultModulePath();
    const fs::path here = self.parent_path();
    std::error_code ignored;
    const fs::path installed = (here / LIX_MODULE_FROM_PACKAGE).lexically_normal();
    if (fs::is_regular_file(installed, ignored)) return installed.string();
    if (fs::equivalent(here, fs::path(LIX_BUILD_PACKAGE_DIR), ignored)) return hostsim::defaultModulePath();
    error = "no module at " + installed.string() + " (LIXBOTRA_MODULE names the module to load)";
    return {};
}

// Loads the library once; a failure is kept and reported to every caller.
const hostsim::LoadedModule& loadedModule() {
    ModuleState& m = moduleState();
    std::lock_guard<std::mutex> hold(m.lock);
    if (!m.tried) {
        m.tried = true;
        m.path = modulePath(m.error);
        if (!m.path.empty()) {
            m.module = hostsim::loadModule(m.path);
            if (!m.module.ok()) m.error = "cannot load the module: " + m.module.error;
        }
    }
    if (!m.module.ok()) throw std::runtime_error(m.error);
    return m.module;
}

// ------------------------------------------------------------- the hosts

hostsim::Encoding encodingOf(const std::string& name) {
    if (name == "latin1" || name == "latin-1") return hostsim::Encoding::Latin1;
    if (name == "utf-8" || name == "utf8") return hostsim::Encoding::Utf8;
    throw py::value_error("unknown encoding " + name + " (latin1 or utf-8)");
}

const char* codecOf(hostsim::Encoding e) { return e == hostsim::Encoding::Utf8 ? "utf-8" : "latin-1"; }

// Settings as lix --set takes them: an integer, a number or a text each.
struct Setting {
    enum class Type { Integer, Double, Text } type;
    std::string name;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;
};

std::vector<Setting> readSettings(const py::dict& settings) {
    std::vector<Setting> out;
    for (auto [key, value] : settings) {
        if (!py::isinstance<py::str>(key)) throw py::type_error("setting names must be str");
        Setting s{Setting::Type::Text, key.cast<std::string>(), 0, 0, {}};
        if (py::isinstance<py::int_>(value)) {
            s.type = Setting::Type::Integer;
            s.integer = value.cast<std::int64_t>();
        } else if (py::isinstance<py::float_>(value)) {
            s.type = Setting::Type::Double;
            s.number = value.cast<double>();
        } else if (py::isinstance<py::str>(value)) {
            s.text = value.cast<std::string>();
        } else {
            throw py::type_error("setting " + s.name + " must be int, float or str, not " +
                                 std::string(py::str(py::type::of(value).attr("__name__"))));
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::unique_ptr<hostsim::Host> makeHost(hostsim::Encoding encoding, const std::vector<Setting>& settings,
                                        const std::optional<std::string>& options) {
    hostsim::HostConfig config;
    config.encoding = encoding;
    // The ScratchPool as a production host serves it (the answers are the
    // same; only the per-block guards of the checking mode are left out).
    config.scratchFastPath = true;
    if (options) config.startupOptions = *options;
    auto host = std::make_unique<hostsim::Host>(config);
    for (const Setting& s : settings) {
        switch (s.type) {
            case Setting::Type::Integer: host->setInteger(s.name, s.integer); break;
            case Setting::Type::Double: host->setDouble(s.name, s.number); break;
            case Setting::Type::Text: host->setText(s.name, s.text); break;
        }
    }
    return host;
}

// -------------------------------------------------------- values, results

bool isMissing(double x) {
    return (std::bit_cast<std::uint64_t>(x) & 0x7FF0000000000000ull) == 0x7FF0000000000000ull;
}

std::string typeName(py::handle obj) { return py::str(py::type::of(obj).attr("__name__")); }

// One argument of a row: a text (its bytes), a number, or absent.
struct Cell {
    enum Kind : std::uint8_t { Text, Number, Absent } kind = Absent;
    double number = 0;
    const char* data = nullptr;
    std::size_t length = 0;
};

// One Python value as a host argument: str in the session's encoding (an
// unencodable character raises UnicodeEncodeError), bytes as they are,
// numbers as doubles, None as the MissingValue. A text's bytes stay valid
// while obj and `keep` live.
Cell toCell(py::handle obj, hostsim::Encoding encoding, py::object& keep, const std::string& function,
            const std::string& name) {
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
            if (cell.data == nullptr) throw py::error_already_set();
            cell.length = static_cast<std::size_t>(size);
        } else {
            // Not Latin-1: the codec raises UnicodeEncodeError, naming the character.
            PyObject* encoded = PyUnicode_AsEncodedString(o, "latin-1", "strict");
            if (encoded == nullptr) throw py::error_already_set();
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
    throw py::type_error(function + "() argument '" + name + "' must be str, bytes, a number or None, not " +
                         typeName(obj));
}

hostsim::Value toValue(py::handle obj, hostsim::Encoding encoding, const std::string& function,
                       const std::string& name) {
    py::object keep;
    const Cell cell = toCell(obj, encoding, keep, function, name);
    if (cell.kind == Cell::Number) return hostsim::Value::num(cell.number);
    return hostsim::Value::text(std::string_view(cell.data, cell.length));
}

// Copies the texts of the cells into `bytes` and points the cells there.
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

py::object decodeText(const std::string& bytes, hostsim::Encoding encoding, bool raw) {
    if (raw) return py::bytes(bytes);
    if (encoding == hostsim::Encoding::Latin1)
        return py::reinterpret_steal<py::object>(
            PyUnicode_DecodeLatin1(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), nullptr));
    PyObject* text = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(text);
}

const char* statusName(std::uint32_t status) {
    switch (status) {
        case lix::StatusOk: return "ok";
        case lix::StatusInvalidArgument: return "invalid_argument";
        case lix::StatusMissingResult: return "missing_result";
        case lix::StatusNoMemory: return "no_memory";
        case lix::StatusNoSessionContext: return "no_session_context";
        default: return "unknown";
    }
}

// A message as a tuple (kind, catalog, number, severity, inserts, text).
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

py::list messageList(const std::vector<hostsim::IssuedMessage>& messages, hostsim::Encoding session) {
    py::list out;
    for (const hostsim::IssuedMessage& m : messages) out.append(messageTuple(m, session));
    return out;
}

// A cut result: StatusInvalidArgument with a character result and only the
// warnings about cutting (27, 28, 29). The result holds what fitted. (The
// package's call sites are of a kind that issues these warnings every time.)
bool isCutResult(const hostsim::CallResult& r) {
    if (r.fatal || !r.error.empty() || r.status != lix::StatusInvalidArgument || !r.text || r.messages.empty())
        return false;
    for (const hostsim::IssuedMessage& m : r.messages) {
        if (m.kind != hostsim::IssuedMessage::Kind::Catalog) return false;
        if (m.number != 27 && m.number != 28 && m.number != 29) return false;
    }
    return true;
}

// What one call gave, for the Python layer: a dict with status,
// status_name, result, marks, messages, and fatal / error when set.
py::dict outcomeDict(const hostsim::CallResult& r, hostsim::Encoding encoding, bool raw) {
    py::dict d;
    d["status"] = r.fatal ? py::object(py::none()) : py::object(py::int_(r.status));
    d["status_name"] = r.fatal ? "fatal" : statusName(r.status);
    py::object result = py::none();
    if (r.number) {
        if (!isMissing(*r.number)) result = py::float_(*r.number);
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

// Whether a call's status ends a vectorised run: anything but StatusOk, the
// missing result and a cut result.
bool failed(const hostsim::CallResult& r) {
    if (r.fatal || !r.error.empty()) return true;
    if (r.status == lix::StatusOk || r.status == lix::StatusMissingResult) return false;
    return !isCutResult(r);
}

// What an entry writes: a number, a character result, or nothing.
enum class Shape { Numeric, Character, None };

Shape shapeOf(int slot) {
    using namespace lix::Slot;
    if (slot == Reserved || slot == Reserved + 1 || slot == COMPCOST) return Shape::None;
    if ((slot >= CAT && slot <= CharAtPosition) || slot == QuotedWordScan || slot == QuotedWordScan + 1 ||
        slot == SUBPAD || slot == FirstChar || slot == NameLiteral)
        return Shape::Character;
    return Shape::Numeric;
}

int slotOf(const std::string& name) {
    const int slot = hostsim::Host::slotOf(name);
    if (slot < 0) throw py::value_error("no function " + name);
    return slot;
}

// --------------------------------------------------------------- Session

class Session {
public:
    Session(const std::string& encoding, const py::dict& settings, std::optional<std::string> options)
        : encoding_(encodingOf(encoding)) {
        const hostsim::LoadedModule& module = loadedModule();
        const std::vector<Setting> parsed = readSettings(settings);
        std::lock_guard<std::mutex> hold(moduleState().lock);
        host_ = makeHost(encoding_, parsed, options);
        if (!host_->attach(module)) throw std::runtime_error("cannot attach the module: " + host_->error());
        moduleState().pointedAt = host_.get();
    }

    ~Session() {
        std::lock_guard<std::mutex> hold(moduleState().lock);
        if (moduleState().pointedAt == host_.get()) moduleState().pointedAt = nullptr;
        rowCallers_.clear();
        host_.reset();
    }

    std::string encoding() const { return codecOf(encoding_); }

    // One call: the arguments with their names (for messages about types).
    py::dict call(const std::string& name, const py::list& args, const std::vector<std::string>& names, bool raw) {
        const int slot = slotOf(name);
        std::vector<hostsim::Value> values = convert(name, args, names);
        hostsim::CallResult r;
        {
            py::gil_scoped_release unlocked;
            Entered in(*this);
            r = callSlot(slot, values);
        }
        return outcomeDict(r, encoding_, raw);
    }

    // The same call over rows: each argument either a scalar or a
    // one-dimensional NumPy array of length n (float64 or object). One call
    // site serves all rows. The rows go in chunks: the chunk's arguments are
    // read from Python, then its calls run without the GIL, then its
    // character results become Python objects. Stops at the first row that
    // fails.
    py::dict callMany(const std::string& name, const py::list& args, const std::vector<std::string>& names,
                      std::size_t n, bool raw) {
        const int slot = slotOf(name);
        const Shape shape = shapeOf(slot);

        // Each argument: a scalar cell, or an array read a chunk at a time
        // into cells whose texts are copied into the column's own bytes, so
        // the calls need nothing of Python.
        struct Column {
            std::string name;
            bool scalar = true;
            py::array array;  // the values when not a scalar
            bool numbers = false;
            std::vector<Cell> cells;
            std::string bytes;
        };
        std::vector<Column> columns(args.size());
        for (std::size_t c = 0; c < args.size(); ++c) {
            Column& col = columns[c];
            col.name = c < names.size() ? names[c] : "argument " + std::to_string(c + 1);
            py::handle a = args[c];
            if (!py::isinstance<py::array>(a)) {
                py::object keep;
                col.cells.push_back(toCell(a, encoding_, keep, name, col.name));
                copyTexts(col.cells, col.bytes);
                continue;
            }
            col.scalar = false;
            col.array = py::reinterpret_borrow<py::array>(a);
            if (col.array.ndim() != 1 || static_cast<std::size_t>(col.array.shape(0)) != n)
                throw py::value_error("argument '" + col.name + "' has the wrong shape");
            col.numbers = col.array.dtype().is(py::dtype::of<double>());
            if (!col.numbers && col.array.dtype().kind() != 'O')
                throw py::type_error(name + "() argument '" + col.name +
                                     "': arrays must be float64 or object (str, bytes, None)");
        }
        auto readChunk = [&](std::size_t first, std::size_t last) {
            for (Column& col : columns) {
                if (col.scalar) continue;
                col.cells.clear();
                const auto* base = static_cast<const char*>(col.array.data());
                const py::ssize_t stride = col.array.strides(0);
                py::object keep;
                for (std::size_t i = first; i < last; ++i) {
                    const char* at = base + static_cast<py::ssize_t>(i) * stride;
                    if (col.numbers) {
                        double x;
                        std::memcpy(&x, at, sizeof x);
                        col.cells.push_back({Cell::Number, x, nullptr, 0});
                    } else {
                        PyObject* item;
                        std::memcpy(&item, at, sizeof item);
                        col.cells.push_back(toCell(item, encoding_, keep, name, col.name));
                    }
                }
                copyTexts(col.cells, col.bytes);
            }
        };

        py::array result;
        double* numbers = nullptr;
        PyObject** objects = nullptr;
        if (shape == Shape::Numeric) {
            result = py::array_t<double>(static_cast<py::ssize_t>(n));
            numbers = static_cast<double*>(result.mutable_data());
        } else if (shape == Shape::Character) {
            result = py::array(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)});
            objects = static_cast<PyObject**>(result.mutable_data());
        }
        py::array_t<std::uint32_t> statusArray(static_cast<py::ssize_t>(n));
        std::uint32_t* statuses = statusArray.mutable_data();
        std::fill(statuses, statuses + n, 0u);

        // Rows with messages or a status other than StatusOk, the first ones kept whole.
        constexpr std::size_t KeptNotes = 1000;
        std::vector<std::pair<std::size_t, hostsim::CallResult>> notes;
        std::size_t noted = 0;
        std::optional<std::size_t> failedRow;
        constexpr std::size_t Chunk = 4096;
        std::vector<std::string> texts(shape == Shape::Character ? std::min(n, Chunk) : 0);
        std::vector<const Cell*> row(columns.size());
        for (std::size_t first = 0; first < n && !failedRow; first += Chunk) {
            const std::size_t last = std::min(n, first + Chunk);
            readChunk(first, last);
            {
                py::gil_scoped_release unlocked;
                Entered in(*this);
                RowCaller& caller = rowCaller(slot, columns.size());
                // A row worth reporting: its status, marks, result and the
                // messages the log gained from `from` on. True when it ends the run.
                auto note = [&](std::size_t i, std::size_t from, bool fatal, std::int64_t fatalCode) {
                    const std::vector<hostsim::IssuedMessage>& log = host_->messages().all();
                    hostsim::CallResult r;
                    r.fatal = fatal;
                    r.fatalCode = fatalCode;
                    r.status = fatal ? 0 : statuses[i];
                    if (shape == Shape::Character && !fatal) r.text = texts[i - first];
                    if (!fatal) r.marks = caller.marks();
                    r.messages.assign(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
                    const bool stop = failed(r);
                    if (fatal) statuses[i] = 0xFFFFFFFFu;
                    ++noted;
                    if (notes.size() < KeptNotes || stop) notes.emplace_back(i, std::move(r));
                    return stop;
                };
                // The chunk runs under the host's fatal-error jump point, with
                // the host's message log emptied after it. Nothing in the
                // guarded loop needs destroying, should the jump be taken.
                volatile std::size_t current = first;
                volatile std::size_t logBefore = 0;
                const hostsim::CallResult run = host_->guarded([&] {
                    for (std::size_t i = first; i < last; ++i) {
                        current = i;
                        logBefore = host_->messages().size();
                        for (std::size_t c = 0; c < columns.size(); ++c)
                            row[c] = &columns[c].cells[columns[c].scalar ? 0 : i - first];
                        const RowCaller::Result r = caller.call(row);
                        statuses[i] = r.status;
                        if (shape == Shape::Numeric)
                            numbers[i] = r.hasNumber && !isMissing(r.number) ? r.number : std::nan("");
                        else if (shape == Shape::Character)
                            texts[i - first].assign(r.text, r.textLength);
                        if ((r.status != lix::StatusOk || host_->messages().size() != logBefore) &&
                            note(i, logBefore, false, 0)) {
                            failedRow = i;
                            return;
                        }
                    }
                });
                if (run.fatal) {
                    note(current, logBefore, true, run.fatalCode);
                    failedRow = current;
                }
                host_->messages().clear();
            }
            if (shape == Shape::Character) {
                const std::size_t done = failedRow ? *failedRow + 1 : last;
                for (std::size_t i = first; i < done; ++i) {
                    py::object v = decodeText(texts[i - first], encoding_, raw);
                    Py_XDECREF(objects[i]);
                    objects[i] = v.release().ptr();
                }
            }
        }
        if (shape == Shape::Character) {
            // Rows never reached (after a failure) hold None.
            for (std::size_t i = 0; i < n; ++i) {
                if (objects[i] == nullptr) {
                    Py_INCREF(Py_None);
                    objects[i] = Py_None;
                }
            }
        }

        py::dict out;
        out["result"] = shape == Shape::None ? py::object(py::none()) : py::object(result);
        out["statuses"] = statusArray;
        py::list noteList;
        for (const auto& [i, r] : notes) {
            py::dict d = outcomeDict(r, encoding_, raw);
            d["row"] = i;
            noteList.append(d);
        }
        out["notes"] = noteList;
        out["noted"] = noted;
        out["failed_row"] = failedRow ? py::object(py::int_(*failedRow)) : py::object(py::none());
        return out;
    }

private:
    // Calls one entry row after row through one call site, as a host does
    // in a loop: the ArgumentBlock and the ResultBuffer are made once, each
    // row points the entries at its values. The block is of a kind whose
    // siteState does not persist, so it starts at zero on every row, and the
    // marks are cleared for each row.
    class RowCaller {
    public:
        struct Result {
            std::uint32_t status;
            bool hasNumber;
            double number;
            const char* text;
            std::size_t textLength;
        };

        RowCaller(hostsim::Host& host, int slot, std::size_t argCount, bool utf8)
            : host_(host),
              slot_(slot),
              shape_(shapeOf(slot)),
              utf8_(utf8),
              block_(lix::argumentBlockSize(static_cast<int>(argCount)) / 8 + 1),
              values_(argCount),
              numbers_(argCount) {
            entry_ = host.functionTable()[slot];
            block()->context = host.session().context();
            block()->form = lix::Form::Function;
            block()->siteKind = 'F';
            block()->argCount = static_cast<std::int32_t>(argCount);
            // A growable result whose room is already its whole length, which
            // every entry takes as it stands.
            lix::HostPool* pool = host.newPool();
            result_.maxLength = ResultRoom;
            result_.pool = pool;
            result_.data = static_cast<std::uint8_t*>(pool->allocate(pool, ResultRoom, 0));
            result_.allocated = result_.data != nullptr ? ResultRoom : 0;
        }

        int slot() const { return slot_; }
        std::size_t argCount() const { return values_.size(); }

        Result call(const std::vector<const Cell*>& row) {
            lix::ArgumentBlock* b = block();
            b->siteState = 0;
            lix::ArgumentEntry* entries = lix::argumentEntries(b);
            for (std::size_t i = 0; i < row.size(); ++i) {
                const Cell& v = *row[i];
                lix::ArgumentEntry& e = entries[i];
                e.marks = 0;
                if (v.kind == Cell::Number) {
                    numbers_[i] = v.number;
                    e.kind = lix::ArgKind::Numeric;
                    e.value = &numbers_[i];
                } else if (v.kind == Cell::Text) {
                    lix::CharacterValue& cv = values_[i];
                    cv = {};
                    cv.maxLength = cv.length = static_cast<std::int64_t>(v.length);
                    // An empty text still points somewhere, as a host's does.
                    cv.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(v.data != nullptr ? v.data : ""));
                    e.kind =
                        static_cast<std::uint8_t>(lix::ArgKind::Character | (utf8_ ? lix::ArgKind::Encoded : 0));
                    e.value = &cv;
                } else {
                    e.kind = 0;
                    e.value = nullptr;
                }
            }
            Result r{0, false, 0, nullptr, 0};
            call(b, r);
            // Scratch blocks beyond the first chunk go back when a host's
            // call ends; between rows this caller plays that part.
            if (host_.scratchDepth() > 0) host_.scratchPool()->release(host_.scratchPool(), nullptr);
            return r;
        }

        // 0-based indexes of the arguments the last row marked.
        std::vector<int> marks() {
            std::vector<int> out;
            const lix::ArgumentEntry* entries = lix::argumentEntries(block());
            for (std::size_t i = 0; i < values_.size(); ++i)
                if (entries[i].marks & lix::MarkAtFault) out.push_back(static_cast<int>(i));
            return out;
        }

    private:
        static constexpr std::int64_t ResultRoom = 32767;  // as lix's default --result-length
        static constexpr std::uint64_t Poison = 0x7FF4DEADBEEF0001ull;
        lix::ArgumentBlock* block() { return reinterpret_cast<lix::ArgumentBlock*>(block_.data()); }

        void call(lix::ArgumentBlock* b, Result& r) {
            if (shape_ == Shape::Numeric) {
                double number = 0;
                std::memcpy(&number, &Poison, sizeof number);
                r.status = reinterpret_cast<lix::NumericEntry>(entry_)(b, &number);
                std::uint64_t bits;
                std::memcpy(&bits, &number, sizeof bits);
                r.hasNumber = bits != Poison;
                r.number = number;
                return;
            }
            // The bytes the previous row left are cleared, as a fresh block would be.
            if (result_.data != nullptr && result_.length > 0)
                std::memset(result_.data, 0, static_cast<std::size_t>(std::min(result_.length, ResultRoom)));
            result_.length = 0;
            if (result_.data == nullptr) {
                r.status = lix::StatusNoMemory;
            } else if (slot_ == lix::Slot::FirstChar || slot_ == lix::Slot::NameLiteral) {
                if (values_.size() != 1 || lix::argumentEntries(b)[0].value != &values_[0]) {
                    r.status = lix::StatusInvalidArgument;
                    return;
                }
                r.status = reinterpret_cast<lix::DirectEntry>(entry_)(&values_[0], &result_);
            } else {
                r.status = reinterpret_cast<lix::CharacterEntry>(entry_)(b, &result_);
            }
            if (shape_ == Shape::Character && result_.data != nullptr && result_.length > 0) {
                r.text = reinterpret_cast<const char*>(result_.data);
                r.textLength = static_cast<std::size_t>(std::min(result_.length, ResultRoom));
            }
        }

        hostsim::Host& host_;
        int slot_;
        Shape shape_;
        bool utf8_;
        void* entry_ = nullptr;
        std::vector<std::uint64_t> block_;
        std::vector<lix::CharacterValue> values_;
        std::vector<double> numbers_;
        lix::CharacterValue result_{};
    };

    // The session's row caller for an entry and argument count, made once;
    // its result block lives as long as the session's host.
    RowCaller& rowCaller(int slot, std::size_t argCount) {
        for (const std::unique_ptr<RowCaller>& c : rowCallers_)
            if (c->slot() == slot && c->argCount() == argCount) return *c;
        rowCallers_.push_back(
            std::make_unique<RowCaller>(*host_, slot, argCount, encoding_ == hostsim::Encoding::Utf8));
        return *rowCallers_.back();
    }

    // Holds the session and the module for one call or one run of rows, the
    // module pointed at this session's host and the host current on this thread.
    class Entered {
    public:
        explicit Entered(Session& s) : session_(s.lock_), module_(moduleState().lock) {
            ModuleState& m = moduleState();
            if (m.pointedAt != s.host_.get()) {
                m.module.mcnMain(s.host_->vector(), 0);
                m.pointedAt = s.host_.get();
            }
            s.host_->makeCurrent();
        }

    private:
        std::lock_guard<std::mutex> session_;
        std::lock_guard<std::mutex> module_;
    };

    std::vector<hostsim::Value> convert(const std::string& function, const py::list& args,
                                        const std::vector<std::string>& names) const {
        std::vector<hostsim::Value> values;
        values.reserve(args.size());
        for (std::size_t i = 0; i < args.size(); ++i)
            values.push_back(toValue(args[i], encoding_, function,
                                     i < names.size() ? names[i] : "argument " + std::to_string(i + 1)));
        return values;
    }

    hostsim::CallResult callSlot(int slot, const std::vector<hostsim::Value>& values,
                                 hostsim::CallSite* site = nullptr) {
        hostsim::CallResult r;
        if (slot == lix::Slot::FirstChar || slot == lix::Slot::NameLiteral) {
            if (values.size() != 1) {
                r.error = std::string(hostsim::Host::slotName(slot)) + " takes exactly one argument";
                return r;
            }
            r = host_->callDirect(slot, values[0]);
        } else {
            r = host_->call(slot, values, site);
        }
        // The host keeps every message it was given; the call has its own copy.
        host_->messages().clear();
        return r;
    }

    hostsim::Encoding encoding_;
    std::mutex lock_;
    std::unique_ptr<hostsim::Host> host_;
    std::vector<std::unique_ptr<RowCaller>> rowCallers_;
};

// ---------------------------------------------------------------- Stream

using lix::rng::MethodOperations;
using lix::rng::RandomStream;

enum class OpKind { Unsigned32, Unsigned64, Double };

struct Operation {
    const char* name;
    OpKind kind;
    std::size_t offset;  // within MethodOperations
};

#define LIX_OP(field, kind) \
    Operation { #field, OpKind::kind, offsetof(MethodOperations, field) }
constexpr Operation Operations[] = {
    LIX_OP(next32, Unsigned32),          LIX_OP(next64, Unsigned64),          LIX_OP(uniform, Double),
    LIX_OP(uniformNative, Double),       LIX_OP(uniformScaled, Double),       LIX_OP(uniform32Open, Double),
    LIX_OP(uniform32OpenMid, Double),    LIX_OP(uniform32OpenClosed, Double), LIX_OP(uniform32ClosedOpen, Double),
    LIX_OP(uniform32Closed, Double),     LIX_OP(uniform53Open, Double),       LIX_OP(uniform53OpenOdd, Double),
    LIX_OP(uniform53OpenClosed, Double), LIX_OP(uniform53ClosedOpen, Double), LIX_OP(uniform53Closed, Double),
    LIX_OP(uniform64Open, Double),       LIX_OP(uniform64OpenOdd, Double),    LIX_OP(uniform64OpenClosed, Double),
    LIX_OP(uniform64ClosedOpen, Double), LIX_OP(uniform64Closed, Double),     LIX_OP(uniformFull, Double),
};
#undef LIX_OP

// NumPy's bit generator interface (numpy/random/bitgen.h).
struct BitGen {
    void* state;
    std::uint64_t (*next_uint64)(void*);
    std::uint32_t (*next_uint32)(void*);
    double (*next_double)(void*);
    std::uint64_t (*next_raw)(void*);
};
static_assert(sizeof(BitGen) == 40 && offsetof(BitGen, next_raw) == 32);

template <typename To, typename From>
To operationAs(From fn) {
    To to;
    static_assert(sizeof to == sizeof fn);
    std::memcpy(&to, &fn, sizeof to);
    return to;
}

class Stream {
public:
    Stream(const std::string& method, std::uint64_t seed, std::uint64_t key, std::uint64_t stream,
           double seedValue, double keyValue, const py::dict& settings, std::optional<std::string> options)
        : methodName_(method) {
        const std::vector<Setting> parsed = readSettings(settings);
        std::lock_guard<std::mutex> hold(moduleState().lock);
        host_ = makeHost(hostsim::Encoding::Latin1, parsed, options);
        lix::host::hostPointers() = {host_->vector(), host_->services().record()};
        host_->makeCurrent();
        s_ = lix::rng::AllocateRandomStream(host_->session().context(), seed, key);
        if (s_ != nullptr) {
            s_->methodName = methodName_.c_str();
            s_->stream = stream;
            s_->seedValue = seedValue;
            s_->keyValue = keyValue;
            lix::rng::InitialiseStream(s_);
        }
        messages_ = host_->messages().all();
        host_->messages().clear();
        lix::host::hostPointers() = {nullptr, nullptr};
        if (s_ == nullptr) throw std::runtime_error("the host gave no memory for the stream");
        const MethodOperations& ops = s_->method->operations;
        bridge_ = {s_->state, ops.next32, ops.next64, ops.uniform53ClosedOpen,
                   s_->method->outputBits > 32 || s_->method->outputBits == 0};
        bitgen_ = {&bridge_, &Bridge::nextUint64, &Bridge::nextUint32, &Bridge::nextDouble, &Bridge::nextRaw};
    }

    std::string method() const { return s_->method->name; }
    std::uint32_t status() const { return s_->status; }
    std::uint64_t seed() const { return s_->seed; }
    std::uint64_t key() const { return s_->key; }
    std::uint64_t stream() const { return s_->stream; }
    py::list messages() const { return messageList(messages_, hostsim::Encoding::Latin1); }

    // n draws of an operation ("generator" for the stream's generator entry).
    py::array draw(const std::string& op, std::size_t n) {
        const Drawer d = drawer(op);
        if (d.kind == OpKind::Double) return fill<double>(n, [&d] { return d.real(); });
        if (d.kind == OpKind::Unsigned32)
            return fill<std::uint32_t>(n, [&d] { return static_cast<std::uint32_t>(d.integer()); });
        return fill<std::uint64_t>(n, [&d] { return d.integer(); });
    }

    void skip(const std::string& op, std::uint64_t n) {
        const Drawer d = drawer(op);
        py::gil_scoped_release unlocked;
        std::lock_guard<std::mutex> hold(lock_);
        for (std::uint64_t i = 0; i < n; ++i) {
            if (d.kind == OpKind::Double)
                d.real();
            else
                d.integer();
        }
    }

    // NumPy's "BitGenerator" capsule; valid while this stream lives.
    py::capsule capsule() {
        if (bridge_.next32 == nullptr || bridge_.next64 == nullptr)
            throw py::value_error(std::string(s_->method->name) + " gives no 32-bit and 64-bit outputs");
        return py::capsule(static_cast<void*>(&bitgen_), "BitGenerator");
    }

    static std::vector<std::string> operationNames() {
        std::vector<std::string> names{"generator"};
        for (const Operation& op : Operations) names.emplace_back(op.name);
        return names;
    }

private:
    // What NumPy calls: the method's own operations on its state. Doubles are
    // the 53-bit ones of [0, 1); raw outputs the native width.
    struct Bridge {
        void* state;
        lix::rng::Next32Op next32;
        lix::rng::Next64Op next64;
        lix::rng::UniformOp uniform;
        bool wide;
        static std::uint64_t nextUint64(void* b) {
            auto* self = static_cast<Bridge*>(b);
            return self->next64(self->state);
        }
        static std::uint32_t nextUint32(void* b) {
            auto* self = static_cast<Bridge*>(b);
            return self->next32(self->state);
        }
        // The 53-bit operation where the method has one; otherwise the top 53
        // bits of next64, as NumPy's own generators make their doubles.
        static double nextDouble(void* b) {
            auto* self = static_cast<Bridge*>(b);
            if (self->uniform != nullptr) return self->uniform(self->state);
            return static_cast<double>(self->next64(self->state) >> 11) * 0x1.0p-53;
        }
        static std::uint64_t nextRaw(void* b) {
            auto* self = static_cast<Bridge*>(b);
            return self->wide ? self->next64(self->state) : self->next32(self->state);
        }
    };

    template <typename T, typename Next>
    py::array fill(std::size_t n, const Next& next) {
        py::array_t<T> out(static_cast<py::ssize_t>(n));
        T* p = out.mutable_data();
        {
            py::gil_scoped_release unlocked;
            std::lock_guard<std::mutex> hold(lock_);
            for (std::size_t i = 0; i < n; ++i) p[i] = next();
        }
        return out;
    }

    struct Drawer {
        OpKind kind;
        void* fn;
        void* state;
        std::uint64_t integer() const {
            if (kind == OpKind::Unsigned32) return operationAs<lix::rng::Next32Op>(fn)(state);
            return operationAs<lix::rng::Next64Op>(fn)(state);
        }
        double real() const { return operationAs<lix::rng::UniformOp>(fn)(state); }
    };

    Drawer drawer(const std::string& op) const {
        Drawer d{OpKind::Double, nullptr, s_->state};
        if (op == "generator") {
            d.fn = s_->generator;
        } else {
            const Operation* found = nullptr;
            for (const Operation& o : Operations)
                if (op == o.name) found = &o;
            if (found == nullptr) throw py::value_error("no operation " + op);
            d.kind = found->kind;
            std::memcpy(&d.fn, reinterpret_cast<const std::uint8_t*>(&s_->method->operations) + found->offset,
                        sizeof d.fn);
        }
        if (d.fn == nullptr) throw py::value_error(std::string(s_->method->name) + " has no operation " + op);
        return d;
    }

    std::string methodName_;  // the stream reads the requested name through this
    std::unique_ptr<hostsim::Host> host_;
    RandomStream* s_ = nullptr;
    std::vector<hostsim::IssuedMessage> messages_;
    Bridge bridge_{};
    BitGen bitgen_{};
    std::mutex lock_;
};

}  // namespace

PYBIND11_MODULE(_lixbotra, m) {
    m.doc() = "Native part of the lixbotra package: the substitute host driving the lixbotra module.";

    py::class_<Session>(m, "Session")
        .def(py::init<const std::string&, const py::dict&, std::optional<std::string>>(), py::arg("encoding"),
             py::arg("settings"), py::arg("options"))
        .def_property_readonly("encoding", &Session::encoding)
        .def("call", &Session::call, py::arg("name"), py::arg("args"), py::arg("names"), py::arg("raw"))
        .def("call_many", &Session::callMany, py::arg("name"), py::arg("args"), py::arg("names"), py::arg("n"),
             py::arg("raw"));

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
        .def_property_readonly("messages", &Stream::messages)
        .def("draw", &Stream::draw, py::arg("op"), py::arg("n"))
        .def("skip", &Stream::skip, py::arg("op"), py::arg("n"))
        .def("capsule", &Stream::capsule);

    m.def("module_path", [] {
        loadedModule();
        return moduleState().path;
    });
    m.def("operation_names", &Stream::operationNames);
    m.def("function_slot", [](const std::string& name) { return hostsim::Host::slotOf(name); });
    m.def("status_name", [](std::uint32_t status) { return statusName(status); });
}
