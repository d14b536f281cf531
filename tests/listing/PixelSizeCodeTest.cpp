#include "listing/PixelSizeCode.h"

#include <gtest/gtest.h>

#include <map>

#include "listing/CodeList.h"

namespace {

using vantrel::AddressOrigin;
using vantrel::CodeStyle;
using vantrel::FilterList;
using vantrel::PixelSize;
using vantrel::addPixelSizes;

TEST(PixelSizeCode, WidthAndHeightAfterTheBorderOfEachKnownPicture) {
    // An address and a title that hold the attribute themselves must not move it.
    const std::vector<std::string> source = {"http://h/a.jpg", "http://h/b.png",
                                             "http://h/x border=\"0\" .jpg", "", "http://h/c.jpg"};
    const std::map<std::string, PixelSize, std::less<>> known = {
        {"http://h/a.jpg", {640, 480}}, {"http://h/x border=\"0\" .jpg", {1, 2}}};
    auto sizeOf = [&](std::string_view address) -> std::optional<PixelSize> {
        const auto found = known.find(address);
        if (found == known.end()) return std::nullopt;
        return found->second;
    };
    struct Case {
        std::string_view filter;
        std::string link;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"jpg",
         "",
         {R"(<img alt="t border="0"" src="http://h/a.jpg" border="0" width="640" height="480" ><br/>)",
          R"(<img alt="t border="0"" src="http://h/x border="0" .jpg" border="0" width="1" height="2" ><br/>)",
          R"(<img alt="t border="0"" src="http://h/c.jpg" border="0" ><br/>)"}},
        {"all",
         "http://l/",
         {R"(<a href="http://l/" target="_blank"><img alt="t border="0"" src="http://h/a.jpg" border="0" width="640" height="480" ></a><br/>)",
          R"(<a href="http://l/" target="_blank"><img alt="t border="0"" src="http://h/b.png" border="0" ></a><br/>)",
          R"(<a href="http://l/" target="_blank"><img alt="t border="0"" src="http://h/x border="0" .jpg" border="0" width="1" height="2" ></a><br/>)",
          R"(<a href="http://l/" target="_blank"><img alt="t border="0"" src="" border="0" ></a><br/>)",
          R"(<a href="http://l/" target="_blank"><img alt="t border="0"" src="http://h/c.jpg" border="0" ></a><br/>)"}},
    };
    for (const auto& c : cases) {
        const FilterList filter(c.filter);
        auto lines =
            BuildCodeList(source, filter, CodeStyle(CodeFormat::Html, "t border=\"0\"", c.link),
                          AddressOrigin::Page);
        addPixelSizes(lines, source, filter, sizeOf);
        EXPECT_EQ(lines, c.want) << c.filter << " " << c.link;
    }
}

}  // namespace
