#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// What relative picture addresses are joined to, derived from the page address alone.
struct PageBase {
    std::string directory;  // the page's folder, ending in "/"; empty for a too-short address
    std::string siteRoot;   // the site's root, ending in "/"; empty when directory is
    std::string scheme;     // the bytes before "://", or empty when the address has none
    bool hasScheme = false;
};

// The query and fragment play no part. With "://" the host runs from there to the next "/";
// without it, slashes from the 9th byte on count. An address under 9 bytes gives empty paths
// (its scheme still serves values that begin with "//").
PageBase pageBaseOf(std::string_view address);

}  // namespace vantrel
