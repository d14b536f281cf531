#include "listing/FilterList.h"

#include <algorithm>
#include <stdexcept>

#include "links/base/AsciiText.h"
#include "listing/Unit_Function.h"

namespace vantrel {

namespace {

bool isExtension(std::string_view entry) {
    return !entry.empty() && std::all_of(entry.begin(), entry.end(), vantrel::isAsciiAlphanumeric);
}

std::string lowerCased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), vantrel::lowerAscii);
    return lower;
}

}  // namespace

FilterList::FilterList(const ImageFilter& named) { add(named); }

FilterList::FilterList(std::string_view list) {
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        const auto named =
            std::find_if(kImageFilters.begin(), kImageFilters.end(),
                         [&](const ImageFilter& filter) { return filter.key == entry; });
        if (named != kImageFilters.end()) {
            add(*named);
        } else if (isExtension(entry)) {
            m_lowerSuffixes.push_back("." + lowerCased(entry));
        } else {
            throw std::invalid_argument("unknown filter '" + std::string(entry) +
                                        "'; accepted: all, jpg, jpeg, gif, png, bmp or another "
                                        "extension of letters and digits, in a comma list");
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

void FilterList::add(const ImageFilter& named) {
    if (named.suffix) {
        m_lowerSuffixes.push_back(lowerCased(*named.suffix));
    } else {
        m_all = true;
    }
}

bool FilterList::hasOneOfTheSuffixes(std::string_view line) const {
    for (const std::string& suffix : m_lowerSuffixes) {
        if (vantrel::equalsAsciiNoCase(RightPart(line, static_cast<std::uint16_t>(suffix.size())),
                                       suffix))
            return true;
    }
    return false;
}

}  // namespace vantrel
