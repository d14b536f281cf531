#pragma once

#include <string_view>

#include "links/thorough/WebAddress.h"

namespace vantrel {

// What an address's own text tells of the picture it may name.

// Whether `path` ends in .jpg, .jpeg, .png, .gif, .bmp, .webp or .avif (any case).
bool hasPictureSuffix(std::string_view path);

// Whether an http or https `address` names a picture: by its path's suffix, or by a word of its
// query that is one of those suffixes' names ("?fm=webp", "?format=jpg", "?f=a.png").
bool namesPicture(const WebAddress& address);

// Whether `address` (as WebAddress writes it) is an icon, spacer or tracker rather than a picture
// anyone reposts: favicons and touch icons, spacer and 1x1 names, smileys and emoji, and the
// hosts of analytics and advertising counters.
bool isIconOrTracker(std::string_view address);

}  // namespace vantrel
