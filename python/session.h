// One host session for Python: scalar calls and the same call over rows.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "python/pybind.h"
#include "python/row_caller.h"

namespace lixpy {

// A session serves one thread at a time: every call holds its lock. Problems
// the host finds in its memory are handed to Python, never written out: with
// the call that found them, and at close.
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
    // the first row that fails.
    py::dict callMany(const std::string& name, const py::list& args, const std::vector<std::string>& names,
                      std::size_t n, bool raw);

    // Ends the host, releasing all its memory; returns the problems found
    // that no call reported. Calls are refused afterwards.
    std::vector<std::string> close();

    // In a child process after fork: the lock of every live session made
    // anew (see fork_safety.h).
    static void remakeLocksAfterFork();

private:
    class Entered;

    // The session's row caller for an entry and argument count, made once.
    RowCaller& rowCaller(int slot, std::size_t argCount);

    std::vector<hostsim::Value> convert(const std::string& function, const py::list& args,
                                        const std::vector<std::string>& names) const;
    hostsim::CallResult callSlot(int slot, const std::vector<hostsim::Value>& values);

    // The host's problems found since the last look.
    std::vector<std::string> newFaults(const std::vector<std::string>& all);

    hostsim::Encoding encoding_;
    std::mutex lock_;
    std::unique_ptr<hostsim::Host> host_;
    std::vector<std::unique_ptr<RowCaller>> rowCallers_;
    std::size_t faultsReported_ = 0;
};

}  // namespace lixpy
