#include "listing/FilterList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vantrel::FilterList;
using vantrel::kImageFilters;

using Lines = std::vector<std::string>;

Lines kept(const FilterList& filter, const Lines& lines) {
    Lines passed;
    for (const auto& line : lines) {
        if (filter.passes(line)) passed.push_back(line);
    }
    return passed;
}

TEST(FilterList, KeepsTheTypesOfTheList) {
    const Lines source = {"a.jpg", "b.JPEG", "c.png", "d.webp",   "e.AVIF", "f.svg",
                          "g.gif", "h.bmp",  "jpg",   "i.webp?x", "",       "j.tiff"};
    struct Case {
        std::string_view list;
        Lines want;
    };
    const Case cases[] = {
        {"jpg,png", {"a.jpg", "c.png"}},
        {"jpg,png,webp,avif,svg", {"a.jpg", "c.png", "d.webp", "e.AVIF", "f.svg"}},
        {"webp", {"d.webp"}},
        {"JPG", {"a.jpg"}},
        {"jpeg", {"b.JPEG"}},
        {"tiff,bmp", {"h.bmp", "j.tiff"}},
        {"gif,all", source},
        {"png,png", {"c.png"}},
    };
    for (const auto& c : cases) EXPECT_EQ(kept(FilterList(c.list), source), c.want) << c.list;
}

// Each named filter keeps the lines that end in its suffix, ASCII letter case ignored, each as
// it is, in order and duplicates kept; anything after the extension fails every suffix.
TEST(FilterList, KeepsTheRulesOfTheNamedFilters) {
    const Lines source = {
        "x/a.JPG",     "x/b.jpg",        "x/c.Jpg",    "x/d.jpeg", ".jpg",    "jpg",
        "x/e.jpg?v=1", "x/f.jpg ",       "",           "x/g.gif",  "x/h.PNG", "x/i.bmp",
        "x/b.jpg",     "x/\xC3\xA9.GIF", "x/\xE9.jpG",
    };
    struct Case {
        std::string_view filter;
        Lines want;
    };
    const Case cases[] = {
        {"all", source},
        {"jpg", {"x/a.JPG", "x/b.jpg", "x/c.Jpg", ".jpg", "x/b.jpg", "x/\xE9.jpG"}},
        {"jpeg", {"x/d.jpeg"}},
        {"gif", {"x/g.gif", "x/\xC3\xA9.GIF"}},
        {"png", {"x/h.PNG"}},
        {"bmp", {"x/i.bmp"}},
    };
    ASSERT_EQ(std::size(cases), kImageFilters.size());
    for (std::size_t i = 0; i < kImageFilters.size(); ++i) {
        ASSERT_EQ(kImageFilters[i].key, cases[i].filter);
        // The window names its row, the command line its key: the same filter.
        EXPECT_EQ(kept(FilterList(kImageFilters[i]), source), cases[i].want) << cases[i].filter;
        EXPECT_EQ(kept(FilterList(cases[i].filter), source), cases[i].want) << cases[i].filter;
    }
}

TEST(FilterList, RefusesWhatIsNoExtension) {
    for (const std::string_view list : {"", ",", "jpg,", ",jpg", ".jpg", "jp g", "j-pg", "*"}) {
        EXPECT_THROW(FilterList{list}, std::invalid_argument) << "'" << list << "'";
    }
}

}  // namespace
