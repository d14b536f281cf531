#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "links/fetch/FetchPage.h"
#include "links/fetch/DownloadPage.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using vantrel::test::Connection;
using vantrel::test::LoopbackHttpServer;
using namespace std::string_literals;

const std::string kUntouched = "left as it was";

std::string patternedBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    return body;
}

std::string gzipped(std::string_view text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string download(const std::string& address) {
    std::string page = kUntouched;
    DownloadPage(address, page);
    return page;
}

TEST(DownloadPage, ReturnsBodiesByteForByte) {
    const std::string big = patternedBody(200000);
    const std::string withNuls = "a\0b\0\0c"s;
    struct Case {
        std::string name, response, want;
    };
    const Case cases[] = {
        {"body over 32768 bytes", LoopbackHttpServer::response("200 OK", big), big},
        {"empty body", LoopbackHttpServer::response("200 OK", ""), ""},
        {"NUL bytes", LoopbackHttpServer::response("200 OK", withNuls), withNuls},
        {"error status", LoopbackHttpServer::response("404 Not Found", "<p>no such page</p>"),
         "<p>no such page</p>"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
         "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n",
         "hello, world"},
        {"gzip", LoopbackHttpServer::response("200 OK", gzipped(big), "Content-Encoding: gzip\r\n"),
         big},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server(
            [&](const std::string&, Connection& connection) { connection.send(c.response); });
        EXPECT_EQ(download(server.url("/page")), c.want) << c.name;
    }
}

TEST(DownloadPage, IdentifiesItselfAndAcceptsCompression) {
    std::string head;
    LoopbackHttpServer server([&](const std::string& request, Connection& connection) {
        head = request;
        connection.send(LoopbackHttpServer::response("200 OK", "ok"));
    });
    EXPECT_EQ(download(server.url("/")), "ok");
    EXPECT_NE(head.find("\r\nUser-Agent: Internet Explorer 6.0\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept-Encoding: "), std::string::npos) << head;
}

TEST(DownloadPage, KeepsBytesBeforeADroppedConnection) {
    const std::string body = patternedBody(70000);
    LoopbackHttpServer server([&](const std::string&, Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 500000\r\n\r\n");
        connection.send(body);
    });
    const vantrel::FetchResult result = vantrel::fetchPage(server.url("/"));
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.body, body);
    EXPECT_EQ(download(server.url("/")), body);
}

TEST(DownloadPage, StallLimitEndsTransferKeepingWhatArrived) {
    LoopbackHttpServer server([](const std::string&, Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part");
        connection.stall();
    });
    vantrel::FetchOptions options;
    options.stallSeconds = 1;
    const vantrel::FetchResult result = vantrel::fetchPage(server.url("/"), options);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.body, "first part");
}

TEST(DownloadPage, FollowsRedirectsToWebAddressesOnly) {
    LoopbackHttpServer server([&](const std::string& request, Connection& connection) {
        if (request.starts_with("GET /old ")) {
            connection.send(
                LoopbackHttpServer::response("302 Found", "moved body", "Location: /new\r\n"));
        } else if (request.starts_with("GET /file ")) {
            connection.send(LoopbackHttpServer::response("302 Found", "moved body",
                                                         "Location: file:///etc/hostname\r\n"));
        } else if (request.starts_with("GET /loop ")) {
            connection.send(LoopbackHttpServer::response("302 Found", "", "Location: /loop\r\n"));
        } else {
            connection.send(LoopbackHttpServer::response("200 OK", "new page"));
        }
    });
    EXPECT_EQ(download(server.url("/old")), "new page");
    EXPECT_EQ(download(server.url("/file")), kUntouched);
    EXPECT_EQ(download(server.url("/loop")), kUntouched);
}

