// The package's native locks across fork.
#pragma once

namespace lixpy {

// Installs, once, handlers that hold the module lock while the process
// forks, so that no call is half done in the child, and that make the locks
// of every live session anew in the child, where the threads that held or
// waited for them do not exist. (The streams' Python locks are handled by
// the package's os.register_at_fork hooks.)
void installForkHandlers();

}  // namespace lixpy
