// The pictures through the transfer pool; with a foreign Referer each is fetched twice, the two
// answers compared once both are in.
#include "links/picture/PictureFetch.h"

#include <unordered_map>
#include <utility>

#include "links/fetch/curl/CurlTransferPool.h"

namespace vantrel {
namespace {

std::optional<bool> hotlinkProtected(const FetchResult& plain, const FetchResult& foreign) {
    const bool plainShown =
        plain.opened && plain.httpStatus < 400 && plain.problem != FetchProblem::Cancelled;
    if (!plainShown || !foreign.opened || foreign.problem == FetchProblem::Cancelled)
        return std::nullopt;
    return foreign.httpStatus >= 400 || foreign.body != plain.body;
}

void report(const std::function<void(PictureOutcome&&)>& onPicture, std::size_t index,
            FetchResult& result, std::optional<bool> hotlink) {
    PictureOutcome outcome;
    outcome.index = index;
    outcome.header = readPictureHeader(result.body);
    outcome.fetch = std::move(result);
    outcome.hotlinkProtected = hotlink;
    onPicture(std::move(outcome));
}

}  // namespace

void fetchPictures(const std::vector<std::string>& addresses, const PictureFetchOptions& options,
                   const std::function<void(PictureOutcome&&)>& onPicture) {
    // A picture as a visitor typing its address gets it, then as the forum's page would.
    FetchOptions plain = options.fetch;
    plain.referer.clear();
    plain.progress = nullptr;
    FetchOptions foreign = plain;
    foreign.referer = options.foreignReferer;
    const bool checked = !options.foreignReferer.empty();
    const std::size_t perPicture = checked ? 2 : 1;

    // A picture's transfers follow each other: index * perPicture without the Referer, the next
    // with it.
    std::vector<curl::PoolTransfer> transfers;
    transfers.reserve(addresses.size() * perPicture);
    for (const std::string& address : addresses) {
        transfers.push_back({address, &plain});
        if (checked) transfers.push_back({address, &foreign});
    }
    // The first of a picture's two answers, until the other comes.
    std::unordered_map<std::size_t, FetchResult> halves;
    const curl::PoolSettings settings{options.transfersInAll, options.transfersPerHost, true,
                                      options.fetch.stop};
    curl::runTransfers(transfers, settings, [&](std::size_t transfer, FetchResult& result) {
        const std::size_t index = transfer / perPicture;
        if (!checked) return report(onPicture, index, result, std::nullopt);
        const auto half = halves.find(index);
        if (half == halves.end()) {
            halves.emplace(index, std::move(result));
            return;
        }
        FetchResult other = std::move(half->second);
        halves.erase(half);
        const bool isForeign = transfer % 2 == 1;
        FetchResult& plainAnswer = isForeign ? other : result;
        const FetchResult& foreignAnswer = isForeign ? result : other;
        report(onPicture, index, plainAnswer, hotlinkProtected(plainAnswer, foreignAnswer));
    });
}

}  // namespace vantrel
