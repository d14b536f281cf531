#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {

// The folder cannot take more files: it has vanished, is read-only or full, or refuses writing.
// The message names the folder and says why.
struct SaveFolderError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A folder that pictures are saved into without a file ever half-written, replaced or followed
// through a link: each picture goes to a temporary file of its own in the folder, created
// exclusively (never through a symlink planted there), and takes its name only once it is whole,
// never over an existing file. Not for use from two threads at once.
class SaveFolder {
public:
    // Throws SaveFolderError when `path` is no folder that can be opened.
    explicit SaveFolder(std::string path);
    ~SaveFolder();
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    const std::string& path() const { return m_path; }

    struct Placed {
        std::string name;
        bool alreadyThere = false;  // a file of that name held the same bytes: nothing written
    };
    // Saves `bytes` under nameNumbered(1), else nameNumbered(2)... the first name that no file
    // of other bytes holds (a symlink, a folder or any other file counts as other bytes). Throws
    // SaveFolderError when writing fails, the temporary file removed.
    Placed place(const std::function<std::string(unsigned)>& nameNumbered, std::string_view bytes);

private:
    // place, with the temporary file written so far in `temporary` (empty once it has a name).
    Placed placeFrom(const std::function<std::string(unsigned)>& nameNumbered,
                     std::string_view bytes, std::string& temporary);
    enum class Existing { None, Same, Other };
    // What the folder holds under `name`, compared with `bytes` without following a symlink.
    Existing compare(const std::string& name, std::string_view bytes) const;
    // A new temporary file in the folder holding `bytes`; returns its name.
    std::string writeTemporary(std::string_view bytes);
    // Gives the temporary file `name`; false when `name` exists, which is never replaced. Throws
    // SaveFolderError, the temporary file removed, on any other failure.
    bool rename(const std::string& temporary, const std::string& name);
    void remove(const std::string& name) noexcept;
    [[noreturn]] void fail(std::string_view doing, int error) const;

    std::string m_path;
    std::intptr_t m_handle = -1;  // the open folder, where the system has such a thing
    unsigned m_temporaries = 0;
};

}  // namespace vantrel
