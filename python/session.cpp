#include "python/session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>
#include <utility>

#include "host/records.h"
#include "module/slot_table.h"
#include "python/arguments.h"
#include "python/crew.h"
#include "python/gil.h"
#include "python/module_host.h"
#include "python/outcomes.h"
#include "session/session_record.h"

namespace lixpy {
namespace {

// Every session alive, for the child of a fork.
std::mutex& liveSessionsLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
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
// bytes, so that the calls need nothing of Python. The objects are read in
// one pass, each asked for from memory a few rows ahead: they lie wherever
// Python made them.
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
            auto itemAt = [&](std::size_t i) {
                PyObject* item;
                std::memcpy(&item, base + static_cast<py::ssize_t>(i) * stride, sizeof item);
                return item;
            };
            py::object keep;
            const bool latin1 = encoding_ == hostsim::Encoding::Latin1;
            for (std::size_t i = first; i < last; ++i) {
                if (col.numbers) {
                    double x;
                    std::memcpy(&x, base + static_cast<py::ssize_t>(i) * stride, sizeof x);
                    col.cells.push_back({Cell::Number, x, nullptr, 0});
                    continue;
                }
                if (i + Ahead < last) __builtin_prefetch(itemAt(i + Ahead));
                // The common case first, as toCell reads it: a str of one-byte characters.
                PyObject* o = itemAt(i);
                if (latin1 && PyUnicode_CheckExact(o) && PyUnicode_KIND(o) == PyUnicode_1BYTE_KIND) {
                    col.cells.push_back({Cell::Text, 0, static_cast<const char*>(PyUnicode_DATA(o)),
                                         static_cast<std::size_t>(PyUnicode_GET_LENGTH(o))});
                    continue;
                }
                try {
                    col.cells.push_back(toCell(o, encoding_, keep, function_, col.name));
                } catch (py::error_already_set& e) {
                    // The row, for the package's EncodingError.
                    if (e.matches(PyExc_UnicodeEncodeError)) py::setattr(e.value(), "lix_row", py::int_(i));
                    throw;
                }
                // A text made for this row alone is copied before the next is made.
                if (keep) {
                    col.made.emplace_back(col.cells.size() - 1, std::string(col.cells.back().data, col.cells.back().length));
                    keep = py::object();
                }
            }
            copyChunkTexts(col.cells, col.bytes, col.made);
        }
    }

    // The cells of row i of the chunk read last.
    void row(std::size_t i, std::vector<const Cell*>& cells) const {
        for (std::size_t c = 0; c < columns_.size(); ++c)
            cells[c] = &columns_[c].cells[columns_[c].scalar ? 0 : i - first_];
    }

private:
    static constexpr std::size_t Ahead = 6;

    struct Column {
        std::string name;
        bool scalar = true;
        py::array array;  // the values when not a scalar
        bool numbers = false;
        std::vector<Cell> cells;
        std::vector<std::pair<std::size_t, std::string>> made;  // texts encoded for one row
        std::string bytes;
    };

    // Copies the texts of the cells into `bytes` and points the cells there
    // (those of `made` from there), so they no longer need the Python objects.
    static void copyChunkTexts(std::vector<Cell>& cells, std::string& bytes,
                          std::vector<std::pair<std::size_t, std::string>>& made) {
        for (auto& [k, text] : made) cells[k].data = text.data();
        lixpy::copyTexts(cells, bytes);
        made.clear();
    }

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

    // Takes the notes of a later run of rows after these, as if this had
    // noted them itself.
    void append(RowNotes& later) {
        for (auto& [row, r] : later.kept) {
            const bool stop = endsRun(r);
            if (kept.size() < Kept || stop) kept.emplace_back(row, std::move(r));
        }
        count += later.count;
        later.kept.clear();
        later.count = 0;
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


// What one thread of a vectorised call keeps: its call site, the cells it
// makes, the rows it noted in the chunk, and where it stopped.
struct Worker {
    std::unique_ptr<RowCaller> caller;
    std::vector<const Cell*> row;
    RowNotes notes;
    std::optional<std::size_t> failedRow;
    std::string error;
};

// Lowers `to` to `row` if above it.
void lowerTo(std::atomic<std::size_t>& to, std::size_t row) {
    std::size_t seen = to.load(std::memory_order_relaxed);
    while (row < seen && !to.compare_exchange_weak(seen, row, std::memory_order_relaxed)) {
    }
}

// Entries whose calls change what the session's later calls answer: their
// rows run in order, on one thread.
bool changesSession(int slot) { return slot == lix::Slot::COMPCOST; }

}  // namespace

// Holds the session open and the turn of its host's binding for one call or
// one chunk of rows.
class Session::Entered {
public:
    explicit Entered(Session& s) : session_(s.lock_) {
        if (!s.shared_) throw py::value_error("the session is closed");
        turn_.emplace(s.shared_->binding(), s.shared_->host());
        if (!turn_->ok()) throw std::runtime_error("cannot bind the module: " + turn_->error());
    }
    const hostsim::HostTurn& turn() const { return *turn_; }

private:
    std::shared_lock<std::shared_mutex> session_;
    std::optional<hostsim::HostTurn> turn_;
};

