#include "python/session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "python/arguments.h"
#include "python/gil.h"
#include "python/module_host.h"
#include "python/outcomes.h"

namespace lixpy {
namespace {

// Every session alive, for the child of a fork; changed under the module lock.
std::unordered_set<Session*>& liveSessions() {
    static auto* sessions = new std::unordered_set<Session*>;
    return *sessions;
}

int slotOf(const std::string& name) {
    const int slot = hostsim::Host::slotOf(name);
    if (slot < 0) throw py::value_error("no function " + name);
    return slot;
}

// The arguments of a call over rows: each a scalar cell, or an array read a
// chunk at a time into cells whose texts are copied into the column's own
// bytes, so that the calls need nothing of Python.
class Columns {
public:
    Columns(const std::string& function, const py::list& args, const std::vector<std::string>& names,
            std::size_t rows, hostsim::Encoding encoding)
        : function_(function), encoding_(encoding), columns_(args.size()) {
        for (std::size_t c = 0; c < args.size(); ++c) {
            Column& col = columns_[c];
            col.name = argumentName(names, c);
            py::handle a = args[c];
            if (!py::isinstance<py::array>(a)) {
                py::object keep;
                col.cells.push_back(toCell(a, encoding_, keep, function_, col.name));
                copyTexts(col.cells, col.bytes);
                continue;
            }
            col.scalar = false;
            col.array = py::reinterpret_borrow<py::array>(a);
            if (col.array.ndim() != 1 || static_cast<std::size_t>(col.array.shape(0)) != rows)
                throw py::value_error("argument '" + col.name + "' has the wrong shape");
            col.numbers = col.array.dtype().is(py::dtype::of<double>());
            if (!col.numbers && col.array.dtype().kind() != 'O')
                throw py::type_error(function_ + "() argument '" + col.name +
                                     "': arrays must be float64 or object (str, bytes, None)");
        }
    }

    std::size_t size() const { return columns_.size(); }

    // Reads rows first to last (excluded) of the arrays; needs the GIL.
    void readChunk(std::size_t first, std::size_t last) {
        first_ = first;
        for (Column& col : columns_) {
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
                    try {
                        col.cells.push_back(toCell(item, encoding_, keep, function_, col.name));
                    } catch (py::error_already_set& e) {
                        // The row, for the package's EncodingError.
                        if (e.matches(PyExc_UnicodeEncodeError)) py::setattr(e.value(), "lix_row", py::int_(i));
                        throw;
                    }
                }
            }
            copyTexts(col.cells, col.bytes);
        }
    }

    // The cells of row i of the chunk read last.
    void row(std::size_t i, std::vector<const Cell*>& cells) const {
        for (std::size_t c = 0; c < columns_.size(); ++c)
            cells[c] = &columns_[c].cells[columns_[c].scalar ? 0 : i - first_];
    }

private:
    struct Column {
        std::string name;
        bool scalar = true;
        py::array array;  // the values when not a scalar
        bool numbers = false;
        std::vector<Cell> cells;
        std::string bytes;
    };

    const std::string& function_;
    hostsim::Encoding encoding_;
    std::vector<Column> columns_;
    std::size_t first_ = 0;
};

// The rows of a run that had messages or a status other than StatusOk: how
// many, and the first ones kept whole (the row that ended the run always).
struct RowNotes {
    static constexpr std::size_t Kept = 1000;

    std::vector<std::pair<std::size_t, hostsim::CallResult>> kept;
    std::size_t count = 0;

    // True when the row ends the run.
    bool add(std::size_t row, hostsim::CallResult r) {
        const bool stop = endsRun(r);
        ++count;
        if (kept.size() < Kept || stop) kept.emplace_back(row, std::move(r));
        return stop;
    }

    py::list toPython(hostsim::Encoding encoding, bool raw) const {
        py::list out;
        for (const auto& [row, r] : kept) {
            py::dict d = outcomeDict(r, encoding, raw);
            d["row"] = row;
            out.append(d);
        }
        return out;
    }
};

}  // namespace

