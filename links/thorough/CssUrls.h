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

// A background address of a style sheet and the rule that gives it.
struct SheetBackground {
    std::string url;
    std::string selectors;   // the rule's selector list as written; empty outside a style rule
    bool mediaHolds = true;  // every @media around the rule holds on a 1920x1080 screen
};

// The addresses backgroundUrls(sheet, false) gives, each with its rule.
std::vector<SheetBackground> sheetBackgrounds(std::string_view sheet);

}  // namespace vantrel
