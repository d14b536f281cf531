#pragma once

#include <string_view>
#include <vector>

namespace vantrel {

// One image candidate of a srcset attribute. `url` points into the parsed text.
struct SrcsetCandidate {
    std::string_view url;
    double width = 0;    // the w descriptor, 0 when there is none
    double density = 1;  // the x descriptor, 1 when there is none
};

// Appends the candidates of `srcset` to `candidates` as the HTML standard parses the attribute;
// candidates with broken descriptors are left out.
void parseSrcset(std::string_view srcset, std::vector<SrcsetCandidate>& candidates);

}  // namespace vantrel
