// The package's native locks across fork.
#pragma once

namespace lixpy {

// Installs, once, handlers that make a fork wait for the calls in flight and
// hold every binding alone while the process forks (see
// hostsim::holdBindingsForFork), so that no call, no host's pool or log is
// half way through an operation in the child; in the child they make anew
// the locks of the bindings, the host registry and every live session, whose
// other holders or waiters do not exist there. (The streams' Python locks
// are handled by the package's os.register_at_fork hooks.)
void installForkHandlers();

}  // namespace lixpy
