#include "listing/CodeList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using vantrel::AddressOrigin;
using vantrel::CodeStyle;
using vantrel::CodeTemplate;
using vantrel::FilterList;
using vantrel::appendCodeList;
using vantrel::kCodeFormats;
using vantrel::longestCodeLines;
using vantrel::withBracketsEncoded;

using Lines = std::vector<std::string>;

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
        EXPECT_EQ(CodeStyle(choice.format, "", "").usesSquareBrackets(), squared) << choice.key;
    }
    const std::string line =
        FormatCodeLine(withBracketsEncoded(injected), CodeFormat::BbcodeLinked, "", "");
    EXPECT_EQ(line.find("[url=http://evil"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '['), 4) << line;
}

TEST(CodeList, BuildsEveryFormatInSourceOrder) {
    const Lines source = {"http://h/1.gif", "", "http://h/1.gif", "http://h/2.png"};
    struct Case {
        CodeFormat format;
        std::string_view filter;
        Lines want;
    };
    const Case cases[] = {
        {CodeFormat::NoStyle, "all", source},
        {CodeFormat::Ubb,
         "all",
         {"[img]http://h/1.gif[/img]", "[img][/img]", "[img]http://h/1.gif[/img]",
          "[img]http://h/2.png[/img]"}},
        {CodeFormat::Html,
         "gif",
         {R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)",
          R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)"}},
        {CodeFormat::Html,
         "all",
         {R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)",
          R"(<img alt="t" src="" border="0" ><br/>)",
          R"(<img alt="t" src="http://h/1.gif" border="0" ><br/>)",
          R"(<img alt="t" src="http://h/2.png" border="0" ><br/>)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildCodeList(source, FilterList(c.filter), CodeStyle(c.format, "t", ""),
                                AddressOrigin::Page),
                  c.want)
            << static_cast<int>(c.format) << " " << c.filter;
    }
    EXPECT_TRUE(BuildCodeList({}, FilterList("all"), CodeStyle(CodeFormat::Html, "t", "l"),
                              AddressOrigin::Page)
                    .empty());
}

// Every style over addresses with brackets and quotes, with and without a title and a link,
// from a page and from the user: only a page's brackets in square-bracket code are encoded, and
// then no address adds a tag of its own; quotes and the user's own text pass unchanged.
TEST(CodeList, BuildsEveryStyleOverEveryKindOfAddress) {
    struct Style {
        std::string_view name;
        std::optional<CodeFormat> format;  // else the template
        std::string_view templateText;
        bool squared;
    };
    const Style styles[] = {
        {"plain", CodeFormat::NoStyle, "", false},
        {"html", CodeFormat::Html, "", false},
        {"ubb", CodeFormat::Ubb, "", true},
        {"markdown", CodeFormat::Markdown, "", false},
        {"bbcode-linked", CodeFormat::BbcodeLinked, "", true},
        {"square template", std::nullopt, "[img]{address}[/img]{n}", true},
        {"html template", std::nullopt, "{n}<img src=\"{address}\" alt=\"{title}\">{link}", false},
    };
    struct Address {
        std::string_view asListed, encoded;
    };
    const Address addresses[] = {
        {"http://h/a.jpg", "http://h/a.jpg"},
        {"http://h/a.jpg[/img][url=http://evil.example/]x.jpg",
         "http://h/a.jpg%5B/img%5D%5Burl=http://evil.example/%5Dx.jpg"},
        {"http://h/\"q\"'s.jpg?a[]=<1>&b", "http://h/\"q\"'s.jpg?a%5B%5D=<1>&b"},
        {"]", "%5D"},
        {"", ""},
    };
    const std::pair<std::string_view, std::string_view> titlesAndLinks[] = {
        {"", ""}, {"T \"q\" [b]", ""}, {"", "http://l/[x]"}, {"T", " "}};
    for (const Style& s : styles) {
        for (const auto& [title, link] : titlesAndLinks) {
            const auto styleOf = [&] {
                return s.format ? CodeStyle(*s.format, std::string(title), std::string(link))
                                : CodeStyle(CodeTemplate(s.templateText), std::string(title),
                                            std::string(link));
            };
            const CodeStyle style = styleOf();
            const auto expected = [&](std::string_view address, std::size_t number) {
                return s.format ? FormatCodeLine(address, *s.format, title, link)
                                : CodeTemplate(s.templateText).format(address, title, link, number);
            };
            const std::string clean = style.line("http://h/a.jpg", AddressOrigin::Page, 1);
            for (const Address& address : addresses) {
                for (const AddressOrigin origin : {AddressOrigin::Page, AddressOrigin::User}) {
                    const bool encoded = origin == AddressOrigin::Page && s.squared;
                    const std::string_view shown = encoded ? address.encoded : address.asListed;
                    const Lines lines = BuildCodeList(Lines{std::string(address.asListed), "x.gif",
                                                            std::string(address.asListed)},
                                                      FilterList("all"), style, origin);
                    const auto input = [&] {
                        return std::string(s.name) + " title '" + std::string(title) + "' link '" +
                               std::string(link) + "' address '" + std::string(address.asListed) +
                               "' from " + (origin == AddressOrigin::Page ? "page" : "user");
                    };
                    ASSERT_EQ(lines.size(), 3u) << input();
                    EXPECT_EQ(lines[0], expected(shown, 1)) << input();
                    EXPECT_EQ(lines[2], expected(shown, 3)) << input();
                    if (encoded) {
                        EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '['),
                                  std::count(clean.begin(), clean.end(), '['))
                            << input() << ": " << lines[0];
                    }
                }
            }
        }
    }
}

// The builder numbers the lines it keeps, on from those before, as a run over many pages does.
TEST(CodeList, NumbersKeptLinesOnFromThoseBefore) {
    const Lines source = {"http://h/a.gif", "http://h/b.jpg", "http://h/c.JPG"};
    const CodeStyle style(CodeTemplate("{n}:{name}"), "", "");
    Lines lines = {"earlier"};
    EXPECT_EQ(appendCodeList(lines, source, FilterList("jpg"), style, AddressOrigin::User, 5), 2u);
    EXPECT_EQ(lines, (Lines{"earlier", "6:b.jpg", "7:c.JPG"}));
    EXPECT_EQ(appendCodeList(lines, source, FilterList("png"), style, AddressOrigin::User, 7), 0u);
    EXPECT_EQ(lines.size(), 3u);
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
    const Lines lines = BuildCodeList({address}, FilterList("jpg"),
                                      CodeStyle(CodeFormat::Ubb, "", ""), AddressOrigin::Page);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[img]" + address + "[/img]");
}

}  // namespace
