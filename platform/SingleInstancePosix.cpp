#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

// What one place gave: the guard's state, or why the place could not hold it.
struct Attempt {
    std::optional<InstanceGuard> state;
    std::string failure;
};

Attempt unusable(std::string failure) { return {std::nullopt, std::move(failure)}; }

std::string because(const std::string& what) { return what + ": " + std::strerror(errno); }

std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] == '/') return std::string(value);
    return std::nullopt;
}

std::optional<std::string> homeDirectory() {
    if (auto home = absoluteVariable("HOME")) return home;
    const passwd* entry = ::getpwuid(::getuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return std::string(entry->pw_dir);
    }
    return std::nullopt;
}

// Makes `folders` in turn (each the parent of the next) where they are missing and checks that
// the last is a folder of this user alone: someone else's folder, a symbolic link or one others
// can write into could point the lock elsewhere or hold it against us.
std::optional<std::string> privateFolder(const std::vector<std::string>& folders,
                                         std::string& failure) {
    for (const std::string& folder : folders) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            failure = because("cannot create " + folder);
            return std::nullopt;
        }
    }
    const std::string& dir = folders.back();
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0) {
        failure = dir + " is not a private folder of this user";
        return std::nullopt;
    }
    return dir;
}

// Takes the lock `name` in `dir`, never through a symbolic link.
Attempt lockIn(const std::string& dir, const std::string& name) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return unusable(because("cannot open " + path));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return unusable(path + " is not a regular file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return {InstanceGuard::AlreadyRunning, {}};
        errno = error;
        return unusable(because("cannot lock " + path));
    }
    // The descriptor stays open on purpose: the kernel drops the lock when the process dies, so a
    // crash never blocks the next start.
    return {InstanceGuard::Acquired, {}};
}

Attempt inRuntimeFolder(const std::string& name) {
    const auto runtime = absoluteVariable("XDG_RUNTIME_DIR");
    if (!runtime) return unusable("no runtime folder");
    // Made where it is missing, as Qt makes it at start-up: a later start must find the lock in
    // the same folder as this one, not in the runtime folder Qt made meanwhile.
    if (::mkdir(runtime->c_str(), 0700) != 0 && errno != EEXIST)
        return unusable(because("cannot create " + *runtime));
    return lockIn(*runtime, name);
}

Attempt inCacheFolder(const std::string& name) {
    std::string cache;
    if (auto xdgCache = absoluteVariable("XDG_CACHE_HOME")) {
        cache = *xdgCache;
    } else if (auto home = homeDirectory()) {
        cache = *home + "/.cache";
    } else {
        return unusable("no home folder");
    }
    std::string failure;
    const auto dir = privateFolder({cache, cache + "/vantrel"}, failure);
    return dir ? lockIn(*dir, name) : unusable(failure);
}

// Others can make names in the temporary folder first; privateFolder tells such a folder from
// this user's own.
Attempt inTemporaryFolder(const std::string& name) {
    const std::string temporary = absoluteVariable("TMPDIR").value_or(P_tmpdir);
    std::string failure;
    const auto dir = privateFolder({temporary + "/vantrel-" + std::to_string(::getuid())}, failure);
    return dir ? lockIn(*dir, name) : unusable(failure);
}

}  // namespace

InstanceGuardResult acquireSingleInstance(const std::string& name) {
    std::string reasons;
    for (const auto place : {&inRuntimeFolder, &inCacheFolder, &inTemporaryFolder}) {
        const Attempt attempt = place(name);
        if (attempt.state) return {*attempt.state, {}};
        reasons += (reasons.empty() ? "" : "; ") + attempt.failure;
    }
    return {InstanceGuard::Failed, reasons};
}

}  // namespace vantrel
