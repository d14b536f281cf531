#include "cli/InputFile.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "links/base/LargeBufferAllocator.h"

namespace vantrel {

InputFile::InputFile(const std::string& name, std::istream& in) {
    if (name == "-") {
        m_copy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        m_view = m_copy;
        return;
    }
    std::error_code error;
    const auto status = std::filesystem::status(name, error);
    std::ifstream file;
    if (!error && !std::filesystem::is_directory(status)) file.open(name, std::ios::binary);
    if (!file.is_open()) throw std::runtime_error("cannot read " + name);
    const auto size = std::filesystem::is_regular_file(status)
                          ? std::filesystem::file_size(name, error)
                          : std::uintmax_t{0};
    if (!error && size > 0) {
        m_blockSize = static_cast<std::size_t>(size);
        m_block = LargeBufferAllocator<char>().allocate(m_blockSize);
        file.read(m_block, static_cast<std::streamsize>(m_blockSize));
        m_view = std::string_view(m_block, static_cast<std::size_t>(file.gcount()));
    } else {
        // Pipes, devices and files that report no size are read to their end.
        m_copy.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        m_view = m_copy;
    }
    if (file.bad()) {
        if (m_block != nullptr) LargeBufferAllocator<char>().deallocate(m_block, m_blockSize);
        throw std::runtime_error("cannot read " + name);
    }
}

InputFile::~InputFile() {
    if (m_block != nullptr) LargeBufferAllocator<char>().deallocate(m_block, m_blockSize);
}

}  // namespace vantrel
