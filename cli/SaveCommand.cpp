#include "cli/SaveCommand.h"

#include <algorithm>
#include <ostream>

#include "links/base/UserInfo.h"
#include "links/fullsize/FullSize.h"

namespace vantrel {

PictureFetchOptions pictureFetchOptions(const FetchOptions& fetch) {
    PictureFetchOptions options;
    options.fetch = fetch;
    options.fetch.maxBytes = std::min(fetch.maxBytes, kPictureMaxBytes);
    options.fetch.progress = nullptr;
    return options;
}

Originals upgradeToFullSize(std::vector<std::string>& addresses, const FetchOptions& fetch,
                            bool verbose, std::ostream& err) {
    Originals originals;
    for (FullSizeChoice& choice : chooseFullSize(addresses, pictureFetchOptions(fetch))) {
        if (!choice.upgraded()) continue;
        if (verbose) {
            err << "vantrel-links: full size " << choice.header.width << 'x' << choice.header.height
                << ": " << withHiddenPassword(choice.thumbnail) << " -> "
                << withHiddenPassword(choice.address) << "\n";
        }
        addresses[choice.index] = choice.address;
        originals.emplace(std::move(choice.thumbnail), std::move(choice.address));
    }
    return originals;
}

SaveRun::SaveRun(std::string folder, std::optional<CodeTemplate> nameTemplate, std::string title,
                 std::string link)
    : m_saver(std::move(folder)),
      m_nameTemplate(std::move(nameTemplate)),
      m_title(std::move(title)),
      m_link(std::move(link)) {}

void SaveRun::save(const std::vector<std::string>& addresses, const FetchOptions& fetch,
                   bool verbose, std::ostream& err) {
    std::vector<SaveItem> items;
    items.reserve(addresses.size());
    for (const std::string& address : addresses) {
        items.push_back({address, m_nameTemplate ? m_nameTemplate->format(address, m_title, m_link,
                                                                          ++m_numbered)
                                                 : std::string()});
    }
    m_saver.save(items, pictureFetchOptions(fetch), [&](const SaveOutcome& outcome) {
        const std::string shown = withHiddenPassword(addresses[outcome.index]);
        switch (outcome.status) {
            case SaveOutcome::Status::Saved:
                ++m_saved;
                if (verbose)
                    err << "vantrel-links: saved " << shown << " as " << outcome.fileName << "\n";
                break;
            case SaveOutcome::Status::AlreadySaved:
                ++m_alreadyThere;
                if (verbose)
                    err << "vantrel-links: " << shown << " is already saved as " << outcome.fileName
                        << "\n";
                break;
            case SaveOutcome::Status::Failed:
                ++m_failed;
                err << "vantrel-links: not saved: " << shown << ": " << outcome.problem << "\n";
                break;
        }
    });
}

std::string SaveRun::summary() const {
    std::string text = "saved " + std::to_string(m_saved) +
                       (m_saved == 1 ? " picture" : " pictures") + " into " + m_saver.folder();
    if (m_alreadyThere > 0) text += " (" + std::to_string(m_alreadyThere) + " already there)";
    if (m_failed > 0) text += ", " + std::to_string(m_failed) + " failed";
    return text;
}

}  // namespace vantrel
