#pragma once

#include <string>

namespace vantrel {

enum class InstanceGuard {
    Acquired,        // this process is the only instance; the guard holds until it ends
    AlreadyRunning,  // another process holds the guard
    Failed,          // the guard could not be created (the name is taken by something else)
};

// Takes the machine-wide guard `name` for the rest of this process's life. It is never released
// by hand: the system drops it when the process ends, crashes included.
InstanceGuard acquireSingleInstance(const std::string& name);

}  // namespace vantrel
