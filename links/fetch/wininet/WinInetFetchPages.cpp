// Windows: each fetch through the system's HTTP service on a thread of its own, within the limits;
// the results are handed over on the calling thread.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "links/fetch/FetchPages.h"
#include "links/fetch/TransportCommon.h"

namespace vantrel {

void fetchPages(const std::vector<std::string>& addresses, const FetchOptions& options,
                const ParallelLimits& limits,
                const std::function<void(std::size_t index, FetchResult& result)>& done) {
    const std::size_t total = std::max<std::size_t>(limits.total, 1);
    const std::size_t perHost = std::max<std::size_t>(limits.perHost, 1);
    std::vector<std::string> hosts;
    for (const std::string& address : addresses) hosts.push_back(fetch::hostOf(address));
    std::deque<std::size_t> waiting;
    for (std::size_t i = 0; i < addresses.size(); ++i) waiting.push_back(i);
    std::map<std::string, std::size_t> perHostCount;
    std::size_t running = 0;

    std::mutex mutex;
    std::condition_variable ended;
    std::deque<std::pair<std::size_t, FetchResult>> results;  // guarded by `mutex`
    // Declared last, so joined first: on every path, what `done` throws included, no thread
    // outlives the state it writes to.
    std::list<std::jthread> threads;

    while (!waiting.empty() || running > 0) {
        for (auto it = waiting.begin(); it != waiting.end() && running < total;) {
            const std::size_t index = *it;
            if (perHostCount[hosts[index]] >= perHost) {
                ++it;
                continue;
            }
            it = waiting.erase(it);
            ++running;
            ++perHostCount[hosts[index]];
            threads.emplace_back([&, index] {
                FetchResult result;
                try {
                    // Each page's body pieces go out under its own index.
                    FetchOptions own = options;
                    if (options.bodyPieces) {
                        own.bodyPieces = [&options, index](std::size_t, std::string_view piece,
                                                           std::string_view contentType) {
                            options.bodyPieces(index, piece, contentType);
                        };
                    }
                    result = fetchPage(addresses[index], own);
                } catch (const std::bad_alloc&) {
                    result.problem = FetchProblem::OutOfMemory;
                    result.error = fetch::ownReason(FetchProblem::OutOfMemory, options);
                }
                const std::lock_guard lock(mutex);
                results.emplace_back(index, std::move(result));
                ended.notify_one();
            });
        }
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return !results.empty(); });
        auto [index, result] = std::move(results.front());
        results.pop_front();
        lock.unlock();
        --running;
        --perHostCount[hosts[index]];
        done(index, result);
    }
}

}  // namespace vantrel
