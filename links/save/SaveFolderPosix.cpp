// The folder is opened once and every file is reached through it (openat, renameat2), so a
// folder renamed or removed during the run is noticed, not recreated.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "links/save/SaveFolder.h"

namespace vantrel {
namespace {

int descriptorOf(std::intptr_t handle) { return static_cast<int>(handle); }

// Closes a descriptor on every way out.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

SaveFolder::SaveFolder(std::string path) : m_path(std::move(path)) {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", errno);
    m_handle = fd;
}

SaveFolder::~SaveFolder() {
    if (m_handle >= 0) ::close(descriptorOf(m_handle));
}

void SaveFolder::fail(std::string_view doing, int error) const {
    throw SaveFolderError(std::string(doing) + " " + m_path + ": " + std::strerror(error));
}

SaveFolder::Existing SaveFolder::compare(const std::string& name, std::string_view bytes) const {
    const OpenFile file{::openat(descriptorOf(m_handle), name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) {
        if (errno == ENOENT) {
            // The name is free, unless the folder itself is gone.
            struct stat folder {};
            if (::fstat(descriptorOf(m_handle), &folder) != 0 || folder.st_nlink == 0)
                fail("cannot save into", ENOENT);
            return Existing::None;
        }
        // A symlink (ELOOP), a name the system will not open: never ours to overwrite.
        return Existing::Other;
    }
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != bytes.size())
        return Existing::Other;
    std::string held(bytes.size(), '\0');
    std::size_t read = 0;
    while (read < held.size()) {
        const ssize_t got = ::read(file.fd, held.data() + read, held.size() - read);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return Existing::Other;
        read += static_cast<std::size_t>(got);
    }
    return held == bytes ? Existing::Same : Existing::Other;
}

std::string SaveFolder::writeTemporary(std::string_view bytes) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (;;) {
        char name[40];
        std::snprintf(name, sizeof name, ".vantrel-%016llx-%u.part",
                      static_cast<unsigned long long>(random()), ++m_temporaries);
        // O_EXCL with O_CREAT never follows a symlink, even a dangling one, at the name.
        const int fd = ::openat(descriptorOf(m_handle), name,
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) fail("cannot save into", errno);
        std::size_t written = 0;
        int error = 0;
        while (written < bytes.size() && error == 0) {
            const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) error = errno;
            if (put >= 0) written += static_cast<std::size_t>(put);
        }
        // A full disk may show only at the close, on network file systems.
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) {
            remove(name);
            fail("cannot save into", error);
        }
        return name;
    }
}

bool SaveFolder::rename(const std::string& temporary, const std::string& name) {
    const int folder = descriptorOf(m_handle);
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    // File systems without the flag still refuse a hard link over an existing name.
    if (error == EINVAL || error == ENOSYS) {
        if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) == 0) {
            remove(temporary);
            return true;
        }
        error = errno;
    }
    if (error == EEXIST) return false;
    remove(temporary);
    fail("cannot save into", error);
}

void SaveFolder::remove(const std::string& name) noexcept {
    ::unlinkat(descriptorOf(m_handle), name.c_str(), 0);
}

}  // namespace vantrel
