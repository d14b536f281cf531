#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The named file-type filters, left to right as the window shows them.
struct ImageFilter {
    std::string_view key;                    // what the command line calls it
    std::optional<std::string_view> suffix;  // none: every line passes
};

inline constexpr std::array<ImageFilter, 6> kImageFilters = {{
    {"all", std::nullopt},
    {"jpg", ".jpg"},
    {"jpeg", ".jpeg"},
    {"gif", ".gif"},
    {"png", ".png"},
    {"bmp", ".bmp"},
}};

// The filter row of `key`, looked up while compiling: a key that no row has does not compile.
consteval const ImageFilter& imageFilter(std::string_view key) {
    for (const ImageFilter& filter : kImageFilters) {
        if (filter.key == key) return filter;
    }
    throw "no image filter has this key";
}

// A choice of file types: named filters of kImageFilters, and any other extension of letters and
// digits (webp, avif...), which keeps the lines ending in a dot and that extension. A line passes
// a suffix when it ends with it, ASCII letter case ignored (bytes from 0x80 compared exactly), so
// a line shorter than the suffix never passes.
class FilterList {
public:
    // The one named filter.
    explicit FilterList(const ImageFilter& named);
    // A comma list of names and extensions. Throws std::invalid_argument naming the first entry
    // that is neither.
    explicit FilterList(std::string_view list);

    // Whether `line` is kept: every line under all, else a line with one of the suffixes.
    bool passes(std::string_view line) const { return m_all || hasOneOfTheSuffixes(line); }

private:
    void add(const ImageFilter& named);
    bool hasOneOfTheSuffixes(std::string_view line) const;

    bool m_all = false;
    std::vector<std::string> m_lowerSuffixes;
};

}  // namespace vantrel
