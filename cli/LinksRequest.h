#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/CodeLines.h"
#include "cli/CommandLine.h"
#include "cli/PictureProbe.h"
#include "links/fetch/FetchPage.h"
#include "links/fetch/FetchPages.h"
#include "links/page/PageScan.h"
#include "listing/CodeTemplate.h"
#include "listing/FilterList.h"

namespace vantrel {

// A command line resolved: every value read and every conflict checked, before anything is read
// or written. Where the pages come from stays as typed; the run reads them.
struct LinksRequest {
    std::vector<std::string> addresses;     // typed on the line
    std::optional<std::string> inputFile;   // page addresses, one a line, fetched after them
    std::optional<std::string> pageFile;    // the page itself, its address the one typed
    std::optional<std::string> listFile;    // picture addresses instead of a page
    std::optional<std::string> outputFile;  // none for standard output
    FetchOptions fetch;                     // for pages and pictures alike
    ParallelLimits parallel;
    std::optional<CodeLines> codes;    // none when the addresses go out as they are
    std::optional<FilterList> filter;  // for JSON and the pictures' options
    std::optional<MinimumSize> minimum;
    ScanMode mode = ScanMode::Default;
    std::string localeName;  // whose usual set undeclared pages may be in
    bool raw = false, verbose = false, quiet = false, json = false;
    bool failOnHttpError = false, probe = false;
    bool fullSize = false;                  // originals in place of thumbnails, when proven
    std::optional<std::string> saveFolder;  // where --save puts the listed pictures
    std::optional<CodeTemplate> saveName;   // their names; none for the address's file name
    std::string title, link;                // for the fields of --save-name

    // What the page scan is asked for on the page at `address`, finally read from
    // `finalAddress`; the set is looked for in full only when --verbose shows it.
    PageScanRequest scanRequest(const std::string& address, std::string finalAddress = {}) const;
};

// Resolves `line`, whose help and version the caller has answered. Throws UsageError with the
// message of the first problem, in the order the options are looked at.
LinksRequest resolveRequest(const CommandLine& line);

}  // namespace vantrel
