#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "links/fetch/FetchPage.h"
#include "listing/FilterList.h"

namespace vantrel {

// The smallest width and height a picture may have to be kept.
struct MinimumSize {
    std::uint32_t width = 0, height = 0;
};

// "WxH" (an x, an X or a ×) with whole numbers; nullopt for anything else.
std::optional<MinimumSize> parseMinimumSize(std::string_view text);

// --probe and --min-size over the source lines that pass `filter` (all without one). Fetches their
// pictures (the page fetch's limits, each picture within its own size cap). With `probe`, writes
// one tab-separated line per picture, in list order: HTTP status (- when no answer came),
// Content-Type as sent (-), bytes received, WxH (-), the address and, for a picture that shows
// none, why; returns whether every picture written showed one. Otherwise leaves in `source` the
// passing lines whose pictures are not known to be smaller than `minimum` (a picture whose size
// cannot be read is kept) and returns nullopt. `minimum` leaves the smaller ones out of both.
std::optional<bool> runPictureOptions(std::vector<std::string>& source, const FilterList* filter,
                                      bool probe, std::optional<MinimumSize> minimum,
                                      const FetchOptions& fetch, std::ostream& out);

}  // namespace vantrel
