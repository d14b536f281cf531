#include "cli/OutputFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::runtime_error cannotWrite(const std::string& path, int error) {
    return std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

// Creates a new, empty file of a name no other file has, beside `path`, and returns its name.
std::string createTemporaryBeside(const std::string& path) {
    const fs::path target(path);
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
#if defined(_WIN32)
    if (_mktemp_s(pattern.data(), pattern.size() + 1) != 0) throw cannotWrite(path, errno);
    std::ofstream created(pattern, std::ios::binary);
    if (!created) throw cannotWrite(path, errno);
#else
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw cannotWrite(path, errno);
    // The old file's permissions, else those of any new file under the user's umask.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    ::close(fd);
#endif
    return pattern;
}

// Where a chain of symbolic links from `path` ends, each relative link read from its own folder;
// `path` itself when it is no link. A loop ends at the link where the system would give up.
fs::path linkTarget(const fs::path& path) {
    constexpr int kMostLinks = 40;
    fs::path target = path;
    std::error_code error;
    for (int i = 0; i < kMostLinks && fs::is_symlink(fs::symlink_status(target, error)); ++i) {
        const fs::path next = fs::read_symlink(target, error);
        if (error) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

}  // namespace

OutputFile::OutputFile(const std::string& path)
    : m_path(path), m_target(linkTarget(path).string()) {
    std::error_code error;
    const fs::file_status status = fs::status(m_target, error);
    if (fs::is_directory(status))
        throw std::runtime_error("cannot write " + path + ": it is a folder");
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        m_stream.open(m_target, std::ios::binary | std::ios::trunc);
        if (!m_stream) throw cannotWrite(path, errno);
        return;
    }
    m_temporary = createTemporaryBeside(m_target);
    m_stream.open(m_temporary, std::ios::binary | std::ios::trunc);
    if (!m_stream) {
        const int openError = errno;
        fs::remove(m_temporary, error);
        throw cannotWrite(path, openError);
    }
}

OutputFile::~OutputFile() {
    if (m_committed) return;
    m_stream.close();
    std::error_code error;
    if (!m_temporary.empty()) fs::remove(m_temporary, error);
}

void OutputFile::commit() {
    m_stream.close();
    if (!m_stream) throw cannotWrite(m_path, errno);
    m_committed = m_temporary.empty();
    if (m_committed) return;
    std::error_code error;
    fs::rename(m_temporary, m_target, error);
    if (error) throw std::runtime_error("cannot write " + m_path + ": " + error.message());
    m_committed = true;
}

}  // namespace vantrel
