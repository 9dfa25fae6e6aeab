#include "python/fork_safety.h"

#include <pthread.h>

#include <new>

#include "python/module_host.h"
#include "python/session.h"

namespace lixpy {
namespace {

// Runs in the forking thread, which holds the GIL: no thread that holds the
// module lock waits for the GIL, so this wait ends once the call in
// progress does.
void beforeFork() { moduleState().lock.lock(); }

void inParent() { moduleState().lock.unlock(); }

// The child has one thread: the module lock is made anew rather than given
// back, and so are the sessions' (their holders were waiting for the module
// lock, so no session is half way through a call).
void inChild() {
    new (&moduleState().lock) std::mutex;
    Session::remakeLocksAfterFork();
}

}  // namespace

void installForkHandlers() {
    static const bool installed = pthread_atfork(&beforeFork, &inParent, &inChild) == 0;
    (void)installed;
}

}  // namespace lixpy
