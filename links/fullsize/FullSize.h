#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "links/picture/PictureFetch.h"
#include "links/picture/PictureHeader.h"

namespace vantrel {

// What became of one picture address.
struct FullSizeChoice {
    std::size_t index = 0;  // in the address list
    std::string address;    // the original's when upgraded, else the address as it was
    std::string thumbnail;  // the address it came from when upgraded, else empty
    PictureHeader header;   // of the original when upgraded; of the thumbnail when it was fetched
    std::vector<std::string_view> rules;  // the rules that made the original's address
    bool upgraded() const { return !thumbnail.empty(); }
};

// Whether the answer for an original may stand for a thumbnail of `thumbnail`'s size: status 200,
// the whole picture, its type read from its bytes and its pixel size at least the thumbnail's in
// both directions (the thumbnail's size known).
bool provesFullSize(const PictureOutcome& original, const PictureHeader& thumbnail);

// For each of `addresses` the rules rewrite, fetches the thumbnail and the rewritten address
// together (`options`' limits, stop token and all) and takes the rewritten one only when
// provesFullSize says so; every other address stays as it was. Returns one choice per address, in
// list order. Bodies are dropped as they arrive: only the headers are kept.
std::vector<FullSizeChoice> chooseFullSize(const std::vector<std::string>& addresses,
                                           const PictureFetchOptions& options);

}  // namespace vantrel
