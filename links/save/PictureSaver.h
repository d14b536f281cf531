#pragma once

#include <functional>
#include <string>
#include <vector>

#include "links/picture/PictureFetch.h"
#include "links/save/SaveFolder.h"

namespace vantrel {

// A picture to save, and the name the user wants for it (percent-encoded or not); the address's
// last path segment when empty. The name is made safe before use (safeFileName).
struct SaveItem {
    std::string address;
    std::string wantedName;
};

// How one picture's save ended.
struct SaveOutcome {
    enum class Status { Saved, AlreadySaved, Failed };
    std::size_t index = 0;  // in the item list
    Status status = Status::Failed;
    std::string fileName;  // in the folder, when saved or already there
    std::string problem;   // why it failed, in English
};

// Fetches pictures and saves each whole one into a SaveFolder under its safe name, numbered
// "name (2).jpg" where the name holds other bytes; a file with the same bytes counts as saved.
class PictureSaver {
public:
    // Throws SaveFolderError when `folder` cannot be opened.
    explicit PictureSaver(std::string folder) : m_folder(std::move(folder)) {}

    const std::string& folder() const { return m_folder.path(); }

    // Fetches `items` under `options`' limits (the size cap, per-host and total transfers, time
    // limits, the stop token) and calls `onSaved` on the calling thread once per item, as each
    // ends. A picture that does not arrive whole fails with the fetch's reason (pictureProblem);
    // a cancelled one fails as "cancelled". Throws SaveFolderError when the folder cannot take a
    // file (full, read-only, gone): the run stops there, no partial file left behind, and what
    // `onSaved` throws passes out the same way.
    void save(const std::vector<SaveItem>& items, const PictureFetchOptions& options,
              const std::function<void(const SaveOutcome&)>& onSaved);

private:
    SaveFolder m_folder;
};

}  // namespace vantrel
