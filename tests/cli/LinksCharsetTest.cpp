// vantrel-links decodes a page's addresses from the page's character set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/LinksCommand.h"
#include "tests/cli/CommandRun.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using vantrel::test::LoopbackHttpServer;

// 图片/风景.jpg in GBK and 圖片/風景.jpg in Big5.
const std::string kGbkName = "\xCD\xBC\xC6\xAC/\xB7\xE7\xBE\xB0.jpg";
const std::string kBig5Name = "\xB9\xCF\xA4\xF9/\xAD\xB7\xB4\xBA.jpg";

std::string imageOf(const std::string& name) { return "<img src=\"" + name + "\">"; }

// ASCII text in UTF-16LE.
std::string utf16le(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) out += {c, '\0'};
    return out;
}

using vantrel::test::CommandRun;
using vantrel::test::run;

// LC_ALL for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) {
        if (const char* old = std::getenv("LC_ALL")) m_old = old;
        ::setenv("LC_ALL", name, 1);
    }
    ~ScopedLocale() {
        if (m_old) {
            ::setenv("LC_ALL", m_old->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
    }

private:
    std::optional<std::string> m_old;
};

struct Page {
    std::string headers, body;
};

TEST(LinksCharset, FetchedPagesWrittenAsUtf8) {
    const std::map<std::string, Page> pages = {
        {"/gbk/header", {"Content-Type: text/html; charset=gbk\r\n", imageOf(kGbkName)}},
        {"/gbk/meta", {"", "<meta charset=gb2312>" + imageOf(kGbkName)}},
        {"/gbk/undeclared", {"Content-Type: text/html\r\n", imageOf(kGbkName)}},
        {"/big5/header", {"Content-Type: text/html; charset=\"Big5\"\r\n", imageOf(kBig5Name)}},
        {"/big5/meta",
         {"", "<meta http-equiv=Content-Type content=\"text/html; charset=big5\">" +
                  imageOf(kBig5Name)}},
        {"/utf8/bom", {"", "\xEF\xBB\xBF" + imageOf("\xE5\x9B\xBE\xE7\x89\x87/a.png")}},
        {"/utf8/undeclared", {"", imageOf("\xE5\x9B\xBE\xE7\x89\x87/a.png")}},
        // Not UTF-8 outside the address only.
        {"/ascii/undeclared", {"", "<p>\xB7</p>" + imageOf("ascii/a.png")}},
        {"/wrong", {"Content-Type: text/html; charset=utf-8\r\n", imageOf(kGbkName)}},
        {"/utf16/bom", {"", "\xFF\xFE" + utf16le(imageOf("u16/a.png"))}},
        {"/utf16/header",
         {"Content-Type: text/html; charset=utf-16\r\n", utf16le(imageOf("u16/a.png"))}},
    };
    LoopbackHttpServer server([&](const std::string& head, vantrel::test::Connection& c) {
        const std::size_t start = head.find(' ') + 1;
        const Page& page = pages.at(head.substr(start, head.find(' ', start) - start));
        c.send(LoopbackHttpServer::response("200 OK", page.body, page.headers));
    });
    struct Case {
        std::string path;
        const char* locale;
        std::vector<std::string> options;
        std::string name, charsetLine;
    };
    const Case cases[] = {
        {"/gbk/header",
         "C",
         {"-v"},
         "图片/风景.jpg",
         "vantrel-links: character set GBK (the Content-Type header)\n"},
        {"/gbk/meta",
         "C",
         {"--verbose"},
         "图片/风景.jpg",
         "vantrel-links: character set GBK (its <meta> declaration)\n"},
        {"/gbk/undeclared",
         "zh_CN.UTF-8",
         {"-v"},
         "图片/风景.jpg",
         "vantrel-links: character set gb18030 (undeclared, the locale's usual set)\n"},
        {"/gbk/undeclared",
         "en_US.UTF-8",
         {"-v"},
         "\u00CD\u00BC\u00C6\u00AC/\u00B7\u00E7\u00BE\u00B0.jpg",
         "vantrel-links: character set windows-1252 (undeclared, the locale's usual set)\n"},
        {"/big5/header", "C", {}, "圖片/風景.jpg", ""},
        {"/big5/meta",
         "zh_CN.UTF-8",
         {"-v"},
         "圖片/風景.jpg",
         "vantrel-links: character set Big5 (its <meta> declaration)\n"},
        {"/utf8/bom",
         "C",
         {"-v"},
         "图片/a.png",
         "vantrel-links: character set UTF-8 (its byte order mark)\n"},
        // Undeclared sets decided by the bytes without -v too.
        {"/gbk/undeclared",
         "en_US.UTF-8",
         {},
         "\u00CD\u00BC\u00C6\u00AC/\u00B7\u00E7\u00BE\u00B0.jpg",
         ""},
        {"/utf8/undeclared", "en_US.UTF-8", {}, "图片/a.png", ""},
        {"/ascii/undeclared", "zh_CN.UTF-8", {}, "ascii/a.png", ""},
        {"/ascii/undeclared",
         "zh_CN.UTF-8",
         {"-v"},
         "ascii/a.png",
         "vantrel-links: character set gb18030 (undeclared, the locale's usual set)\n"},
        // Only the byte that is no UTF-8 is replaced; the rest of the line stays.
        {"/wrong", "C", {}, "\u037C\u01AC/\uFFFD\u7FB0.jpg", ""},
        // --raw: the page's bytes as found.
        {"/gbk/header",
         "C",
         {"--raw", "-v"},
         kGbkName,
         "vantrel-links: character set GBK (the Content-Type header), not decoded\n"},
        {"/big5/meta", "C", {"--raw"}, kBig5Name, ""},
        // UTF-16 is read in its UTF-8 text, which --raw writes too.
        {"/utf16/bom",
         "C",
         {"-v"},
         "u16/a.png",
         "vantrel-links: character set UTF-16LE (its byte order mark)\n"},
        {"/utf16/header", "C", {"--thorough"}, "u16/a.png", ""},
        {"/utf16/header", "C", {"--raw"}, "u16/a.png", ""},
    };
    for (const auto& c : cases) {
        const ScopedLocale locale(c.locale);
        std::vector<std::string> args = c.options;
        const std::string address = server.url(c.path);
        args.push_back(address);
        const CommandRun result = run(args);
        const std::string folder = address.substr(0, address.rfind('/') + 1);
        EXPECT_EQ(result.status, 0) << c.path << ": " << result.err;
        EXPECT_EQ(result.out, folder + c.name + "\n") << c.path << " " << c.locale;
        // -v names the page's fetch first, then its character set.
        if (c.charsetLine.empty()) {
            EXPECT_EQ(result.err, "") << c.path << " " << c.locale;
        } else {
            EXPECT_TRUE(result.err.ends_with(c.charsetLine)) << c.path << " " << result.err;
        }
    }
}

TEST(LinksCharset, SavedPagesAndCodeLines) {
    const ScopedLocale locale("C");
    const std::string page = "<meta charset=gbk>" + imageOf(kGbkName) + imageOf("/top/b.gif");
    struct Case {
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {{"--page", "-", "http://h/d/"}, "http://h/d/图片/风景.jpg\nhttp://h/top/b.gif\n"},
        {{"--page", "-", "--format", "ubb", "--filter", "jpg", "http://h/d/"},
         "[img]http://h/d/图片/风景.jpg[/img]\n"},
        {{"--page", "-", "--raw", "--format", "html", "--title", "T", "--filter", "jpg",
          "http://h/d/"},
         "<img alt=\"T\" src=\"http://h/d/" + kGbkName + "\" border=\"0\" ><br/>\n"},
    };
    for (const auto& c : cases) {
        const CommandRun result = run(c.args, page);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.want) << c.args[2];
    }
    // A page in UTF-16 lists its pictures in both modes, and as UTF-8 with --raw.
    const std::string utf16Page =
        "\xFF\xFE" + utf16le(imageOf("http://example.org/pictures/one.jpg"));
    for (const std::string mode : {"--verbose", "--thorough", "--raw"}) {
        const CommandRun result = run({"--page", "-", mode, "http://x.example/"}, utf16Page);
        EXPECT_EQ(result.out, "http://example.org/pictures/one.jpg\n") << mode;
        EXPECT_EQ(result.status, 0) << mode << ": " << result.err;
    }
    // A list is the user's own text: written as it is.
    EXPECT_EQ(run({"--list", "-"}, "http://h/" + kGbkName + "\n").out,
              "http://h/" + kGbkName + "\n");
}