lix::CostTable Session::costTable() {
    const Entered entered(*this);
    lix::CostTable table = lix::DefaultCostTable;
    const auto* context = static_cast<const lix::SessionContext*>(session_->slot(lix::SessionContextSlot));
    if (context != nullptr && context->costTable != nullptr)
        std::copy(context->costTable, context->costTable + lix::cost::Words, table.word);
    return table;
}

Session::Session(const std::string& encoding, const py::dict& settings, std::optional<std::string> options)
    : encoding_(encodingOf(encoding)) {
    loadedModule();
    const std::vector<Setting> parsed = readSettings(settings);
    GilReleased unlocked;
    shared_ = shareHost(HostUse::Calls, encoding_, parsed, options);
    std::string error;
    {
        const hostsim::HostTurn turn(shared_->binding(), shared_->host());
        if (turn.ok())
            session_ = &shared_->host().openSession();
        else
            error = "cannot attach the module: " + turn.error();
    }
    if (session_ == nullptr) {
        releaseHost(shared_);  // nothing was called: nothing to report
        throw std::runtime_error(error);
    }
    std::lock_guard<std::mutex> hold(liveSessionsLock());
    liveSessions().insert(this);
}

// A session its owner did not close: what the host finds now has nowhere to go.
Session::~Session() {
    close();
    std::lock_guard<std::mutex> hold(liveSessionsLock());
    liveSessions().erase(this);
}

void Session::holdSessionsForFork() { liveSessionsLock().lock(); }
void Session::releaseSessionsAfterFork() { liveSessionsLock().unlock(); }

void Session::remakeLocksAfterFork() {
    new (&liveSessionsLock()) std::mutex;
    for (Session* s : liveSessions()) {
        new (&s->lock_) std::shared_mutex;
        new (&s->callersLock_) std::mutex;
    }
}

std::vector<std::string> Session::close() {
    std::unique_lock<std::shared_mutex> alone(lock_);
    if (!shared_) return {};
    std::vector<std::string> faults;
    {
        const hostsim::HostTurn turn(shared_->binding(), shared_->host());
        idleCallers_.clear();
        if (turn.ok()) {
            shared_->host().closeSession(*session_);
            faults = shared_->newFaults();
        }
        session_ = nullptr;
    }
    for (std::string& f : releaseHost(shared_)) faults.push_back(std::move(f));
    return faults;
}

std::string Session::encoding() const { return codecOf(encoding_); }

std::unique_ptr<RowCaller> Session::takeRowCaller(int slot, std::size_t argCount) {
    {
        std::lock_guard<std::mutex> hold(callersLock_);
        for (auto it = idleCallers_.begin(); it != idleCallers_.end(); ++it) {
            if ((*it)->slot() == slot && (*it)->argCount() == argCount) {
                std::unique_ptr<RowCaller> c = std::move(*it);
                idleCallers_.erase(it);
                return c;
            }
        }
    }
    return std::make_unique<RowCaller>(host(), *session_, slot, argCount, encoding_ == hostsim::Encoding::Utf8);
}

void Session::giveBack(std::unique_ptr<RowCaller> caller) {
    std::lock_guard<std::mutex> hold(callersLock_);
    idleCallers_.push_back(std::move(caller));
}

py::dict Session::call(const std::string& name, const py::list& args, const std::vector<std::string>& names,
                       bool raw) {
    const int slot = slotOf(name);
    std::vector<hostsim::Value> values = convert(name, args, names);
    hostsim::CallResult r;
    std::vector<std::string> faults;
    {
        GilReleased unlocked;
        Entered in(*this);
        if (lix::SlotRowOf(slot)->entry == lix::EntryKind::Direct && values.size() != 1) {
            r.error = std::string(hostsim::Host::slotName(slot)) + " takes exactly one argument";
        } else {
            hostsim::CallSite site;
            site.session = session_;
            r = host().call(slot, values, &site);
        }
        // The host keeps every message it was given; the call has its own copy.
        host().messages().clear();
        faults = shared_->newFaults();
    }
    py::dict outcome = outcomeDict(r, encoding_, raw);
    if (!faults.empty()) outcome["faults"] = faults;
    return outcome;
}

