// Windows: the pictures one after the other through the system's HTTP service, which sends no
// Referer of ours, so no hotlink check is made. Same contract as the libcurl build otherwise.
#include "links/picture/PictureFetch.h"

#include "links/fetch/TransportCommon.h"

namespace vantrel {

void fetchPictures(const std::vector<std::string>& addresses, const PictureFetchOptions& options,
                   const std::function<void(PictureOutcome&&)>& onPicture) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        PictureOutcome outcome;
        outcome.index = i;
        if (options.fetch.stop.stop_requested()) {
            outcome.fetch = fetch::failure(
                FetchProblem::Cancelled, fetch::ownReason(FetchProblem::Cancelled, options.fetch));
        } else {
            FetchOptions fetch = options.fetch;
            fetch.progress = nullptr;
            outcome.fetch = fetchPage(addresses[i], fetch);
            outcome.header = readPictureHeader(outcome.fetch.body);
        }
        onPicture(std::move(outcome));
    }
}

}  // namespace vantrel
