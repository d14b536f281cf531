#pragma once

#include <string_view>

namespace vantrel {

// The last path segment of an address, as it is written: after the last /, without a query or a
// fragment; empty for an address whose host has no path after it. A view into `address`.
constexpr std::string_view fileNameOf(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos) {
        const std::size_t path = address.find('/', scheme + 3);
        if (path == std::string_view::npos) return {};
        address.remove_prefix(path);
    }
    const std::size_t slash = address.rfind('/');
    return slash == std::string_view::npos ? address : address.substr(slash + 1);
}

}  // namespace vantrel
