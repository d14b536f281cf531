#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "links/scan/ImageLinkScan.h"

namespace vantrel::test {

// The scan of `page` as a reader of a file would run it: `piece` more bytes at each call, from
// where the scanner last asked to go on.
inline UniqueLinks scanInPieces(const std::string& address, std::string_view page,
                                std::size_t piece) {
    ImageLinkScanner scanner(address, page.size());
    std::size_t start = 0, end = 0;
    do {
        end = std::min(page.size(), end + piece);
        start = scanner.scan(page.substr(start, end - start), start, end == page.size());
    } while (end < page.size());
    return scanner.finish();
}

}  // namespace vantrel::test
