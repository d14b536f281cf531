#include "listing/FilterList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "listing/CodeList.h"

namespace {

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

// Each of the six named filters keeps exactly what its own rule keeps, alone or in a list.
TEST(FilterList, KeepsTheRulesOfTheNamedFilters) {
    const Lines source = {"x/a.JPG", "x/d.jpeg", ".jpg",    "jpg",     "x/e.jpg?v=1", "x/f.jpg ",
                          "",        "x/g.gif",  "x/h.PNG", "x/i.bmp", "x/\xE9.jpG"};
    for (const ImageFilter& filter : kImageFilters) {
        const Lines want = BuildCodeList(source, filter.suffix, CodeFormat::NoStyle, "", "");
        EXPECT_EQ(kept(FilterList(filter.key), source), want) << filter.key;
    }
}

TEST(FilterList, RefusesWhatIsNoExtension) {
    for (const std::string_view list : {"", ",", "jpg,", ",jpg", ".jpg", "jp g", "j-pg", "*"}) {
        EXPECT_THROW(FilterList{list}, std::invalid_argument) << "'" << list << "'";
    }
}

}  // namespace
