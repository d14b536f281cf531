#include "links/fetch/FetchPages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "links/fetch/TransportCommon.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using vantrel::FetchProblem;
using vantrel::FetchResult;
using vantrel::test::Connection;
using vantrel::test::LoopbackHttpServer;

LoopbackHttpServer echoServer() {
    return LoopbackHttpServer(
        [](const std::string& head, Connection& connection) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            connection.send(LoopbackHttpServer::response(
                "200 OK", head.substr(0, head.find("\r\n")), "Content-Type: text/plain\r\n"));
        },
        LoopbackHttpServer::Serving::Concurrently);
}

// Each address gets its own result at its own index, whatever fails beside it.
TEST(FetchPages, GivesEachAddressItsResult) {
    const LoopbackHttpServer server = echoServer();
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(vantrel::test::unusedLoopbackPort()) + "/";
    std::vector<std::string> addresses;
    for (int i = 0; i < 9; ++i) addresses.push_back(server.url("/p" + std::to_string(i)));
    addresses.insert(addresses.begin() + 3, "ftp://127.0.0.1/file");
    addresses.insert(addresses.begin() + 5, refused);

    std::multiset<std::size_t> seen;
    std::vector<FetchResult> results(addresses.size());
    vantrel::fetchPages(addresses, {}, {3, 2}, [&](std::size_t index, FetchResult& result) {
        seen.insert(index);
        results[index] = std::move(result);
    });
    ASSERT_EQ(seen.size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(seen.count(i), 1u) << i;
        const FetchResult& result = results[i];
        if (i == 3) {
            EXPECT_EQ(result.problem, FetchProblem::NotWebAddress);
        } else if (i == 5) {
            EXPECT_EQ(result.problem, FetchProblem::Refused) << result.error;
        } else {
            const std::string path = addresses[i].substr(addresses[i].rfind('/'));
            EXPECT_TRUE(result.complete) << result.error;
            EXPECT_EQ(result.body, "GET " + path + " HTTP/1.1") << i;
            EXPECT_EQ(result.contentType, "text/plain");
            EXPECT_EQ(result.finalAddress, addresses[i]);
        }
    }
    // The form that collects every result gives the same, in order.
    const std::vector<FetchResult> collected = vantrel::fetchPages(addresses, {});
    ASSERT_EQ(collected.size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i)
        EXPECT_EQ(collected[i].body, results[i].body) << i;
    EXPECT_TRUE(vantrel::fetchPages({}, {}).empty());
}

TEST(FetchPages, CountsFetchesByHostName) {
    struct Case {
        std::string_view address, host;
    };
    const Case cases[] = {
        {"http://Example.ORG/a/b.html", "example.org"},
        {"https://user:pw@example.org:8443/x", "example.org"},
        {"http://example.org?q=1", "example.org"},
        {"http://example.org#top", "example.org"},
        {"http://[::1]:8080/", "[::1]"},
        {"http://[::1]/", "[::1]"},
        {"http://127.0.0.1:1234", "127.0.0.1"},
        {"no address", "no address"},
    };
    for (const auto& c : cases) EXPECT_EQ(vantrel::fetch::hostOf(c.address), c.host) << c.address;
}

// A stop request ends every fetch, those not yet begun as well; what the caller's handler throws
// ends the run and leaves nothing behind (the sanitizer build checks the handles).
TEST(FetchPages, StopsAndLetsTheHandlerThrow) {
    const LoopbackHttpServer server = echoServer();
    const std::vector<std::string> addresses(6, server.url("/slow"));
    std::stop_source stop;
    vantrel::FetchOptions options;
    options.stop = stop.get_token();
    stop.request_stop();
    std::size_t cancelled = 0;
    vantrel::fetchPages(addresses, options, {}, [&](std::size_t, FetchResult& result) {
        cancelled += result.problem == FetchProblem::Cancelled ? 1 : 0;
    });
    EXPECT_EQ(cancelled, addresses.size());

    std::size_t calls = 0;
    EXPECT_THROW(vantrel::fetchPages(addresses, {}, {4, 2},
                                     [&](std::size_t, FetchResult&) {
                                         ++calls;
                                         throw std::runtime_error("enough");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1u);
}

}  // namespace
