#include "links/base/UserInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "links/fetch/FetchPage.h"
#include "links/scan/ImageLinkScan.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

TEST(UserInfo, IsLeftOutOrMasked) {
    struct Case {
        std::string_view address, without, hidden;
    };
    const Case cases[] = {
        {"http://user:secret@h/d/p.html", "http://h/d/p.html", "http://user:***@h/d/p.html"},
        {"https://user@h:8080/", "https://h:8080/", "https://user@h:8080/"},
        {"http://u:p@ss@h/", "http://h/", "http://u:***@h/"},
        {"http://:p@h", "http://h", "http://:***@h"},
        {"http://h/d/a@b.html", "http://h/d/a@b.html", "http://h/d/a@b.html"},
        {"http://h?x=u:p@q", "http://h?x=u:p@q", "http://h?x=u:p@q"},
        {"h/user:p@x", "h/user:p@x", "h/user:p@x"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vantrel::withoutUserInfo(c.address), c.without) << c.address;
        EXPECT_EQ(vantrel::withHiddenPassword(c.address), c.hidden) << c.address;
    }
}

// The password reaches the page's host, and none of the listed addresses.
TEST(UserInfo, SentToTheHostButNeverListed) {
    std::string head;
    vantrel::test::LoopbackHttpServer server(
        [&](const std::string& request, vantrel::test::Connection& c) {
            head = request;
            c.send(vantrel::test::LoopbackHttpServer::response("200 OK", "page"));
        });
    const std::string base = server.url("/");
    const std::string address = "http://user:secret@" + base.substr(7) + "d/p.html";
    EXPECT_TRUE(vantrel::fetchPage(address).complete);
    EXPECT_NE(head.find("\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos)
        << head;

    const auto links =
        vantrel::scanImageLinks(
            address,
            R"(<img src="pics/a.jpg"><img src="/top/b.gif"><img src="//cdn.example/c.png">)"
            R"(<img src="http://other.example/d.bmp">)")
            .toStrings();
    EXPECT_EQ(links,
              (std::vector<std::string>{base + "d/pics/a.jpg", base + "top/b.gif",
                                        "http://cdn.example/c.png", "http://other.example/d.bmp"}));
}

}  // namespace
