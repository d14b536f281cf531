#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/LinksOutput.h"
#include "links/fetch/FetchPage.h"
#include "links/picture/PictureFetch.h"
#include "links/save/PictureSaver.h"
#include "listing/CodeTemplate.h"

namespace vantrel {

// The pictures' limits under the page fetch's options: each picture within its own size cap.
PictureFetchOptions pictureFetchOptions(const FetchOptions& fetch);

// --full-size: replaces each of `addresses` by its original where a rule names one and fetching
// it proves it (chooseFullSize). Returns the original of each thumbnail replaced, by the
// thumbnail's address; with `verbose`, tells `err` of each and its size.
Originals upgradeToFullSize(std::vector<std::string>& addresses, const FetchOptions& fetch,
                            bool verbose, std::ostream& err);

// --save: the listed pictures saved into one folder over the whole run, named by the file name of
// their address or by a template of the user's ({n} counting across the run).
class SaveRun {
public:
    // Throws SaveFolderError when `folder` cannot be opened.
    SaveRun(std::string folder, std::optional<CodeTemplate> nameTemplate, std::string title,
            std::string link);

    // Saves `addresses`, telling `err` of each failure (and, with `verbose`, of each file).
    // Throws SaveFolderError when the folder cannot take a file.
    void save(const std::vector<std::string>& addresses, const FetchOptions& fetch, bool verbose,
              std::ostream& err);

    // "saved 3 pictures into DIR (1 already there), 1 failed", for the end of the run.
    std::string summary() const;
    bool anyFailed() const { return m_failed > 0; }

private:
    PictureSaver m_saver;
    std::optional<CodeTemplate> m_nameTemplate;
    std::string m_title, m_link;
    std::size_t m_numbered = 0;
    std::size_t m_saved = 0, m_alreadyThere = 0, m_failed = 0;
};

}  // namespace vantrel
