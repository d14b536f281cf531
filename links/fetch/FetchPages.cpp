#include "links/fetch/FetchPages.h"

#include <utility>

namespace vantrel {

std::vector<FetchResult> fetchPages(const std::vector<std::string>& addresses,
                                    const FetchOptions& options, const ParallelLimits& limits) {
    std::vector<FetchResult> results(addresses.size());
    fetchPages(addresses, options, limits,
               [&](std::size_t index, FetchResult& result) { results[index] = std::move(result); });
    return results;
}

}  // namespace vantrel
