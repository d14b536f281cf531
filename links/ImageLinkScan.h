#pragma once

#include <string>
#include <string_view>

#include "UniqueLinks.h"

namespace vantrel {

// The scan behind ExtractImageLinksFromPage, its addresses left back to back in one buffer:
// for callers that write a huge page's addresses out and need no string of their own for each.
UniqueLinks scanImageLinks(const std::string& pageAddress, std::string_view page);

}  // namespace vantrel
