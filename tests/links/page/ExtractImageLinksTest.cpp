#include "links/page/ExtractImageLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LoopbackHttpServer.h"

namespace {

using vantrel::test::Connection;
using vantrel::test::LoopbackHttpServer;

TEST(ExtractImageLinks, DownloadsThePage) {
    LoopbackHttpServer server([](const std::string&, Connection& c) {
        c.send(LoopbackHttpServer::response(
            "200 OK", R"(<html><img src="/pics/a.gif"><img src="b/c/d.png"></html>)"));
    });
    const std::string address = server.url("/gallery/index.html?page=2");
    EXPECT_EQ(
        ExtractImageLinks(address),
        (std::vector<std::string>{server.url("/pics/a.gif"), server.url("/gallery/b/c/d.png")}));
}

TEST(ExtractImageLinks, UnreachablePageGivesEmptyList) {
    const int port = vantrel::test::unusedLoopbackPort();
    EXPECT_TRUE(ExtractImageLinks("http://127.0.0.1:" + std::to_string(port) + "/").empty());
    EXPECT_TRUE(ExtractImageLinks("").empty());
}

}  // namespace
