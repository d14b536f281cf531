#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "links/FetchPage.h"

namespace vantrel {

// The smallest width and height a picture may have to be kept.
struct MinimumSize {
    std::uint32_t width = 0, height = 0;
};

// "WxH" (an x, an X or a ×) with whole numbers; nullopt for anything else.
std::optional<MinimumSize> parseMinimumSize(std::string_view text);

// Fetches the pictures at `addresses` (the page fetch's limits, each picture within its own
// size cap) and writes one tab-separated line per picture, in list order: HTTP status (- when no
// answer came), Content-Type as sent (-), bytes received, WxH (-), the address and, for a
// picture that shows no picture, why. With `minimum`, the pictures known to be smaller are left
// out. Returns whether every picture written arrived whole.
bool writePictureProbe(const std::vector<std::string>& addresses, const FetchOptions& fetch,
                       std::optional<MinimumSize> minimum, std::ostream& out);

// The addresses of `addresses` whose pictures are not known to be smaller than `minimum`, in
// their order (a picture whose size cannot be read is kept).
std::vector<std::string> largeEnoughPictures(const std::vector<std::string>& addresses,
                                             const FetchOptions& fetch, MinimumSize minimum);

}  // namespace vantrel
