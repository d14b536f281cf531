#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace vantrel {
namespace {

InstanceGuardResult failed(std::string reason) {
    return {InstanceGuard::Failed, std::move(reason)};
}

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

// The folder that holds the lock: $XDG_RUNTIME_DIR, else vantrel/ in the user's cache folder;
// nothing, with the reason in `failure`, when there is none fit for it.
std::optional<std::string> lockDirectory(std::string& failure) {
    if (auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) return runtime;
    std::string cache;
    if (auto xdgCache = absoluteVariable("XDG_CACHE_HOME")) {
        cache = *xdgCache;
    } else if (auto home = homeDirectory()) {
        cache = *home + "/.cache";
    } else {
        failure = "no runtime folder, and no home folder for a private one";
        return std::nullopt;
    }
    const std::string dir = cache + "/vantrel";
    for (const std::string& folder : {cache, dir}) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            failure = because("cannot create " + folder);
            return std::nullopt;
        }
    }
    struct stat info {};
    // Someone else's folder, a symbolic link or one others can write into could point the lock
    // elsewhere or hold it against us.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0) {
        failure = dir + " is not a private folder of this user";
        return std::nullopt;
    }
    return dir;
}

}  // namespace

InstanceGuardResult acquireSingleInstance(const std::string& name) {
    std::string failure;
    const std::optional<std::string> dir = lockDirectory(failure);
    if (!dir) return failed(failure);
    const std::string path = *dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failed(because("cannot open " + path));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(path + " is not a regular file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return {InstanceGuard::AlreadyRunning, {}};
        errno = error;
        return failed(because("cannot lock " + path));
    }
    // The descriptor stays open on purpose: the kernel drops the lock when the process dies, so a
    // crash never blocks the next start.
    return {InstanceGuard::Acquired, {}};
}

}  // namespace vantrel
