#include "InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <stdexcept>

namespace vantrel {

InputFile::InputFile(const std::string& name, std::istream& in) {
    if (name == "-") {
        m_copy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_view = m_copy;
        return;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot read " + name);
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        m_mappedSize = static_cast<std::size_t>(info.st_size);
        void* mapping = ::mmap(nullptr, m_mappedSize, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapping != MAP_FAILED) {
            m_mapping = mapping;
            m_view = std::string_view(static_cast<const char*>(mapping), m_mappedSize);
            ::close(fd);
            return;
        }
    }
    // Pipes, devices and empty files: read in pieces.
    char buffer[1 << 16];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        m_copy.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    if (got < 0) throw std::runtime_error("cannot read " + name);
    m_view = m_copy;
}

InputFile::~InputFile() {
    if (m_mapping != nullptr) ::munmap(m_mapping, m_mappedSize);
}

}  // namespace vantrel
