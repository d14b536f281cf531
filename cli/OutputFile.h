#pragma once

#include <fstream>
#include <string>

namespace vantrel {

// A file written under a temporary name beside its own and moved into place by commit(), so that
// nobody ever sees it half written and a run that fails leaves the old file as it was. The new
// file gets the old one's permissions, or the usual ones for a new file. A symbolic link is
// followed: the file it leads to is the one replaced, the link stays. Anything else that is no
// regular file (a pipe, a device) is written straight into, as it cannot be replaced.
class OutputFile {
public:
    // Throws std::runtime_error naming the file when it is a folder, cannot be opened, or its
    // folder takes no new file.
    explicit OutputFile(const std::string& path);
    // Removes the temporary file unless committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return m_stream; }
    // Closes the temporary file and renames it over the file, or closes what was written into
    // straight. Throws std::runtime_error.
    void commit();

private:
    std::string m_path;       // as given, for messages
    std::string m_temporary;  // empty when written straight
    std::string m_target;     // the file replaced
    std::ofstream m_stream;
    bool m_committed = false;
};

}  // namespace vantrel
