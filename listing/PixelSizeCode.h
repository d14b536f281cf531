#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/FilterList.h"

namespace vantrel {

struct PixelSize {
    std::uint32_t width = 0, height = 0;
};

// Gives the Html code lines of `source` under `filter` the width and height of each picture
// whose size `sizeOf` knows, as width="W" height="H" after border="0"; the others stay as they
// are. `htmlLines` must be that list, line for line.
void addPixelSizes(std::vector<std::string>& htmlLines, const std::vector<std::string>& source,
                   const FilterList& filter,
                   const std::function<std::optional<PixelSize>(std::string_view)>& sizeOf);

}  // namespace vantrel
