#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "links/fetch/FetchPage.h"

namespace vantrel {

// How many fetches run at once.
struct ParallelLimits {
    std::size_t total = 4;
    std::size_t perHost = 2;  // to one host name, so that no site is flooded
};

// Fetches every address as fetchPage does, several at once within `limits` (at least one each),
// starting them in input order as far as the limits allow. Each fetch gets `options`, its time
// limit counted from its own start; a stop request ends them all (the ones not yet started end
// as Cancelled too); `options.progress` hears from every fetch, on Windows from several threads
// at once. `done` is called on the
// calling thread as each fetch ends, with the address's index and its result, which it may move
// from. Anything `done` throws ends the fetches under way and passes out of fetchPages.
void fetchPages(const std::vector<std::string>& addresses, const FetchOptions& options,
                const ParallelLimits& limits,
                const std::function<void(std::size_t index, FetchResult& result)>& done);

// The results in input order. Every body is held until the end: for a few pages; call the form
// above to handle each page as it arrives.
std::vector<FetchResult> fetchPages(const std::vector<std::string>& addresses,
                                    const FetchOptions& options, const ParallelLimits& limits = {});

}  // namespace vantrel
