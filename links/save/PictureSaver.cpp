#include "links/save/PictureSaver.h"

#include "links/base/AddressFileName.h"
#include "links/picture/PictureProblem.h"
#include "links/save/SafeFileName.h"

namespace vantrel {

void PictureSaver::save(const std::vector<SaveItem>& items, const PictureFetchOptions& options,
                        const std::function<void(const SaveOutcome&)>& onSaved) {
    std::vector<std::string> addresses;
    addresses.reserve(items.size());
    for (const SaveItem& item : items) addresses.push_back(item.address);
    PictureFetchOptions plain = options;
    plain.foreignReferer.clear();
    fetchPictures(addresses, plain, [&](PictureOutcome&& picture) {
        const SaveItem& item = items[picture.index];
        SaveOutcome outcome;
        outcome.index = picture.index;
        outcome.problem = pictureProblem(picture);
        if (outcome.problem.empty()) {
            const std::string name = safeFileName(
                item.wantedName.empty() ? fileNameOf(item.address) : item.wantedName,
                picture.header.type);
            const SaveFolder::Placed placed =
                m_folder.place([&](unsigned number) { return numberedFileName(name, number); },
                               picture.fetch.body);
            picture.fetch.body = std::string();
            outcome.status = placed.alreadyThere ? SaveOutcome::Status::AlreadySaved
                                                 : SaveOutcome::Status::Saved;
            outcome.fileName = placed.name;
        }
        onSaved(outcome);
    });
}

}  // namespace vantrel
