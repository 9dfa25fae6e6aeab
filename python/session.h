// One host session for Python: scalar calls and the same call over rows.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "python/host_registry.h"
#include "python/pybind.h"
#include "python/row_caller.h"
#include "strings/compare/cost_table.h"

namespace lixpy {

// A session of the host of its configuration (sessions of one encoding,
// settings and options share a host, each with a host session of its own,
// and so its own cost table). Calls from many threads at once run side by
// side; close() waits for those in flight. Problems the host finds in its
// memory are handed to Python, never written out: with the call that found
// them, and at close.
class Session {
public:
    Session(const std::string& encoding, const py::dict& settings, std::optional<std::string> options);
    ~Session();

    std::string encoding() const;

    // One call: the arguments with their names (for messages about types).
    // The outcome dict has "faults" when the host found damage during the call.
    py::dict call(const std::string& name, const py::list& args, const std::vector<std::string>& names, bool raw);

    // The same call over n rows: each argument either a scalar or a
    // one-dimensional NumPy array of length n (float64 or object). Stops at
    // the first row that fails. The rows of each chunk are split over
    // `workers` threads (the caller's among them), each through a call site
    // of its own; the outcome is the same for every number of workers.
    py::dict callMany(const std::string& name, const py::list& args, const std::vector<std::string>& names,
                      std::size_t n, bool raw, int workers);

    // The cost table COMPCOST left in the session (the built-in one while it
    // has none), for the matching library.
    lix::CostTable costTable();

    // Ends the session, releasing its memory (and the host, when it was the
    // host's last); returns the problems found that no call reported. Calls
    // are refused afterwards.
    std::vector<std::string> close();

    // In a child process after fork: the lock of every live session made
    // anew (see fork_safety.h).
    static void holdSessionsForFork();
    static void releaseSessionsAfterFork();
    static void remakeLocksAfterFork();

    // A caller of an entry taken for one thread's run of rows, and given back.
    std::unique_ptr<RowCaller> takeRowCaller(int slot, std::size_t argCount);
    void giveBack(std::unique_ptr<RowCaller> caller);

    hostsim::Host& host() { return shared_->host(); }
    hostsim::Session& hostSession() { return *session_; }
    SharedHost& shared() { return *shared_; }

private:
    class Entered;

    std::vector<hostsim::Value> convert(const std::string& function, const py::list& args,
                                        const std::vector<std::string>& names) const;

    hostsim::Encoding encoding_;
    // Calls hold it shared, close() alone.
    std::shared_mutex lock_;
    std::shared_ptr<SharedHost> shared_;
    hostsim::Session* session_ = nullptr;
    std::mutex callersLock_;  // taken under a turn only
    std::vector<std::unique_ptr<RowCaller>> idleCallers_;
};

}  // namespace lixpy
