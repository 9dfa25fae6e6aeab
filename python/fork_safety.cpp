#include "python/fork_safety.h"

#include <pthread.h>

#include <new>

#include "hostsim/binding.h"
#include "python/host_registry.h"
#include "python/module_host.h"
#include "python/session.h"

namespace lixpy {
namespace {

// Runs in the forking thread, which holds the GIL. No thread waits for the
// GIL while it holds a turn or one of these locks, so each wait ends once
// the calls in flight do. The order is the one other threads take them in:
// the module's loading, the registries, then the bindings.
void beforeFork() {
    moduleState().lock.lock();
    holdHostRegistry();
    Session::holdSessionsForFork();
    hostsim::holdBindingsForFork();
}

void inParent() {
    hostsim::bindingsAfterForkInParent();
    Session::releaseSessionsAfterFork();
    releaseHostRegistry();
    moduleState().lock.unlock();
}

// The child has one thread: the locks are made anew rather than given back.
void inChild() {
    hostsim::bindingsAfterForkInChild();
    Session::remakeLocksAfterFork();
    remakeHostRegistryInChild();
    new (&moduleState().lock) std::mutex;
}

}  // namespace

void installForkHandlers() {
    static const bool installed = pthread_atfork(&beforeFork, &inParent, &inChild) == 0;
    (void)installed;
}

}  // namespace lixpy
