// The request settings as the server sees them, and what -f, -q and -v make of its answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/cli/CommandRun.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

namespace fs = std::filesystem;
using vantrel::test::Connection;
using vantrel::test::LoopbackHttpServer;
using vantrel::test::run;

// A server that keeps the head of each request and answers with one picture.
struct RecordingServer {
    RecordingServer()
        : server([this](const std::string& head, Connection& connection) {
              {
                  const std::lock_guard lock(mutex);
                  heads.push_back(head);
              }
              connection.send(LoopbackHttpServer::response("200 OK", R"(<img src="/p/one.gif">)"));
          }) {}
    std::string lastHead() {
        const std::lock_guard lock(mutex);
        return heads.empty() ? "" : heads.back();
    }
    std::mutex mutex;
    std::vector<std::string> heads;
    LoopbackHttpServer server;
};

TEST(LinksRequest, EachSettingReachesTheServer) {
    RecordingServer recording;
    const fs::path cookies =
        fs::temp_directory_path() / ("vantrel-cookies-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(cookies) << "# Netscape HTTP Cookie File\n"
                           << "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc123\n";
    struct Case {
        std::vector<std::string> options;
        std::string address, headPart;
    };
    const std::string page = recording.server.url("/page.html");
    const Case cases[] = {
        {{}, page, "User-Agent: Internet Explorer 6.0\r\n"},
        {{"-A", "Picker/2.0"}, page, "User-Agent: Picker/2.0\r\n"},
        {{"--user-agent=Picker/3.0"}, page, "User-Agent: Picker/3.0\r\n"},
        {{"-e", "http://forum.example/t/1"}, page, "Referer: http://forum.example/t/1\r\n"},
        {{"--referer", "http://r.example/"}, page, "Referer: http://r.example/\r\n"},
        {{"-b", cookies.string()}, page, "Cookie: session=abc123\r\n"},
        // Through the proxy, the request names the whole address; the page's host is never
        // looked up, so nothing but the loopback server is reached.
        {{"-x", recording.server.url("/")},
         "http://pages.example/gallery/",
         "GET http://pages.example/gallery/ HTTP/1.1\r\n"},
        {{"--proxy=" + recording.server.url("/"), "--connect-timeout", "5"},
         "http://pages.example/other/",
         "GET http://pages.example/other/ HTTP/1.1\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(c.address);
        const auto result = run(args);
        EXPECT_EQ(result.status, 0) << c.headPart << result.err;
        EXPECT_NE(recording.lastHead().find(c.headPart), std::string::npos) << c.headPart << " in\n"
                                                                            << recording.lastHead();
    }
    EXPECT_EQ(recording.heads.front().find("Referer:"), std::string::npos);
    EXPECT_EQ(recording.heads.front().find("Cookie:"), std::string::npos);
    fs::remove(cookies);
}

// A cookie file that gives no cookies is told once, and the pages are fetched all the same.
TEST(LinksRequest, UnreadableCookieFileIsToldOnce) {
    RecordingServer recording;
    const std::string missing =
        (fs::temp_directory_path() / "vantrel-no-such-cookies.txt").string();
    const std::string folder = fs::temp_directory_path().string();
    struct Case {
        std::string file, reason;
    };
    const Case cases[] = {{missing, "No such file or directory"}, {folder, "it is a folder"}};
    const std::string one = recording.server.url("/one"), two = recording.server.url("/two");
    const std::string picture = recording.server.url("/p/one.gif") + "\n";
    for (const auto& c : cases) {
        const auto result = run({"-b", c.file, one, two});
        EXPECT_EQ(result.status, 0) << c.file << ": " << result.err;
        EXPECT_EQ(result.out, picture + picture) << c.file;
        EXPECT_EQ(result.err, "vantrel-links: cannot read the cookie file " + c.file + ": " +
                                  c.reason + "; going on without its cookies\n")
            << c.file;
    }
}

// An error status: listed with a notice, quietly with -q, refused with -f; -v tells each fetch.
TEST(LinksRequest, FailQuietAndVerbose) {
    LoopbackHttpServer server([](const std::string& head, Connection& connection) {
        const bool missing = head.starts_with("GET /missing");
        connection.send(LoopbackHttpServer::response(missing ? "404 Not Found" : "200 OK",
                                                     R"(<img src="/p/one.gif">)"));
    });
    const std::string listed = server.url("/p/one.gif") + "\n";
    const std::string missing = server.url("/missing");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, errPart;
    };
    const Case cases[] = {
        {{missing}, 0, listed, "the server answered HTTP 404"},
        {{"-q", missing}, 0, listed, ""},
        {{"-f", missing}, 1, "", "the server answered HTTP 404"},
        {{"--fail", "-q", missing}, 1, "", "the server answered HTTP 404"},
        {{"-f", server.url("/"), missing}, 1, listed, "HTTP 404"},
        {{"-v", server.url("/a")},
         0,
         listed,
         "vantrel-links: " + server.url("/a") + ": HTTP 200, 22 bytes, "},
    };
    for (const auto& c : cases) {
        const auto result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.errPart << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.errPart;
        if (c.errPart.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_NE(result.err.find(c.errPart), std::string::npos) << result.err;
        }
    }
}

}  // namespace

namespace {

// A server whose queue of connections is full answers no new one: --connect-timeout gives up.
TEST(LinksRequest, ConnectTimeoutGivesUp) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Connections that fill the queue, never accepted.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }
    const std::string page = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    const auto result = run({"--connect-timeout", "1", "-m", "20", page});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot fetch " + page), std::string::npos) << result.err;
    // libcurl names how long it tried: a second and a little, not the default 30 s. Which of its
    // texts it gives depends on where in the connect the time ran out.
    EXPECT_NE(result.err.find(" after 1"), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.find(" ms: Timeout was reached") != std::string::npos ||
                result.err.find("Connection timeout after 1") != std::string::npos)
        << result.err;
    for (const int filler : fillers) ::close(filler);
    ::close(listener);
}

}  // namespace
