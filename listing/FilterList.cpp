#include "listing/FilterList.h"

#include <stdexcept>

#include "listing/CodeList.h"

namespace {

bool isExtension(std::string_view entry) {
    if (entry.empty()) return false;
    for (const char c : entry) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

}  // namespace

FilterList::FilterList(std::string_view list) {
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        bool named = false;
        for (const ImageFilter& filter : kImageFilters) {
            if (filter.key != entry) continue;
            named = true;
            if (filter.suffix) {
                m_suffixes.emplace_back(*filter.suffix);
            } else {
                m_all = true;
            }
        }
        if (!named && !isExtension(entry))
            throw std::invalid_argument("unknown filter '" + std::string(entry) +
                                        "'; accepted: all, jpg, jpeg, gif, png, bmp or another "
                                        "extension of letters and digits, in a comma list");
        if (!named) m_suffixes.push_back("." + std::string(entry));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
}

bool FilterList::passes(std::string_view line) const {
    if (m_all) return true;
    for (const std::string& suffix : m_suffixes) {
        if (hasSuffix(line, suffix)) return true;
    }
    return false;
}
