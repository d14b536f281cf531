#pragma once

#include <fstream>
#include <string>

namespace vantrel {

// A file written under a temporary name beside its own and moved into place by commit(), so that
// nobody ever sees it half written and a run that fails leaves the old file as it was. The new
// file gets the old one's permissions, or the usual ones for a new file.
class OutputFile {
public:
    // Throws std::runtime_error naming the file when its folder takes no new file.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return m_stream; }
    // Closes the temporary file and renames it over the file. Throws std::runtime_error.
    void commit();

private:
    std::string m_path, m_temporary;
    std::ofstream m_stream;
    bool m_committed = false;
};

}  // namespace vantrel
