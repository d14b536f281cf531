// Windows: one page after the other through the system's HTTP service.
#include "links/FetchPages.h"

namespace vantrel {

void fetchPages(const std::vector<std::string>& addresses, const FetchOptions& options,
                const ParallelLimits&,
                const std::function<void(std::size_t index, FetchResult& result)>& done) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        FetchResult result = fetchPage(addresses[i], options);
        done(i, result);
    }
}

}  // namespace vantrel