TEST(DownloadPage, LeavesPageUntouchedWhenAddressCannotBeOpened) {
    const int port = vantrel::test::unusedLoopbackPort();
    const std::string refused = "http://127.0.0.1:" + std::to_string(port) + "/";
    for (const std::string& address :
         {refused, "ftp://127.0.0.1/x"s, "file:///etc/hostname"s, ""s, "   "s, "no address"s}) {
        EXPECT_EQ(download(address), kUntouched) << address;
        const vantrel::FetchResult result = vantrel::fetchPage(address);
        EXPECT_FALSE(result.opened) << address;
        EXPECT_FALSE(result.error.empty()) << address;
    }
}

// Proxies come from the environment; a proxy's answer to CONNECT does not count as the page.
TEST(DownloadPage, UsesProxyFromEnvironment) {
    std::string proxied;
    LoopbackHttpServer proxy([&](const std::string& request, Connection& connection) {
        if (request.starts_with("CONNECT ")) {
            connection.send("HTTP/1.1 200 Connection established\r\n\r\n");
            return;  // and close instead of speaking TLS
        }
        proxied = request.substr(0, request.find("\r\n"));
        connection.send(LoopbackHttpServer::response("200 OK", "via proxy"));
    });
    const std::string proxyAddress = proxy.url("");
    ::setenv("http_proxy", proxyAddress.c_str(), 1);
    ::setenv("https_proxy", proxyAddress.c_str(), 1);
    ::setenv("no_proxy", "", 1);
    const std::string plain = download("http://pictures.invalid/page.html");
    const std::string secure = download("https://pictures.invalid/page.html");
    ::unsetenv("http_proxy");
    ::unsetenv("https_proxy");
    ::unsetenv("no_proxy");
    EXPECT_EQ(plain, "via proxy");
    EXPECT_EQ(proxied, "GET http://pictures.invalid/page.html HTTP/1.1");
    EXPECT_EQ(secure, kUntouched);
}

// A TLS server with a certificate of its own making (made when the build was configured): the
// fetch must refuse it.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer() {
        const std::filesystem::path dir = VANTREL_TEST_TLS_DIR;
        const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
        if (!std::filesystem::exists(key) || !std::filesystem::exists(cert)) return;
        m_port = vantrel::test::unusedLoopbackPort();
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string accept = "127.0.0.1:" + std::to_string(m_port);
            ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                     "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_started = true;
        waitUntilListening();
    }
    ~SelfSignedTlsServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // False when openssl was missing at configure time, so that no certificate exists.
    bool started() const { return m_started; }
    bool listening() const { return m_listening; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    void waitUntilListening() {
        for (int attempt = 0; attempt < 100 && !m_listening; ++attempt) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(m_port));
            m_listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            if (!m_listening) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    int m_port = 0;
    pid_t m_pid = -1;
    bool m_started = false;
    bool m_listening = false;
};

TEST(DownloadPage, RefusesUntrustedCertificate) {
    SelfSignedTlsServer server;
    if (!server.started())
        GTEST_SKIP() << "no test certificate: openssl was missing at configure time";
    ASSERT_TRUE(server.listening());
    EXPECT_EQ(download(server.url()), kUntouched);
    const vantrel::FetchResult result = vantrel::fetchPage(server.url());
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.problem, vantrel::FetchProblem::CertificateRefused);
    EXPECT_NE(result.error.find("certificate"), std::string::npos) << result.error;
}

// libcurl takes no text option over 8,000,000 bytes; the refusal ends the fetch with its reason
// before anything is sent.
TEST(DownloadPage, RefusedOptionStopsTheFetchWithItsName) {
    std::atomic<bool> asked{false};
    LoopbackHttpServer server([&](const std::string&, Connection& connection) {
        asked = true;
        connection.send(LoopbackHttpServer::response("200 OK", "page"));
    });
    const std::string address = server.url("/") + std::string(8'000'001, 'a');
    EXPECT_EQ(download(address), kUntouched);
    const vantrel::FetchResult result = vantrel::fetchPage(address);
    EXPECT_FALSE(result.opened);
    EXPECT_NE(result.error.find("option URL"), std::string::npos) << result.error;
    EXPECT_FALSE(asked);
}

}  // namespace