// Holds the session and the module for one call or one run of rows, the
// module pointed at this session's host and the host current on this thread.
class Session::Entered {
public:
    explicit Entered(Session& s) : session_(s.lock_), module_(moduleState().lock) {
        if (!s.host_) throw py::value_error("the session is closed");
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

Session::Session(const std::string& encoding, const py::dict& settings, std::optional<std::string> options)
    : encoding_(encodingOf(encoding)) {
    const hostsim::LoadedModule& module = loadedModule();
    const std::vector<Setting> parsed = readSettings(settings);
    std::lock_guard<std::mutex> hold(moduleState().lock);
    host_ = makeHost(encoding_, parsed, options);
    if (!host_->attach(module)) {
        const std::string error = "cannot attach the module: " + host_->error();
        host_->finish();  // nothing was called: nothing to report
        throw std::runtime_error(error);
    }
    moduleState().pointedAt = host_.get();
    liveSessions().insert(this);
}

// A session its owner did not close: what the host finds now has nowhere to go.
Session::~Session() {
    close();
    std::lock_guard<std::mutex> hold(moduleState().lock);
    liveSessions().erase(this);
}

void Session::remakeLocksAfterFork() {
    for (Session* s : liveSessions()) new (&s->lock_) std::mutex;
}

std::vector<std::string> Session::close() {
    std::lock_guard<std::mutex> session(lock_);
    std::lock_guard<std::mutex> module(moduleState().lock);
    if (!host_) return {};
    if (moduleState().pointedAt == host_.get()) moduleState().pointedAt = nullptr;
    rowCallers_.clear();
    host_->makeCurrent();
    const std::vector<std::string> faults = newFaults(host_->finish());
    host_.reset();
    return faults;
}

std::string Session::encoding() const { return codecOf(encoding_); }

py::dict Session::call(const std::string& name, const py::list& args, const std::vector<std::string>& names,
                       bool raw) {
    const int slot = slotOf(name);
    std::vector<hostsim::Value> values = convert(name, args, names);
    hostsim::CallResult r;
    std::vector<std::string> faults;
    {
        GilReleased unlocked;
        Entered in(*this);
        r = callSlot(slot, values);
        faults = newFaults(host_->guardViolations());
    }
    py::dict outcome = outcomeDict(r, encoding_, raw);
    if (!faults.empty()) outcome["faults"] = faults;
    return outcome;
}

// The rows go in chunks: the chunk's arguments are read from Python, then
// its calls run without the GIL through one call site, then its character
// results become Python objects.
py::dict Session::callMany(const std::string& name, const py::list& args, const std::vector<std::string>& names,
                           std::size_t n, bool raw) {
    const int slot = slotOf(name);
    const Shape shape = shapeOf(slot);
    Columns columns(name, args, names, n, encoding_);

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

    RowNotes notes;
    std::optional<std::size_t> failedRow;
    std::vector<std::string> faults;
    constexpr std::size_t Chunk = 4096;
    std::vector<std::string> texts(shape == Shape::Character ? std::min(n, Chunk) : 0);
    std::vector<const Cell*> row(columns.size());
    for (std::size_t first = 0; first < n && !failedRow; first += Chunk) {
        const std::size_t last = std::min(n, first + Chunk);
        columns.readChunk(first, last);
        {
            GilReleased unlocked;
            Entered in(*this);
            RowCaller& caller = rowCaller(slot, columns.size());
            // A row worth reporting: its status, marks, result and the
            // messages the log gained from `from` on.
            auto note = [&](std::size_t i, std::size_t from, std::uint32_t status, bool fatal,
                            std::int64_t fatalCode) {
                const std::vector<hostsim::IssuedMessage>& log = host_->messages().all();
                hostsim::CallResult r;
                r.fatal = fatal;
                r.fatalCode = fatalCode;
                r.status = status;
                if (shape == Shape::Character && !fatal) r.text = texts[i - first];
                if (!fatal) r.marks = caller.marks();
                r.messages.assign(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
                return notes.add(i, std::move(r));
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
                    columns.row(i, row);
                    const RowCaller::Result r = caller.call(row);
                    if (shape == Shape::Numeric)
                        numbers[i] = r.hasNumber && !hostsim::isMissing(r.number) ? r.number : std::nan("");
                    else if (shape == Shape::Character)
                        texts[i - first].assign(r.text, r.textLength);
                    if ((r.status != lix::StatusOk || host_->messages().size() != logBefore) &&
                        note(i, logBefore, r.status, false, 0)) {
                        failedRow = i;
                        return;
                    }
                }
            });
            if (run.fatal) {
                note(current, logBefore, 0, true, run.fatalCode);
                failedRow = current;
            }
            host_->messages().clear();
            // The result blocks live on between runs: their guards are looked at now.
            if (failedRow || last == n) {
                host_->checkGuards();
                faults = newFaults(host_->guardViolations());
            }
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
    out["notes"] = notes.toPython(encoding_, raw);
    out["noted"] = notes.count;
    out["failed_row"] = failedRow ? py::object(py::int_(*failedRow)) : py::object(py::none());
    out["faults"] = faults;
    return out;
}

RowCaller& Session::rowCaller(int slot, std::size_t argCount) {
    for (const std::unique_ptr<RowCaller>& c : rowCallers_)
        if (c->slot() == slot && c->argCount() == argCount) return *c;
    rowCallers_.push_back(
        std::make_unique<RowCaller>(*host_, slot, argCount, encoding_ == hostsim::Encoding::Utf8));
    return *rowCallers_.back();
}

std::vector<hostsim::Value> Session::convert(const std::string& function, const py::list& args,
                                             const std::vector<std::string>& names) const {
    std::vector<hostsim::Value> values;
    values.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
        values.push_back(toValue(args[i], encoding_, function, argumentName(names, i)));
    return values;
}

hostsim::CallResult Session::callSlot(int slot, const std::vector<hostsim::Value>& values) {
    hostsim::CallResult r;
    if (slot == lix::Slot::FirstChar || slot == lix::Slot::NameLiteral) {
        if (values.size() != 1) {
            r.error = std::string(hostsim::Host::slotName(slot)) + " takes exactly one argument";
            return r;
        }
        r = host_->callDirect(slot, values[0]);
    } else {
        r = host_->call(slot, values);
    }
    // The host keeps every message it was given; the call has its own copy.
    host_->messages().clear();
    return r;
}

std::vector<std::string> Session::newFaults(const std::vector<std::string>& all) {
    std::vector<std::string> fresh;
    if (all.size() > faultsReported_)
        fresh.assign(all.begin() + static_cast<std::ptrdiff_t>(faultsReported_), all.end());
    faultsReported_ = all.size();
    return fresh;
}

}  // namespace lixpy
