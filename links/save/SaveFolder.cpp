#include "links/save/SaveFolder.h"

#include <utility>

namespace vantrel {

// Far more than any run names alike; a folder this full of one name is refused, not walked on.
constexpr unsigned kMostNumbers = 10000;

SaveFolder::Placed SaveFolder::place(const std::function<std::string(unsigned)>& nameNumbered,
                                     std::string_view bytes) {
    std::string temporary;
    try {
        return placeFrom(nameNumbered, bytes, temporary);
    } catch (...) {
        if (!temporary.empty()) remove(temporary);
        throw;
    }
}

SaveFolder::Placed SaveFolder::placeFrom(const std::function<std::string(unsigned)>& nameNumbered,
                                         std::string_view bytes, std::string& temporary) {
    for (unsigned number = 1; number <= kMostNumbers; ++number) {
        std::string name = nameNumbered(number);
        const Existing existing = compare(name, bytes);
        if (existing == Existing::Same) {
            if (!temporary.empty()) remove(std::exchange(temporary, {}));
            return {std::move(name), true};
        }
        if (existing == Existing::Other) continue;
        if (temporary.empty()) temporary = writeTemporary(bytes);
        // Another writer may have taken the name since the look: the next number then.
        if (rename(temporary, name)) {
            temporary.clear();
            return {std::move(name), false};
        }
    }
    throw SaveFolderError("cannot save into " + m_path + ": " + std::to_string(kMostNumbers) +
                          " files already have the name " + nameNumbered(1));
}

}  // namespace vantrel
