#include "platform/SingleInstance.h"

#include <windows.h>

namespace vantrel {

InstanceGuardResult acquireSingleInstance(const std::string& name) {
    HANDLE mutex = ::CreateMutexA(nullptr, TRUE, name.c_str());
    if (mutex == nullptr) {
        return {InstanceGuard::Failed,
                "cannot create the mutex " + name + ": error " + std::to_string(::GetLastError())};
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return {InstanceGuard::AlreadyRunning, {}};
    }
    // The handle stays open on purpose: the system releases the mutex when the process ends.
    return {InstanceGuard::Acquired, {}};
}

}  // namespace vantrel
