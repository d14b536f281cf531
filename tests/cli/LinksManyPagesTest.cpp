// Many pages in one run: -i and several addresses, fetched at once, written in input order.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/LinksCommand.h"
#include "tests/cli/CommandRun.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using vantrel::test::Connection;
using vantrel::test::LoopbackHttpServer;
using vantrel::test::run;

// Pages /page/N, each naming /pics/N.jpg, answered after a pause so that fetches overlap;
// /page/7 closes without an answer. The log holds "+path" as a request arrives and "-path" just
// before its answer.
class PageServer {
public:
    PageServer()
        : m_server(
              [this](const std::string& head, Connection& connection) {
                  const std::string path = head.substr(4, head.find(' ', 4) - 4);
                  note("+" + path);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  // Noted before the answer goes out, which lets the client begin its next.
                  note("-" + path);
                  if (path != "/page/7") {
                      const std::string number = path.substr(path.rfind('/') + 1);
                      connection.send(LoopbackHttpServer::response(
                          "200 OK", "<img src=\"/pics/" + number + ".jpg\">"));
                  }
              },
              LoopbackHttpServer::Serving::Concurrently) {}

    std::string url(const std::string& path) const { return m_server.url(path); }

    // The most requests the log shows under way at one time.
    int mostAtOnce() {
        const std::lock_guard lock(m_mutex);
        int now = 0, most = 0;
        for (const std::string& entry : m_log) {
            now += entry[0] == '+' ? 1 : -1;
            most = std::max(most, now);
        }
        return most;
    }
    std::size_t requests() {
        const std::lock_guard lock(m_mutex);
        return m_log.size() / 2;
    }

private:
    void note(const std::string& entry) {
        const std::lock_guard lock(m_mutex);
        m_log.push_back(entry);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_log;
    LoopbackHttpServer m_server;
};

TEST(LinksManyPages, FetchesAtOnceAndWritesInInputOrder) {
    struct Case {
        std::vector<std::string> options;
        int mostAtOnce;
    };
    const Case cases[] = {
        {{}, 2},  // -P 4 by default, but at most 2 from one host
        {{"-P", "1"}, 1},
        {{"--parallel=8"}, 2},
    };
    for (const auto& c : cases) {
        PageServer server;
        std::string input = "# twenty pages\n\n";
        std::string want;
        for (int i = 1; i <= 20; ++i) {
            input += "  " + server.url("/page/" + std::to_string(i)) + "\r\n";
            if (i != 7) want += server.url("/pics/" + std::to_string(i) + ".jpg") + "\n";
        }
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-i", "-"});
        const auto result = run(args, input);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, want);
        EXPECT_EQ(result.err, "vantrel-links: cannot fetch " + server.url("/page/7") +
                                  ": Empty reply from server\n");
        EXPECT_EQ(server.requests(), 20u);
        EXPECT_EQ(server.mostAtOnce(), c.mostAtOnce) << c.options.size();
    }
}

// Addresses on the command line go the same way, before those of the input file.
TEST(LinksManyPages, TakesSeveralAddresses) {
    PageServer server;
    const auto result =
        run({"--format", "ubb", server.url("/page/3"), "-i", "-", server.url("/page/1")},
            server.url("/page/2") + "\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "[img]" + server.url("/pics/3.jpg") + "[/img]\n[img]" +
                              server.url("/pics/1.jpg") + "[/img]\n[img]" +
                              server.url("/pics/2.jpg") + "[/img]\n");
    // On a terminal, a progress line that each message and the end clear first.
    auto onTerminal = [](const std::vector<std::string>& args) {
        std::istringstream in;
        std::ostringstream out, err;
        vantrel::runLinksCommand(args, in, out, err, true);
        return err.str();
    };
    const std::string clear = "\r\x1b[K";
    const std::string shown = onTerminal({server.url("/page/7"), server.url("/page/1")});
    EXPECT_NE(shown.find(clear + "vantrel-links: cannot fetch " + server.url("/page/7") +
                         ": Empty reply from server\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("vantrel-links: 1 of 2 pages" + clear), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("vantrel-links: 2 of 2 pages" + clear)) << shown;
    EXPECT_EQ(onTerminal({"-q", server.url("/page/1"), server.url("/page/2")}), "");
    EXPECT_EQ(onTerminal({server.url("/page/1")}), "");

    // -v names the page of each message when there are several.
    const auto verbose = run({"-v", server.url("/page/1"), server.url("/page/2")});
    for (const std::string& page : {server.url("/page/1"), server.url("/page/2")}) {
        EXPECT_NE(verbose.err.find("vantrel-links: " + page + ": HTTP 200, "), std::string::npos)
            << verbose.err;
        EXPECT_NE(verbose.err.find("vantrel-links: " + page + ": character set "),
                  std::string::npos)
            << verbose.err;
    }

    const auto refused = run({"-P", "0", server.url("/page/1")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--parallel needs a whole number of 1 or more"), std::string::npos);
}

}  // namespace
