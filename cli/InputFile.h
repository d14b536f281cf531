#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The content of a file ('-' for `in`), at most its first `cap` bytes. A regular file is read in
// one go into a buffer backed by huge pages: a 64 MB page is then scanned without a TLB miss
// every 4 KiB, which made even a mapped file slower than this copy.
class InputFile {
public:
    // Throws std::runtime_error naming the file when it cannot be read.
    InputFile(const std::string& name, std::istream& in, std::size_t cap);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::string_view bytes() const { return m_view; }
    // False when the file went on past the cap.
    bool whole() const { return m_whole; }

private:
    std::string m_copy;       // standard input, pipes and devices
    char* m_block = nullptr;  // regular files
    std::size_t m_blockSize = 0;
    std::string_view m_view;
    bool m_whole = true;
};

// The lines of a file ('-' for `in`), split at LF, a CR before it dropped; a break after the last
// line starts no further line. At most the first `cap` bytes are read, each line straight into a
// string of its own, so a file is never held twice. Throws std::runtime_error naming the file
// when it cannot be read.
struct InputLines {
    std::vector<std::string> lines;
    bool whole = true;  // false when the file went on past the cap
};
InputLines readInputLines(const std::string& name, std::istream& in, std::size_t cap);

}  // namespace vantrel
