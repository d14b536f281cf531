#pragma once

#include <string>

namespace vantrel {

enum class InstanceGuard {
    Acquired,        // this process is the only instance; the guard holds until it ends
    AlreadyRunning,  // another process of this user holds the guard
    Failed,          // the guard could not be taken at all (see the reason)
};

struct InstanceGuardResult {
    InstanceGuard state;
    std::string reason;  // why the guard could not be taken; empty unless Failed
};

// Takes the guard `name` of this user for the rest of this process's life. It is never released
// by hand: the system drops it when the process ends, crashes included. On POSIX systems the
// guard is a locked file `name` in $XDG_RUNTIME_DIR or, without one, in the user's own cache
// folder ($XDG_CACHE_HOME or ~/.cache, then vantrel/), where no other user can put anything
// first. A symbolic link or other non-file at that path is never followed or used.
InstanceGuardResult acquireSingleInstance(const std::string& name);

}  // namespace vantrel
