// Many pages at once: the transfer pool with one set of options for all.
#include "links/fetch/FetchPages.h"

#include "links/fetch/curl/CurlTransferPool.h"

namespace vantrel {

void fetchPages(const std::vector<std::string>& addresses, const FetchOptions& options,
                const ParallelLimits& limits,
                const std::function<void(std::size_t index, FetchResult& result)>& done) {
    std::vector<curl::PoolTransfer> transfers;
    transfers.reserve(addresses.size());
    for (const std::string& address : addresses) transfers.push_back({address, &options});
    curl::runTransfers(transfers, {limits.total, limits.perHost, false, options.stop}, done);
}

}  // namespace vantrel
