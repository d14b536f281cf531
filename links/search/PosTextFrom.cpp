#include "links/search/PosTextFrom.h"

#include <climits>

#include "links/search/SearchKernel.h"

namespace vantrel {

std::size_t findFolded(const SearchKernel& kernel, std::string_view pattern, std::string_view text,
                       std::size_t from) {
    if (pattern.empty() || pattern.size() > text.size()) return std::string_view::npos;
    const std::size_t last = text.size() - pattern.size();
    if (from > last) return std::string_view::npos;
    const std::size_t at = kernel.find(reinterpret_cast<const std::uint8_t*>(text.data()),
                                       reinterpret_cast<const std::uint8_t*>(pattern.data()),
                                       pattern.size(), from, last);
    return at == SIZE_MAX ? std::string_view::npos : at;
}

int posTextFromWith(const SearchKernel& kernel, std::string_view pattern, std::string_view text,
                    int offset) {
    // Positions are ints; a text beyond INT_MAX bytes is searched in its first INT_MAX bytes.
    const std::string_view searched = text.substr(0, INT_MAX);
    const std::size_t from = offset < 1 ? 0 : static_cast<std::size_t>(offset) - 1;
    const std::size_t at = findFolded(kernel, pattern, searched, from);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace vantrel

int PosTextFrom(std::string_view pattern, std::string_view text, int offset) {
    return vantrel::posTextFromWith(vantrel::chosenSearchKernel(), pattern, text, offset);
}
