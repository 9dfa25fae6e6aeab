#include "python/gil.h"

#include <cxxabi.h>

#include <chrono>
#include <thread>

namespace lixpy {
namespace {

[[noreturn]] void park() noexcept {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

// CPython ends a thread (other than the finalizing one) that asks for the
// GIL during finalization with pthread_exit, whose forced unwinding may not
// leave a noexcept function: it is caught here, and the thread stays parked
// inside the handler (leaving it would end the process).
GilReleased::~GilReleased() {
    try {
        PyEval_RestoreThread(state_);
    } catch (abi::__forced_unwind&) {
        park();
    }
}

}  // namespace lixpy
