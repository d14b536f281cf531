#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace vantrel {

// The whole content of a file ('-' for `in`). A regular file is mapped into memory with its pages
// loaded up front: a 64 MB page then costs no copy and no page fault per 4 KiB.
class InputFile {
public:
    // Throws std::runtime_error naming the file when it cannot be read.
    InputFile(const std::string& name, std::istream& in);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::string_view bytes() const { return m_view; }

private:
    std::string m_copy;  // when not mapped
    void* m_mapping = nullptr;
    std::size_t m_mappedSize = 0;
    std::string_view m_view;
};

}  // namespace vantrel
