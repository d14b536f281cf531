#pragma once

#include <string>
#include <string_view>
#include <vector>

// A choice of file types, as a comma list: the names of kImageFilters (all, jpg, jpeg, gif, png,
// bmp), each with its own rule, and any other extension of letters and digits (webp, avif...),
// which keeps the lines ending in a dot and that extension, ASCII letter case ignored.
class FilterList {
public:
    // Throws std::invalid_argument naming the first entry that is no extension.
    explicit FilterList(std::string_view list);

    // Whether `line` is kept: every line under all, else a line with one of the suffixes.
    bool passes(std::string_view line) const;

private:
    bool m_all = false;
    std::vector<std::string> m_suffixes;
};
