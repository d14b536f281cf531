#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace vantrel {
namespace {

// $XDG_RUNTIME_DIR, or a private per-user directory that is ours alone.
std::optional<std::string> runtimeDirectory() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    const std::string dir = base + "/vantrel-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat info {};
    // Someone else's directory, a symbolic link or one others can write into could be used to
    // keep us from starting or to point the lock elsewhere.
    if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0) {
        return std::nullopt;
    }
    return dir;
}

}  // namespace

InstanceGuard acquireSingleInstance(const std::string& name) {
    const std::optional<std::string> dir = runtimeDirectory();
    if (!dir) return InstanceGuard::Failed;
    const std::string path = *dir + "/" + name;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceGuard::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return InstanceGuard::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? InstanceGuard::AlreadyRunning : InstanceGuard::Failed;
    }
    // The descriptor stays open on purpose: the kernel drops the lock when the process dies, so a
    // crash never blocks the next start.
    return InstanceGuard::Acquired;
}

}  // namespace vantrel
