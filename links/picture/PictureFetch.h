#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "links/fetch/FetchPage.h"
#include "links/picture/PictureHeader.h"

namespace vantrel {

inline constexpr std::size_t kPictureMaxBytes = std::size_t{32} << 20;

struct PictureFetchOptions {
    // The limits of each picture (its connect, stall and time limits; maxBytes defaults to
    // kPictureMaxBytes). Its stop token ends every transfer; its progress is not called.
    FetchOptions fetch = [] {
        FetchOptions options;
        options.maxBytes = kPictureMaxBytes;
        return options;
    }();
    std::size_t transfersPerHost = 6;
    std::size_t transfersInAll = 32;
    // When not empty, each picture is fetched once more with this address as its Referer, as a
    // forum page showing it would send it, to tell whether the server refuses such pages.
    std::string foreignReferer;
};

// How one picture's fetch ended.
struct PictureOutcome {
    std::size_t index = 0;  // in the address list
    FetchResult fetch;      // as fetchPage reports a page: the body (within maxBytes), status...
    PictureHeader header;   // read from the body
    // With a foreign Referer: whether the server answered it with an error or with bytes other
    // than it sent without one. Unset when not checked or when either answer did not come.
    std::optional<bool> hotlinkProtected;
};

// Fetches the pictures at `addresses` concurrently over libcurl's multi interface: at most
// `transfersPerHost` at a time from one host and `transfersInAll` in all, over HTTP/2 where a
// server offers it, without a Referer (on Windows one after the other through the system's HTTP
// service, without the hotlink check). Calls `onPicture` on the calling thread once per address,
// as each ends, in the order they end. A stop reports every picture not yet reported, as
// FetchProblem::Cancelled, at once. Whatever `onPicture` throws ends the fetch, every transfer
// cleaned up, and passes out of this call; nothing is ever thrown through libcurl.
void fetchPictures(const std::vector<std::string>& addresses, const PictureFetchOptions& options,
                   const std::function<void(PictureOutcome&&)>& onPicture);

}  // namespace vantrel
