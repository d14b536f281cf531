#include "listing/PixelSizeCode.h"

namespace vantrel {

namespace {

// Html lines end in a fixed tail after the address; the last border attribute is the tail's,
// whatever the title, link and address hold.
void addPixelSize(std::string& line, PixelSize size) {
    constexpr std::string_view kBorder = " border=\"0\"";
    const std::size_t at = line.rfind(kBorder);
    if (at == std::string::npos) return;
    line.insert(at + kBorder.size(), " width=\"" + std::to_string(size.width) + "\" height=\"" +
                                         std::to_string(size.height) + "\"");
}

}  // namespace

void addPixelSizes(std::vector<std::string>& htmlLines, const std::vector<std::string>& source,
                   const FilterList& filter,
                   const std::function<std::optional<PixelSize>(std::string_view)>& sizeOf) {
    std::size_t line = 0;
    for (const std::string& address : source) {
        if (!filter.passes(address)) continue;
        if (line >= htmlLines.size()) return;
        if (const auto size = sizeOf(address)) addPixelSize(htmlLines[line], *size);
        ++line;
    }
}

}  // namespace vantrel
