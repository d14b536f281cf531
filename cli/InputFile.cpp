#include "cli/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <iterator>
#include <stdexcept>

#include "links/LargeBufferAllocator.h"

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
    std::size_t have = 0;
    ssize_t got = 1;
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        m_blockSize = static_cast<std::size_t>(info.st_size);
        m_block = LargeBufferAllocator<char>().allocate(m_blockSize);
        while (have < m_blockSize && (got = ::read(fd, m_block + have, m_blockSize - have)) > 0) {
            have += static_cast<std::size_t>(got);
        }
        m_view = std::string_view(m_block, have);
    } else {
        char buffer[1 << 16];
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            m_copy.append(buffer, static_cast<std::size_t>(got));
        }
        m_view = m_copy;
    }
    ::close(fd);
    if (got < 0) {
        LargeBufferAllocator<char>().deallocate(m_block, m_blockSize);
        throw std::runtime_error("cannot read " + name);
    }
}

InputFile::~InputFile() {
    if (m_block != nullptr) LargeBufferAllocator<char>().deallocate(m_block, m_blockSize);
}

}  // namespace vantrel
