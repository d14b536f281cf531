#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace vantrel {

// The whole content of a file ('-' for `in`). A regular file is read in one go into a buffer
// backed by huge pages: a 64 MB page is then scanned without a TLB miss every 4 KiB, which made
// even a mapped file slower than this copy.
class InputFile {
public:
    // Throws std::runtime_error naming the file when it cannot be read.
    InputFile(const std::string& name, std::istream& in);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::string_view bytes() const { return m_view; }

private:
    std::string m_copy;       // standard input, pipes and devices
    char* m_block = nullptr;  // regular files
    std::size_t m_blockSize = 0;
    std::string_view m_view;
};

}  // namespace vantrel
