#pragma once

// A fresh folder under the system's temporary folder for one test, removed with all it holds.

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vantrel::test {

class SaveTestFolder {
public:
    SaveTestFolder() {
        std::random_device random;
        for (;;) {
            const auto path =
                std::filesystem::temp_directory_path() /
                ("vantrel-save-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(path)) {
                m_path = path.string();
                return;
            }
        }
    }
    ~SaveTestFolder() {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    SaveTestFolder(const SaveTestFolder&) = delete;
    SaveTestFolder& operator=(const SaveTestFolder&) = delete;

    const std::string& path() const { return m_path; }

    // The names the folder holds, hidden ones included.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            found.insert(entry.path().filename().string());
        return found;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(m_path + "/" + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_path + "/" + name, std::ios::binary) << bytes;
    }

private:
    std::string m_path;
};

}  // namespace vantrel::test
