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

}  // namespace

OutputFile::OutputFile(const std::string& path) : m_path(path) {
    std::error_code error;
    if (fs::is_directory(path, error))
        throw std::runtime_error("cannot write " + path + ": it is a folder");
    m_temporary = createTemporaryBeside(path);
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
    fs::remove(m_temporary, error);
}

void OutputFile::commit() {
    m_stream.close();
    if (!m_stream) throw cannotWrite(m_path, errno);
    std::error_code error;
    fs::rename(m_temporary, m_path, error);
    if (error) throw std::runtime_error("cannot write " + m_path + ": " + error.message());
    m_committed = true;
}

}  // namespace vantrel
