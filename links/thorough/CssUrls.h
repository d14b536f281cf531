#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The addresses given by url(...) in the background and background-image declarations of CSS
// text, in order, with CSS escapes decoded. `css` is a style attribute's declarations
// (`declarationsOnly`) or a style sheet; comments and the other properties are skipped, and the
// blocks of at-rules such as @media are searched like the sheet itself.
std::vector<std::string> backgroundUrls(std::string_view css, bool declarationsOnly);

}  // namespace vantrel
