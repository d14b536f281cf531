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
// guard is a locked file `name` in the first of these folders that can hold it: $XDG_RUNTIME_DIR
// (made, mode 0700, where it is missing), the user's own cache folder ($XDG_CACHE_HOME or ~/.cache,
// then vantrel/), and vantrel-UID in the system's temporary folder ($TMPDIR or /tmp); the last two
// are made mode 0700 and used only while they are folders of this user alone, not links. A symbolic
// link or other non-file at the lock's path is never followed or used. Failed, with the reason of
// each folder, when none can.
InstanceGuardResult acquireSingleInstance(const std::string& name);

}  // namespace vantrel
