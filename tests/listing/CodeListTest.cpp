#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listing/CodeList.h"
#include "listing/Unit_Function.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RightPart, TakesRightmostBytes) {
    struct Case {
        std::string_view text;
        std::uint16_t count;
        std::string_view want;
    };
    const Case cases[] = {
        {"photo.jpeg", 4, "jpeg"},
        {"photo.jpeg", 5, ".jpeg"},
        {"abc", 3, "abc"},
        {"abc", 4, "abc"},
        {"abc", 0, ""},
        {"", 4, ""},
        {"abc", 65535, "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(RightPart(c.text, c.count), c.want) << c.text << c.count;
}

TEST(CodeList, FormatsEachFormExactly) {
    struct Case {
        CodeFormat format;
        std::string_view title, link, want;
    };
    const std::string_view address = "http://h/a.jpg";
    const Case cases[] = {
        {CodeFormat::NoStyle, "T", "http://l/", "http://h/a.jpg"},
        {CodeFormat::Html, "T", "http://l/",
         R"(<a href="http://l/" target="_blank"><img alt="T" src="http://h/a.jpg" border="0" ></a><br/>)"},
        {CodeFormat::Html, "T", "", R"(<img alt="T" src="http://h/a.jpg" border="0" ><br/>)"},
        {CodeFormat::Html, "", "", R"(<img alt="" src="http://h/a.jpg" border="0" ><br/>)"},
        {CodeFormat::Html, "", " ",
         R"(<a href=" " target="_blank"><img alt="" src="http://h/a.jpg" border="0" ></a><br/>)"},
        {CodeFormat::Ubb, "T", "http://l/", "[url=http://l/][img]http://h/a.jpg[/img][/url]"},
        {CodeFormat::Ubb, "T", "", "[img]http://h/a.jpg[/img]"},
        {CodeFormat::Ubb, "", " ", "[url= ][img]http://h/a.jpg[/img][/url]"},
        {CodeFormat::Html, R"(<"&'>)", R"(a"b&c)",
         R"(<a href="a"b&c" target="_blank"><img alt="<"&'>" src="http://h/a.jpg" border="0" ></a><br/>)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCodeLine(address, c.format, c.title, c.link), c.want)
            << static_cast<int>(c.format) << " title '" << c.title << "' link '" << c.link << "'";
    }
    // The fixed pieces: 67 and 36 characters beyond link, title and address.
    EXPECT_EQ(FormatCodeLine("a", CodeFormat::Html, "t", "l").size(), 67u + 3);
    EXPECT_EQ(FormatCodeLine("a", CodeFormat::Html, "t", "").size(), 36u + 2);
}

TEST(CodeList, FormatsMarkdownAndLinkedBbcode) {
    struct Case {
        CodeFormat format;
        std::string_view title, link, want;
    };
    const Case cases[] = {
        {CodeFormat::Markdown, "T", "", "![T](http://h/a.jpg)"},
        {CodeFormat::Markdown, "", "", "![](http://h/a.jpg)"},
        {CodeFormat::Markdown, "T", "http://l/", "[![T](http://h/a.jpg)](http://l/)"},
        // The picture links to itself: neither the title nor the link is read.
        {CodeFormat::BbcodeLinked, "T", "http://l/",
         "[url=http://h/a.jpg][img]http://h/a.jpg[/img][/url]"},
        {CodeFormat::BbcodeLinked, "", "", "[url=http://h/a.jpg][img]http://h/a.jpg[/img][/url]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatCodeLine("http://h/a.jpg", c.format, c.title, c.link), c.want)
            << static_cast<int>(c.format) << " title '" << c.title << "' link '" << c.link << "'";
    }
}

// A page's address that holds forum tags must not close the picture's tag and open its own.
TEST(CodeList, EncodesBracketsOfPageAddresses) {
    const std::string injected = "http://h/pic.jpg[/img][url=http://evil.example/]x.jpg";
    EXPECT_EQ(withBracketsEncoded(injected),
              "http://h/pic.jpg%5B/img%5D%5Burl=http://evil.example/%5Dx.jpg");
    EXPECT_EQ(withBracketsEncoded("http://h/a%5B1%5D.jpg"), "http://h/a%5B1%5D.jpg");
    EXPECT_EQ(withBracketsEncoded(""), "");
    for (const auto& choice : kCodeFormats) {
        const bool squared =
            choice.format == CodeFormat::Ubb || choice.format == CodeFormat::BbcodeLinked;
        EXPECT_EQ(usesSquareBrackets(choice.format), squared) << choice.key;
    }
    const std::string line =
        FormatCodeLine(withBracketsEncoded(injected), CodeFormat::BbcodeLinked, "", "");
    EXPECT_EQ(line.find("[url=http://evil"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '['), 4) << line;
}

TEST(CodeList, FiltersBySuffix) {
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
        EXPECT_EQ(BuildCodeList(source, kImageFilters[i].suffix, CodeFormat::NoStyle, "", ""),
                  cases[i].want)
            << cases[i].filter;
    }
}

TEST(CodeList, BuildsEveryFormatInSourceOrder) {
    const Lines source = {"http://h/1.gif", "", "http://h/1.gif", "http://h/2.png"};
    struct Case {
        CodeFormat format;
        std::optional<std::string_view> suffix;
        Lines want;
    };
    const Case cases[] = {
        {CodeFormat::NoStyle, std::nullopt, source},
        {CodeFormat::Ubb,
         std::nullopt,
         {"[img]http://h/1.gif[/img]", "[img][/img]", "[img]http://h/1.gif[/img]",
          "[img]http://h/2.png[/img]"}},
        {CodeFormat::Html,
         ".gif",
         {R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)",
          R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)"}},
        {CodeFormat::Html,
         std::nullopt,
         {R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)",
          R"(<img alt="t" src="" border="0" ><br/>)",
          R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)",
          R"(<img alt="t" src="http://h/2.png" border="0" ><br/>)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildCodeList(source, c.suffix, c.format, "t", ""), c.want)
            << static_cast<int>(c.format);
    }
    EXPECT_TRUE(BuildCodeList({}, std::nullopt, CodeFormat::Html, "t", "l").empty());
}

// A list that makes room for longestCodeLines() first never outgrows it, in any format.
TEST(CodeList, NoLineLongerThanTheRoomMadeForIt) {
    for (const auto& choice : kCodeFormats) {
        for (const std::string_view title : {"", "title", "a much longer title of a picture"}) {
            for (const std::string_view link : {"", " ", "http://example.com/home"}) {
                for (const std::string_view address : {"", "a", "http://h/p.jpg"}) {
                    EXPECT_LE(FormatCodeLine(address, choice.format, title, link).size(),
                              longestCodeLines(1, address.size(), title.size(), link.size()))
                        << choice.key << " " << title << " " << link << " " << address;
                }
            }
        }
    }
}

TEST(CodeList, KeepsLongLinesWhole) {
    const std::string address = "http://h/" + std::string(10000, 'p') + ".jpg";
    const Lines lines = BuildCodeList({address}, ".jpg", CodeFormat::Ubb, "", "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[img]" + address + "[/img]");
}

}  // namespace