// A saved page of several MiB is read from its file piece by piece: the listing and the
// character set are those of the same page read whole from standard input, with tags and
// values cut by the pieces' ends, a value longer than a piece, and the one byte that is no
// UTF-8 far behind the first piece.
TEST(LinksCharset, SavedFilesReadInPiecesListAsWhole) {
    const ScopedLocale locale("C");
    std::string body;
    for (int i = 0; body.size() < (std::size_t{9} << 20); ++i) {
        body += "<p>" + std::string(static_cast<std::size_t>(i % 997), 'x') + "</p>";
        body += imageOf("pics/" + std::to_string(i % 5000) + ".jpg");
        if (i == 3000) body += "<img src=\"long/" + std::string(std::size_t{5} << 20, 'y') + "\">";
    }
    const std::string chinese = imageOf("\xE5\x9B\xBE\xE7\x89\x87/a.png");
    struct Case {
        std::string page;
        std::vector<std::string> options;
        std::string charsetLine;
    };
    const Case cases[] = {
        {chinese + body, {}, ""},
        {chinese + body + "\xB7", {}, ""},
        {chinese + body + "\xB7",
         {"-v"},
         "vantrel-links: character set windows-1252 (undeclared, the locale's usual set)\n"},
        {body + chinese, {"-v"}, "vantrel-links: character set UTF-8 (undeclared, valid UTF-8)\n"},
        {"<meta charset=gbk>" + body + imageOf(kGbkName), {}, ""},
    };
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vantrel-pieces-" + std::to_string(::getpid()) + ".html"))
                                 .string();
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.page;
        std::vector<std::string> fromFile = c.options, fromInput = c.options;
        fromFile.insert(fromFile.end(), {"--page", path, "http://h/d/"});
        fromInput.insert(fromInput.end(), {"--page", "-", "http://h/d/"});
        const CommandRun file = run(fromFile);
        const CommandRun input = run(fromInput, c.page);
        EXPECT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(file.out.size(), input.out.size()) << c.options.size();
        EXPECT_TRUE(file.out == input.out) << c.options.size();
        EXPECT_EQ(file.err, c.charsetLine);
        EXPECT_EQ(input.err, c.charsetLine);
        EXPECT_GT(file.out.size(), std::size_t{5} << 20);
    }
    std::filesystem::remove(path);
}

}  // namespace
