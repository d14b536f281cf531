// fetchPage over libcurl: the transfer pool with one transfer, whose multi interface lets a stop
// request wake the wait at once instead of at libcurl's next timeout.
#include "links/fetch/FetchPage.h"

#include <utility>
#include <vector>

#include "links/fetch/curl/CurlTransferPool.h"

namespace vantrel {

FetchResult fetchPage(const std::string& address, const FetchOptions& options) {
    FetchResult kept;
    curl::runTransfers({{address, &options}}, {1, 1, false, options.stop},
                       [&](std::size_t, FetchResult& result) { kept = std::move(result); });
    return kept;
}

}  // namespace vantrel
