#pragma once

#include <string_view>

namespace vantrel {

// Whether the media query list `query` (the prelude of an @media rule) holds for a browser
// window on a 1920x1080 screen of a desktop: media types all and screen; width, height and their
// device- forms (px, em and rem of 16px), orientation landscape, aspect-ratio, resolution and
// device-pixel-ratio 1, a fine pointer that hovers, colour, light colour scheme, no reduced
// motion; "not", "only", "and", "or" and comma lists. A query with a feature it does not know
// holds not, as the standard says of an unknown feature.
bool mediaHoldsOnScreen(std::string_view query);

}  // namespace vantrel