// The rows go in chunks: the chunk's arguments are read from Python, then
// its calls run without the GIL, split over the workers, each through a call
// site of its own, then its character results become Python objects. A
// worker stops at the first row that fails, and so does every worker of
// later rows once it passes that row; the rows and notes up to the first
// failing one are those one worker would have left.
py::dict Session::callMany(const std::string& name, const py::list& args, const std::vector<std::string>& names,
                           std::size_t n, bool raw, int workers) {
    const int slot = slotOf(name);
    const Shape shape = shapeOf(slot);
    if (workers == 0 || workers < -1) throw py::value_error("workers must be a positive count, or -1 for every core");
    workers = changesSession(slot) ? 1 : workerCount(workers);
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

    constexpr std::size_t Chunk = 8192;
    // No more workers than rows of a chunk take.
    constexpr std::size_t RowsEach = 512;
    workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(workers),
                                                     std::max<std::size_t>(1, std::min(n, Chunk) / RowsEach)));
    RowNotes notes;
    std::optional<std::size_t> failedRow;
    std::vector<std::string> faults;
    std::vector<std::string> texts(shape == Shape::Character ? std::min(n, Chunk) : 0);
    std::vector<Worker> crewState(static_cast<std::size_t>(workers));
    for (Worker& w : crewState) w.row.resize(columns.size());
    std::optional<Crew> crew;
    for (std::size_t first = 0; first < n && !failedRow; first += Chunk) {
        const std::size_t last = std::min(n, first + Chunk);
        columns.readChunk(first, last);
        {
            GilReleased unlocked;
            if (workers > 1 && !crew) crew.emplace(workers);
            Entered in(*this);
            hostsim::Host& h = host();
            std::atomic<std::size_t> stopAt{last};
            // Worker k takes the k-th share of the chunk's rows.
            const std::size_t share = (last - first + static_cast<std::size_t>(workers) - 1) / static_cast<std::size_t>(workers);
            auto job = [&](int k) {
                Worker& w = crewState[static_cast<std::size_t>(k)];
                const std::size_t a = std::min(last, first + share * static_cast<std::size_t>(k));
                const std::size_t b = std::min(last, a + share);
                if (a >= b) return;
                std::optional<hostsim::HostTurn> helping;
                if (k > 0) helping.emplace(hostsim::HostTurn::Helping{}, in.turn());
                if (!w.caller) w.caller = takeRowCaller(slot, columns.size());
                RowCaller& caller = *w.caller;
                const hostsim::CallScope scope(h, slot, session_);
                if (!scope.ok()) {
                    w.error = scope.error();
                    w.failedRow = a;
                    lowerTo(stopAt, a);
                    return;
                }
                hostsim::MessageLog::Capture capture(h.messages());
                // A row worth reporting: its status, marks, result and messages.
                auto note = [&](std::size_t i, std::uint32_t status, bool fatal, std::int64_t fatalCode) {
                    hostsim::CallResult r;
                    r.fatal = fatal;
                    r.fatalCode = fatalCode;
                    r.status = status;
                    if (shape == Shape::Character && !fatal) r.text = texts[i - first];
                    if (!fatal) r.marks = caller.marks();
                    r.messages = std::move(capture.messages());
                    capture.messages().clear();
                    return w.notes.add(i, std::move(r));
                };
                // The share runs under the host's fatal-error jump point.
                // Nothing in the guarded loop needs destroying, should the
                // jump be taken.
                volatile std::size_t current = a;
                const hostsim::CallResult run = h.guarded([&] {
                    for (std::size_t i = a; i < b; ++i) {
                        if (i > stopAt.load(std::memory_order_relaxed)) return;
                        current = i;
                        columns.row(i, w.row);
                        const RowCaller::Result r = caller.call(w.row);
                        if (shape == Shape::Numeric)
                            numbers[i] = r.hasNumber && !hostsim::isMissing(r.number) ? r.number : std::nan("");
                        else if (shape == Shape::Character)
                            texts[i - first].assign(r.text, r.textLength);
                        if ((r.status != lix::StatusOk || !capture.messages().empty()) && note(i, r.status, false, 0)) {
                            w.failedRow = i;
                            lowerTo(stopAt, i);
                            return;
                        }
                    }
                });
                if (run.fatal) {
                    note(current, 0, true, run.fatalCode);
                    w.failedRow = current;
                    lowerTo(stopAt, current);
                }
            };
            if (crew)
                crew->run(job);
            else
                job(0);
            // The shares in order, up to the first that failed.
            for (Worker& w : crewState) {
                if (!failedRow) {
                    if (!w.error.empty()) throw std::runtime_error(w.error);
                    notes.append(w.notes);
                    failedRow = w.failedRow;
                }
                w.notes = RowNotes{};
                w.failedRow.reset();
                w.error.clear();
            }
            h.messages().clear();
            // The result blocks live on between runs: their guards are looked at now.
            if (failedRow || last == n) {
                for (Worker& w : crewState)
                    if (w.caller) giveBack(std::move(w.caller));
                h.checkGuards();
                faults = shared_->newFaults();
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

std::vector<hostsim::Value> Session::convert(const std::string& function, const py::list& args,
                                             const std::vector<std::string>& names) const {
    std::vector<hostsim::Value> values;
    values.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
        values.push_back(toValue(args[i], encoding_, function, argumentName(names, i)));
    return values;
}

}  // namespace lixpy
